#include "platform/locomotion/follow_camera.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"

namespace colony {
namespace {

constexpr float kTiny = 1e-6f;
// Hits on the creature's or the camera's own colliders, and on triggers, are looked past
// at most this often.
constexpr int kMaxViewRays = 4;
// Pulled in closer than its least distance, the camera tries looking from this much
// higher, this many times.
constexpr float kRaiseDegrees = 25.0f;
constexpr int kRaiseTries = 2;
constexpr float kWallSteepness = 3.0f;

bool is_part_of(const GameObject& object, const GameObject* owner) {
  return owner && (&object == owner || object.is_descendant_of(*owner));
}

// A rigid body the physics moves (not kinematic), on the object or one it hangs from.
bool is_loose(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent())
    if (const Rigidbody* body = o->get_component<Rigidbody>()) return !body->is_kinematic;
  return false;
}

// Turns `rotation` so that its up axis moves `fraction` of the way toward `goal`.
Quat lean(Quat rotation, Vec3 goal, float fraction) {
  const Vec3 up = up_of(rotation);
  const float angle = angle_between(up, goal);
  if (angle < 1e-4f) return rotation;
  Vec3 axis = glm::cross(up, goal);
  if (glm::length(axis) < kTiny) axis = right_of(rotation);
  return glm::normalize(angle_axis(angle * fraction, axis) * rotation);
}

}  // namespace

void FollowCamera::reflect(TypeBuilder<FollowCamera>& t) {
  t.field("target", &FollowCamera::target);
  t.field("distance", &FollowCamera::distance);
  t.field("height", &FollowCamera::height);
  t.field("smoothing", &FollowCamera::smoothing);
  t.field("drag_speed", &FollowCamera::drag_speed);
  t.field("controller_speed", &FollowCamera::controller_speed);
  t.field("min_pitch", &FollowCamera::min_pitch);
  t.field("max_pitch", &FollowCamera::max_pitch);
  t.field("collision_radius", &FollowCamera::collision_radius);
  t.field("min_distance", &FollowCamera::min_distance);
  t.field("min_wall_elevation", &FollowCamera::min_wall_elevation);
  t.field("max_wall_elevation", &FollowCamera::max_wall_elevation);
}

Transform& FollowCamera::camera_target() const { return helper_.deref().transform(); }

Quat FollowCamera::view_rotation() const { return glm::normalize(heading_ * angle_axis(pitch_, kWorldRight)); }

void FollowCamera::awake() {
  GameObject& helper = scene().create_object(kTargetName);
  helper_ = helper;
  placed_ = false;
  pitch_ = 0.0f;
  // The view starts behind the creature, level on its ground.
  const Transform& from = target ? target->transform() : transform();
  const Vec3 up = target ? from.up() : kWorldUp;
  Vec3 level = normalize_or_zero(project_on_plane(from.forward(), up));
  if (level == Vec3(0.0f)) level = normalize_or_zero(project_on_plane(kWorldForward, up));
  heading_ = look_rotation(level, up);
  helper.transform().set_position(from.position());
  helper.transform().set_rotation(view_rotation());
  written_ = helper.transform().rotation();
}

void FollowCamera::on_destroy() {
  if (GameObject* helper = helper_.get()) scene().destroy(*helper);
}

void FollowCamera::read_back_view(const Transform& helper) {
  const Quat now = helper.rotation();
  if (std::abs(glm::dot(now, written_)) > 1.0f - 1e-6f) return;
  // Someone else turned the view: take its heading and pitch from there.
  const Vec3 up = up_of(heading_);
  const Vec3 forward = forward_of(now);
  const Vec3 level = normalize_or_zero(project_on_plane(forward, up));
  if (level == Vec3(0.0f)) return;
  heading_ = look_rotation(level, up);
  pitch_ = std::clamp(glm::degrees(std::asin(std::clamp(-glm::dot(forward, up), -1.0f, 1.0f))), min_pitch, max_pitch);
}

void FollowCamera::late_update() {
  Transform& helper = camera_target();
  const GameObject& creature = target.deref();
  const Transform& body = creature.transform();
  const float dt = Time::unscaled_delta_time();
  const float follow = smoothing > 0.0f ? 1.0f - std::exp(-smoothing * dt) : 1.0f;

  read_back_view(helper);
  heading_ = lean(heading_, body.up(), follow);
  const Vec2 drag = Input::free_drag_delta();
  const Vec2 stick = Input::right_stick();
  const float yaw = drag.x * drag_speed + stick.x * controller_speed * dt;
  pitch_ = std::clamp(pitch_ - drag.y * drag_speed - stick.y * controller_speed * dt, min_pitch, max_pitch);
  const Vec3 up = up_of(heading_);
  if (yaw != 0.0f) heading_ = glm::normalize(angle_axis(yaw, up) * heading_);

  const Vec3 centre = body.position();
  const Quat view = view_rotation();
  helper.set_position(centre);
  helper.set_rotation(view);
  written_ = helper.rotation();

  // How upright the creature stands: 0 on a floor or a ceiling, 1 from a slope of
  // about 50 degrees to a vertical wall. Its own up rather than the view's, which
  // lags behind on the way onto a wall.
  const float wall = std::clamp(kWallSteepness * (1.0f - std::abs(glm::dot(body.up(), kWorldUp))), 0.0f, 1.0f);
  const Vec3 offset = keep_elevation(-forward_of(view) * distance + up * height, view, wall);
  // On a wall the picture stays upright rather than rolling with the creature.
  Vec3 camera_up = normalize_or_zero(up + (kWorldUp - up) * wall);
  if (camera_up == Vec3(0.0f)) camera_up = up;
  const float reach = glm::length(offset);
  Vec3 wanted = centre + offset;
  bool blocked = false;
  if (reach > kTiny) {
    // Pulled in closer than the least distance: looking from higher up may leave room.
    const Vec3 direction = offset / reach;
    float clear = clear_distance(centre, direction, reach, creature);
    Vec3 best = direction;
    const float least = std::min(min_distance, reach);
    for (int i = 1; i <= kRaiseTries && clear < least; ++i) {
      const Vec3 raised = raise(direction, camera_up, kRaiseDegrees * static_cast<float>(i));
      const float room = clear_distance(centre, raised, reach, creature);
      if (room > clear + kTiny) {
        clear = room;
        best = raised;
      }
    }
    blocked = clear < reach;
    wanted = centre + best * clear;
  }

  Transform& me = transform();
  Vec3 position = placed_ ? lerp_clamped(me.position(), wanted, follow) : wanted;
  // A wall in the way pulls the camera in at once rather than letting it pass through.
  if (blocked && glm::length(wanted - centre) < glm::length(position - centre)) position = wanted;
  me.set_position(position);
  me.set_rotation(look_rotation(centre - position, camera_up));
  placed_ = true;
}

Vec3 FollowCamera::keep_elevation(Vec3 offset, Quat view, float wall) const {
  // On a wall, "behind" may point into the ground below (climbing up a face toward the
  // camera) or high over the grass (climbing down the far face): the camera keeps to
  // a sensible height over the creature, out from the face.
  const float length = glm::length(offset);
  if (length < kTiny || wall <= 0.0f) return offset;
  const float elevation = glm::degrees(std::asin(std::clamp(glm::dot(offset / length, kWorldUp), -1.0f, 1.0f)));
  const float lowest = -90.0f + (min_wall_elevation + 90.0f) * wall;
  const float highest = 90.0f + (max_wall_elevation - 90.0f) * wall;
  const float goal = std::clamp(elevation, lowest, std::max(lowest, highest));
  if (goal == elevation) return offset;
  Vec3 level = normalize_or_zero(project_on_plane(offset, kWorldUp));
  if (level == Vec3(0.0f)) level = normalize_or_zero(project_on_plane(up_of(view), kWorldUp));
  if (level == Vec3(0.0f)) level = -forward_of(view);
  const float angle = glm::radians(goal);
  return (level * std::cos(angle) + kWorldUp * std::sin(angle)) * length;
}

Vec3 FollowCamera::raise(Vec3 direction, Vec3 up, float degrees) {
  // Turns `direction` toward `up`; one along `up` already stays.
  Vec3 axis = glm::cross(direction, up);
  if (glm::length(axis) < kTiny) return direction;
  return glm::normalize(angle_axis(degrees, glm::normalize(axis)) * direction);
}

float FollowCamera::clear_distance(Vec3 centre, Vec3 direction, float reach, const GameObject& creature) const {
  Vec3 origin = centre;
  float length = reach + collision_radius, travelled = 0.0f;
  for (int i = 0; i < kMaxViewRays && length > 0.0f; ++i) {
    const std::optional<RaycastHit> hit = Physics::raycast(origin, direction, length);
    if (!hit) break;
    const GameObject& other = hit->object.deref();
    const bool trigger = hit->collider && hit->collider->is_trigger;
    // Loose things (food, pebbles) roll about and would make the camera jump in and out.
    if (trigger || is_loose(other) || is_part_of(other, &creature) || is_part_of(other, &game_object())) {
      const float skip = hit->distance + 1e-3f;
      origin += direction * skip;
      length -= skip;
      travelled += skip;
      continue;
    }
    return std::max(0.0f, travelled + hit->distance - collision_radius);
  }
  return reach;
}

COLONY_REGISTER_COMPONENT(FollowCamera)

}  // namespace colony
