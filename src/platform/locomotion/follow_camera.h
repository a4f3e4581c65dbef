#pragma once
// Follows a creature from behind and above. The view's heading and pitch live on a
// helper object, "CameraTarget", that sits on the creature each frame but turns only
// with the view (drags and the controller's right stick), never with the creature;
// its up axis leans smoothly toward the creature's, so the view climbs walls with it.
// Other components may read and set the helper's pose (the player's controller does).

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace colony {

template <class T>
class TypeBuilder;
class GameObject;
class Transform;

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

  // The helper the camera follows; a missing helper ends the call.
  Transform& camera_target() const;
  float pitch() const { return pitch_; }

  void awake() override;
  void late_update() override;
  void on_destroy() override;

  static void reflect(TypeBuilder<FollowCamera>& t);

 private:
  void read_back_view(const Transform& helper);
  Quat view_rotation() const;
  Vec3 keep_elevation(Vec3 offset, Quat view, float wall) const;
  static Vec3 raise(Vec3 direction, Vec3 up, float degrees);
  // How far from `centre` along `direction` the camera can stand, up to `reach`.
  float clear_distance(Vec3 centre, Vec3 direction, float reach, const GameObject& creature) const;

  Ref<GameObject> helper_;
  Quat heading_{1.0f, 0.0f, 0.0f, 0.0f};  // up = the view's up, forward = its level heading
  float pitch_ = 0.0f;                    // positive looks down
  Quat written_{1.0f, 0.0f, 0.0f, 0.0f};  // the helper rotation written last
  bool placed_ = false;
};

}  // namespace colony
