#pragma once
// Follows a creature from behind and above, as a player of a climbing game expects:
//
// - The picture never rolls: the camera's up is the world's up on any surface, its
//   pose a heading and a pitch about the world's axes.
// - It eases: its own turn and its move are bounded per second, and where it wants to
//   be (its orbit around the creature: a heading, an elevation and a distance) changes
//   at bounded speeds too, so going over an edge or onto a wall never jumps.
// - Something in the way is dealt with: the world's solid parts (walls, rocks, the
//   ground) pull the camera in at a bounded speed or lift it over them; creatures and
//   loose bodies, and whatever still stands in the line of sight while it moves, are
//   faded (see fade_of) rather than pulled in for.
// - A drag or the right stick always turns the view, at once.
//
// The control frame the player's steering reads is a helper object, "CameraTarget":
// it sits on the creature each frame but turns only with the view (drags and the
// right stick), never with the creature; its up axis leans smoothly toward the
// creature's, so "forward" goes up a wall with it. Other components may read and set
// the helper's pose (the player's controller does).

#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace colony {

template <class T>
class TypeBuilder;
class GameObject;
class Transform;
struct RaycastHit;

class FollowCamera final : public Component {
 public:
  static constexpr const char* kTargetName = "CameraTarget";

  Ref<GameObject> target;
  float distance = 4.0f;
  float height = 2.0f;
  float smoothing = 8.0f;           // per second
  float drag_speed = 0.25f;         // degrees per pixel
  float controller_speed = 120.0f;  // degrees per second
  float min_pitch = -20.0f;
  float max_pitch = 60.0f;
  float collision_radius = 0.2f;
  // Pulled in by something in the way, the camera looks from higher up rather than
  // come closer than this, where there is room.
  float min_distance = 1.5f;
  // On a vertical wall the camera sits between these angles (degrees) above the
  // creature, seen from the world's level; on slopes the limits ease off.
  float min_wall_elevation = 5.0f;
  float max_wall_elevation = 40.0f;
  // Above the creature the camera never climbs past this (degrees): looking straight
  // down leaves no heading to keep the picture's up by.
  float max_elevation = 70.0f;
  // Bounds of the camera's motion outside a drag: its own turn (degrees per second),
  // its move (units per second), how fast its orbit swings round the creature
  // (degrees per second) and how fast a wall pulls it in (units per second).
  float max_turn_speed = 180.0f;
  float max_speed = 30.0f;
  float orbit_speed = 120.0f;
  float pull_in_speed = 12.0f;
  // A creature that moves further than this in one frame was placed there: the
  // camera cuts to it instead of easing.
  float cut_distance = 8.0f;

  // The helper the camera follows; a missing helper ends the call.
  Transform& camera_target() const;
  float pitch() const { return pitch_; }

  // How opaque the camera wants `object` drawn (1 untouched, down to kFadedAlpha for
  // something in its line of sight); an object under a faded one fades with it.
  static constexpr float kFadedAlpha = 0.3f;
  float fade_of(const GameObject& object) const;
  // The objects being faded, in the order they were met.
  struct Fade {
    Ref<GameObject> object;
    float alpha = 1.0f;
    bool blocking = false;  // in the line of sight this frame
  };
  const std::vector<Fade>& fades() const { return fades_; }
  // Rays cast by the last frame's step.
  int rays_last_frame() const { return rays_; }

  void awake() override;
  void late_update() override;
  void on_destroy() override;

  static void reflect(TypeBuilder<FollowCamera>& t);

 private:
  void read_back_view(const Transform& helper);
  Quat view_rotation() const;
  Vec3 keep_elevation(Vec3 offset, Quat view, float wall) const;
  // How far from `centre` along `direction` the camera can stand, up to `reach`, and
  // the solid thing that stops it there (at `hit` from the centre).
  struct Room {
    float clear = 0.0f;
    GameObject* blocker = nullptr;
    float hit = 0.0f;
  };
  Room clear_distance(Vec3 centre, Vec3 direction, float reach, const GameObject& creature);
  bool looked_past(const RaycastHit& hit, const GameObject& creature) const;
  // Whether the camera can stand at full reach beyond a blocker that it can fade.
  bool see_through(Vec3 centre, Vec3 direction, float reach, const Room& way, const GameObject& creature);
  void fade_blockers(Vec3 from, Vec3 to, const GameObject& creature, float dt);
  void place(Vec3 position);

  Ref<GameObject> helper_;
  Quat heading_{1.0f, 0.0f, 0.0f, 0.0f};  // up = the view's up, forward = its level heading
  float pitch_ = 0.0f;                    // positive looks down
  Quat written_{1.0f, 0.0f, 0.0f, 0.0f};  // the helper rotation written last
  bool placed_ = false;

  // The orbit (degrees, world): the way from the creature to the camera.
  float orbit_yaw_ = 0.0f;
  float orbit_elevation_ = 0.0f;
  float orbit_distance_ = 0.0f;
  float lift_ = 0.0f;  // added to the elevation to look over something in the way
  // The camera's own heading and pitch (degrees, world; positive pitch looks down).
  float yaw_ = 0.0f;
  float look_pitch_ = 0.0f;
  Vec3 tracked_{0.0f};  // the creature's centre, eased over the jolts of its surface steps
  Vec3 last_centre_{0.0f};
  std::vector<Fade> fades_;
  int rays_ = 0;
};

}  // namespace colony
