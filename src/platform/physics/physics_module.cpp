/*
 * Links the scene's colliders and rigidbodies to the physics world, using the game object's id as
 * the owner key. Adding a part counts it against its object and sends the pose before the world
 * builds anything from it; removing the last part drops the owner. A physics step pushes moved
 * transforms into the world, steps it, writes body poses back into the scene and then hands out
 * the contacts. Rays push moved transforms first as well, so they meet the scene as it stands now
 * and not as it was at the last step.
 */
#include "platform/physics/physics_module.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {

// The owner key doubles as a handle key, so a contact or a ray hit leads back to its object.
// Callers check the result for null.
GameObject* object_of(PhysicsOwner owner) { return static_cast<GameObject*>(resolve_handle(Handle::from_key(owner))); }

void send_pose(PhysicsWorld& world, GameObject& object) {
  const Transform& t = object.transform();
  world.set_owner_pose(object.id(), t.position(), t.rotation(), t.lossy_scale());
  world.set_owner_layer(object.id(), object.layer());
}

[[maybe_unused]] const bool registered =
    register_engine_module(30, [](Engine& engine) { return std::make_unique<PhysicsModule>(engine); });

}  // namespace

PhysicsModule& PhysicsModule::instance() {
  PhysicsModule* module = Engine::current().module<PhysicsModule>();
  if (!module) throw std::logic_error("the physics module is not linked into this program");
  return *module;
}

Transform& RaycastHit::transform() const { return object.deref().transform(); }

// Counts one more part on the object. The first one turns on pose tracking and creates the owner
// in the world; with a rigidbody and two colliders the count is 3, and it takes three releases to
// undo.
void PhysicsModule::track(GameObject& object) {
  auto& parts = owner_parts_[object.id()];
  if (parts++ == 0) {
    object.set_pose_tracked(true);
    send_pose(world_, object);
  }
}

// Undoes one track call. Callers take the part out of the world first, so the owner is removed
// only once its last part is gone.
void PhysicsModule::release_if_empty(GameObject& object) {
  auto it = owner_parts_.find(object.id());
  if (it == owner_parts_.end()) return;
  if (--it->second <= 0) {
    owner_parts_.erase(it);
    object.set_pose_tracked(false);
    world_.remove_owner(object.id());
  }
}

ColliderId PhysicsModule::add(Collider& collider) {
  GameObject& object = collider.game_object();
  track(object);
  // track sends the pose only for an object's first part. A later part needs it too, since the
  // object may have moved or been rescaled since the last sync and the shape is built at the scale
  // the world holds.
  send_pose(world_, object);
  const ColliderId id = world_.add_collider(object.id(), collider.describe());
  colliders_[id] = &collider;
  return id;
}

void PhysicsModule::remove(Collider& collider, ColliderId id) {
  world_.remove_collider(id);
  colliders_.erase(id);
  release_if_empty(collider.game_object());
}

void PhysicsModule::add(Rigidbody& body) {
  GameObject& object = body.game_object();
  track(object);
  send_pose(world_, object);
  world_.set_body(object.id(), body.settings());
  bodies_[object.id()] = &body;
}

void PhysicsModule::remove(Rigidbody& body) {
  GameObject& object = body.game_object();
  world_.remove_body(object.id());
  bodies_.erase(object.id());
  std::erase(moved_kinematic_, object.id());
  release_if_empty(object);
}

// Lists an owner once however often it moves before the step; physics_step reads the list and then
// clears it.
void PhysicsModule::note_move(Rigidbody& body) {
  const uint64_t id = body.game_object().id();
  if (std::find(moved_kinematic_.begin(), moved_kinematic_.end(), id) == moved_kinematic_.end()) {
    moved_kinematic_.push_back(id);
  }
}

Collider* PhysicsModule::collider(ColliderId id) const {
  auto it = colliders_.find(id);
  return it == colliders_.end() ? nullptr : it->second;
}

void PhysicsModule::sync_poses() {
  for (Handle h : GameObject::take_moved_tracked()) {
    auto* object = static_cast<GameObject*>(resolve_handle(h));
    // An object may have lost its last part after it moved. Sending its pose anyway would create
    // the owner in the world again.
    if (object && owner_parts_.count(object->id())) send_pose(world_, *object);
  }
}

void PhysicsModule::physics_step(float dt) {
  sync_poses();
  world_.step(dt);
  // Simulated bodies write their poses back into the scene; kinematic ones follow their
  // transform, except where a move to a position took them somewhere else.
  for (auto& [owner, body] : bodies_) {
    if (body->is_kinematic &&
        std::find(moved_kinematic_.begin(), moved_kinematic_.end(), owner) == moved_kinematic_.end())
      continue;
    Vec3 position;
    Quat rotation;
    if (!world_.owner_pose(owner, position, rotation)) continue;
    Transform& t = body->game_object().transform();
    t.set_position(position);
    t.set_rotation(rotation);
  }
  moved_kinematic_.clear();
  GameObject::take_moved_tracked();  // what we just wrote is what the world has
  Scene& scene = engine_.scene();
  // A handler may deactivate an owner, which edits the world's list: work on a copy.
  delivering_ = world_.contact_events();
  for (const ContactEvent& e : delivering_) {
    GameObject* a = object_of(e.a);
    GameObject* b = object_of(e.b);
    // Objects are looked up event by event, because an earlier handler in this loop may have
    // changed the scene.
    if (!a || !b) continue;
    const ContactType type = e.kind == ContactKind::Begin  ? ContactType::Begin
                             : e.kind == ContactKind::Stay ? ContactType::Stay
                                                           : ContactType::TriggerBegin;
    scene.deliver_contact(type, *a, *b);
  }
}

void PhysicsModule::scene_unloading() {}

std::optional<RaycastHit> Physics::raycast(Vec3 origin, Vec3 direction, float max_distance, uint32_t layer_mask) {
  PhysicsModule& module = PhysicsModule::instance();
  module.sync_poses();
  const std::optional<RayHit> hit = module.world().raycast(origin, direction, max_distance, layer_mask);
  if (!hit) return std::nullopt;
  RaycastHit out;
  out.object = Ref<GameObject>(object_of(hit->owner));
  out.collider = module.collider(hit->collider);
  out.point = hit->point;
  out.normal = hit->normal;
  out.distance = hit->distance;
  // The world knows only the key; a hit whose object no longer resolves counts as no hit.
  if (!out.object) return std::nullopt;
  return out;
}

}  // namespace colony
