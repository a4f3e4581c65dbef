#pragma once
// A many-legged creature that walks, runs and turns along any surface: floors,
// walls, ceilings, the sides of rocks. The body moves its object's transform itself
// (kinematic): walk and run commands of a physics step are gathered, and after every
// component's physics step the body follows the surface with a few rays, turns its
// up axis toward the ground's normal and places its feet.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/math/math.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace colony {

template <class T>
class TypeBuilder;
class Animator;
class Rigidbody;
struct RaycastHit;

// One leg in world space, for drawing: two bones from the root on the body through the
// knee to the foot. The foot stays planted until it strays too far from its rest point,
// then steps there in a short arc.
struct Leg {
  Vec3 root{0.0f};
  Vec3 knee{0.0f};
  Vec3 foot{0.0f};
  Vec3 rest{0.0f};
  int group = 0;  // 0 or 1: the legs of one group step together, never with the other's
  bool stepping = false;
};

class LocomotionBody final : public Component {
 public:
  static constexpr int kMaxRaysPerStep = 8;

  float walk_speed = 3.0f;
  float run_speed = 6.0f;
  float turn_speed = 10.0f;  // degrees per turn call
  float body_radius = 0.35f;
  float body_height = 0.25f;  // of the body's centre above the surface
  int leg_count = 6;
  float leg_length = 0.5f;
  float step_distance = 0.3f;
  float ground_check_distance = 0.8f;  // how far below its feet the body still finds ground
  float surface_align_speed = 8.0f;    // degrees per physics step
  int layer_mask = static_cast<int>(kDefaultRayMask);
  Ref<Animator> animator_ref;  // the Animator on the same object when empty

  // Moves along `direction` (its part along the surface) at the walking (running)
  // speed times min(|direction|, 1) for this physics step, and sets the animator's
  // "walk" ("runn") true and the other false. A direction shorter than the float
  // epsilon does nothing at all. Called outside a physics step (from a per-frame
  // step) it covers that frame's time, and the next physics step carries it out.
  void walk(Vec3 direction);
  void run(Vec3 direction);
  // Turns about the body's up axis toward `direction` projected onto its ground
  // plane, by at most turn_speed degrees.
  void turn(Vec3 direction);

  // The unit normal of the surface under the body; straight up while not standing on
  // anything (ground checking off, or in the air).
  Vec3 ground_normal() const;
  // Off: the body lets go, falls under ordinary gravity and comes to lie on what it
  // falls onto; on again: it grips the next surface it touches.
  void set_ground_check(bool on) { ground_check_ = on; }
  bool ground_check() const { return ground_check_; }
  // Standing on (clinging to) a surface.
  bool grounded() const { return grounded_; }

  Animator* animator() const;
  // leg_count legs (6 by default), left and right in rows from front to back: legs
  // 0, 2, 4... on the left. Placed by the last surface step; for drawing only.
  const std::vector<Leg>& legs() const { return legs_; }
  // Rays cast by the last surface step (never more than kMaxRaysPerStep).
  int rays_last_step() const { return rays_last_step_; }

  // The surface step, run by the locomotion module after every component's physics step.
  void settle(float dt);

  void awake() override;
  void on_enable() override;
  void on_disable() override;

  static void reflect(TypeBuilder<LocomotionBody>& t);

 private:
  struct LegMotion {
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    float progress = 0.0f;
  };

  void move(Vec3 direction, float speed, bool running);
  std::optional<RaycastHit> cast(Vec3 origin, Vec3 direction, float length);
  void follow_surface(Vec3 motion, Vec3& position, Quat rotation);
  bool grip(Vec3& position, Quat rotation);
  void fall(Vec3 motion, float dt, Vec3& position);
  void land(const RaycastHit& hit, Vec3& position);
  void align_up(Vec3 target, Quat& rotation) const;
  void size_legs();
  void place_legs(float dt);
  void keep_kinematic() const;

  Rigidbody* met_loose_ = nullptr;  // the first loose body the last cast went past
  Vec3 pending_motion_{0.0f};
  Vec3 last_centre_{0.0f};
  Vec3 normal_{kWorldUp};
  float vertical_velocity_ = 0.0f;
  bool ground_check_ = true;
  bool grounded_ = false;
  bool legs_placed_ = false;
  int rays_ = 0;
  int rays_last_step_ = 0;
  std::vector<Leg> legs_;
  std::vector<LegMotion> leg_motion_;
};

}  // namespace colony
