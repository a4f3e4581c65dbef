#pragma once
// A simulated body over the colliders of its object.

#include "platform/math/math.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class Rigidbody final : public Component {
 public:
  float mass = 1.0f;
  bool use_gravity = true;
  bool is_kinematic = false;
  float drag = 0.0f;
  float angular_drag = 0.05f;
  bool freeze_position_x = false, freeze_position_y = false, freeze_position_z = false;
  bool freeze_rotation_x = false, freeze_rotation_y = false, freeze_rotation_z = false;

  void on_enable() override;
  void on_disable() override;

  Vec3 velocity() const;
  void set_velocity(Vec3 velocity);
  void set_use_gravity(bool use);
  void set_is_kinematic(bool kinematic);
  // Force: spread over the next physics step (F * dt / m); Impulse: at once.
  void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
  // Moves the body there in the next physics step.
  void move_position(Vec3 position);
  // Freezes every position and rotation axis (a navigation agent still moves the object).
  void freeze_all();

  BodySettings settings() const;
  static void reflect(TypeBuilder<Rigidbody>& t);

 private:
  void apply();
  bool live_in_world_ = false;
};

}  // namespace colony
