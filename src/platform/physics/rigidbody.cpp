/*
 * Mirrors a component's public fields into the physics world, where the body is keyed by the game
 * object's id. settings() packs the fields into one BodySettings, and live_in_world_, set by
 * on_enable and cleared by on_disable, gates the calls to the world. While the flag is clear, the
 * setters that have a field still update it, but velocities, forces and moves are dropped.
 */
#include "platform/physics/rigidbody.h"

#include "platform/physics/physics_module.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"

namespace colony {

void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) {
  t.field("mass", &Rigidbody::mass);
  t.field("use_gravity", &Rigidbody::use_gravity);
  t.field("is_kinematic", &Rigidbody::is_kinematic);
  t.field("drag", &Rigidbody::drag);
  t.field("angular_drag", &Rigidbody::angular_drag);
  t.field("freeze_position_x", &Rigidbody::freeze_position_x);
  t.field("freeze_position_y", &Rigidbody::freeze_position_y);
  t.field("freeze_position_z", &Rigidbody::freeze_position_z);
  t.field("freeze_rotation_x", &Rigidbody::freeze_rotation_x);
  t.field("freeze_rotation_y", &Rigidbody::freeze_rotation_y);
  t.field("freeze_rotation_z", &Rigidbody::freeze_rotation_z);
}

BodySettings Rigidbody::settings() const {
  BodySettings s;
  // The world throws on a mass that is not positive, so 0, -2 and NaN all fail this comparison and
  // become 1, while 2.5 passes unchanged.
  s.mass = mass > 0.0f ? mass : 1.0f;
  s.use_gravity = use_gravity;
  s.kinematic = is_kinematic;
  s.drag = drag;
  s.angular_drag = angular_drag;
  s.freeze_position[0] = freeze_position_x;
  s.freeze_position[1] = freeze_position_y;
  s.freeze_position[2] = freeze_position_z;
  s.freeze_rotation[0] = freeze_rotation_x;
  s.freeze_rotation[1] = freeze_rotation_y;
  s.freeze_rotation[2] = freeze_rotation_z;
  return s;
}

void Rigidbody::on_enable() {
  PhysicsModule::instance().add(*this);
  live_in_world_ = true;
}

void Rigidbody::on_disable() {
  // The flag makes a disable without an earlier enable, or a repeated one, do nothing.
  if (live_in_world_) PhysicsModule::instance().remove(*this);
  live_in_world_ = false;
}

// Sends the whole settings block in one call. Out of the world it does nothing and the fields keep
// the change.
void Rigidbody::apply() {
  if (live_in_world_) PhysicsModule::instance().world().set_body(game_object().id(), settings());
}

Vec3 Rigidbody::velocity() const {
  return live_in_world_ ? PhysicsModule::instance().world().velocity(game_object().id()) : Vec3(0.0f);
}

void Rigidbody::set_velocity(Vec3 v) {
  if (live_in_world_) PhysicsModule::instance().world().set_velocity(game_object().id(), v);
}

void Rigidbody::set_use_gravity(bool use) {
  use_gravity = use;
  if (live_in_world_) PhysicsModule::instance().world().set_use_gravity(game_object().id(), use);
}

void Rigidbody::set_is_kinematic(bool kinematic) {
  is_kinematic = kinematic;
  if (live_in_world_) {
    // The module's sync runs before the mode switch, and just for a live body; keep this order.
    PhysicsModule::instance().sync_poses();
    PhysicsModule::instance().world().set_kinematic(game_object().id(), kinematic);
  }
}

void Rigidbody::add_force(Vec3 force, ForceMode mode) {
  if (live_in_world_) PhysicsModule::instance().world().add_force(game_object().id(), force, mode);
}

void Rigidbody::move_position(Vec3 position) {
  if (!live_in_world_) return;
  PhysicsModule& module = PhysicsModule::instance();
  module.world().move_position(game_object().id(), position);
  // The world takes the move first, so if that call throws, the module is not told of the move.
  module.note_move(*this);
}

void Rigidbody::freeze_all() {
  freeze_position_x = freeze_position_y = freeze_position_z = true;
  freeze_rotation_x = freeze_rotation_y = freeze_rotation_z = true;
  apply();
}

COLONY_REGISTER_COMPONENT(Rigidbody)

}  // namespace colony
