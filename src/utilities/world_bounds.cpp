#include "utilities/world_bounds.h"

#include <algorithm>

#include "platform/debug/log.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"

namespace colony {

void WorldBounds::reflect(TypeBuilder<WorldBounds>& t) {
  t.field("area_min", &WorldBounds::area_min);
  t.field("area_max", &WorldBounds::area_max);
  t.field("margin", &WorldBounds::margin);
  t.field("fall_below", &WorldBounds::fall_below);
  t.field("put_back_height", &WorldBounds::put_back_height);
}

Vec3 WorldBounds::keep(uint64_t key, Vec3 position, bool standing, bool& put_back) {
  const auto [entry, is_new] = kept_.try_emplace(key);
  Kept& kept = entry->second;
  kept.frame = frame_;
  // Until it has stood somewhere, the place it was first seen (where the scene or a
  // copy put it) is the safe one.
  if (is_new && position.y >= fall_below) {
    kept.safe = position;
    kept.has_safe = true;
  }
  const float low_x = area_min.x + margin, high_x = std::max(low_x, area_max.x - margin);
  const float low_z = area_min.y + margin, high_z = std::max(low_z, area_max.y - margin);
  put_back = false;
  if (position.y < fall_below) {
    put_back = true;
    // Never seen above the world: straight up from where it is, inside the edge.
    const Vec3 safe = kept.has_safe
                          ? kept.safe
                          : Vec3(std::clamp(position.x, low_x, high_x), 0.0f, std::clamp(position.z, low_z, high_z));
    return safe + Vec3(0.0f, put_back_height, 0.0f);
  }
  const Vec3 inside(std::clamp(position.x, low_x, high_x), position.y, std::clamp(position.z, low_z, high_z));
  if (inside == position && standing) {
    kept.safe = position;
    kept.has_safe = true;
  }
  return inside;
}

void WorldBounds::note_put_back(const GameObject& object) {
  ++put_back_count_;
  // Once per name: the copies of a template share it, and a line repeated for ever says nothing new.
  if (!logged_.insert(object.name()).second) return;
  log::info("world edge: " + object.name() + " fell below the world and was put back");
}

void WorldBounds::late_update() {
  Scene& world = scene();
  world.find_components(walkers_);
  for (LocomotionBody* body : walkers_) {
    Transform& t = body->transform();
    bool put_back = false;
    // Standing means holding on to something: not while letting go, or falling.
    const bool standing = body->grounded() && body->ground_check();
    const Vec3 kept = keep(body->game_object().id(), t.position(), standing, put_back);
    if (kept != t.position()) t.set_position(kept);
    if (put_back) note_put_back(body->game_object());
  }
  world.find_components(loose_);
  for (Rigidbody* body : loose_) {
    // Kinematic bodies are moved by their owners (carried food, enemies on the mesh).
    if (body->is_kinematic) continue;
    Transform& t = body->transform();
    bool put_back = false;
    const Vec3 kept = keep(body->game_object().id(), t.position(), true, put_back);
    const Vec3 was = t.position();
    if (kept == was) continue;
    t.set_position(kept);
    const Vec3 v = body->velocity();
    // At rest after a fall; against the edge only the push outward stops.
    body->set_velocity(put_back ? Vec3(0.0f) : Vec3(kept.x != was.x ? 0.0f : v.x, v.y, kept.z != was.z ? 0.0f : v.z));
    if (put_back) note_put_back(body->game_object());
  }
  // Bodies that are gone (or asleep in an inactive group) leave no entry behind.
  std::erase_if(kept_, [&](const auto& entry) { return entry.second.frame != frame_; });
  ++frame_;
}

COLONY_REGISTER_COMPONENT(WorldBounds)

}  // namespace colony
