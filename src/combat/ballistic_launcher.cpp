/*
 * Solves the barrel's elevation for wherever the target is at the time of the call, then launches
 * a copy of the shell template and blocks further shots until a timed callback lifts the block.
 */
#include "combat/ballistic_launcher.h"

#include "combat/ballistics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"

namespace colony {

namespace {
constexpr float kReloadSeconds = 0.5f;
constexpr float kFireGateDegrees = 40.0f;
}  // namespace

std::optional<float> BallisticLauncher::Calculateangle(bool low) const {
  return launch_angle(transform().position(), target->transform().position(), speed, low);
}

std::optional<float> BallisticLauncher::rotate() {
  const std::optional<float> angle = Calculateangle(low_);
  // A positive launch angle is a negative pitch here: a solved 30 is set as 330, the same as -30.
  if (angle) transform().set_local_euler_angles(Vec3(360.0f - *angle, 0.0f, barrel_roll_));
  return angle;
}

void BallisticLauncher::Fire() {
  if (!can_shoot) return;
  const Transform& muzzle = shell_position->transform();
  GameObject& fired = scene().instantiate(*shell, muzzle.position(), muzzle.rotation());
  // The muzzle gives the shell its place and rotation, but the velocity follows the barrel's own
  // forward.
  fired.require_component<Rigidbody>().set_velocity(speed * transform().forward());
  can_shoot = false;
  invoke("can_shot_again", kReloadSeconds, &BallisticLauncher::can_shot_again);
}

void BallisticLauncher::aim_and_fire(Vec3 to_target) {
  const std::optional<float> angle = rotate();
  if (angle && angle_between(to_target, parent->transform().forward()) < kFireGateDegrees) Fire();
}

}  // namespace colony
