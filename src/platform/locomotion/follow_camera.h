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

  Ref<GameObject> helper_;
  Quat heading_{1.0f, 0.0f, 0.0f, 0.0f};  // up = the view's up, forward = its level heading
  float pitch_ = 0.0f;                    // positive looks down
  Quat written_{1.0f, 0.0f, 0.0f, 0.0f};  // the helper rotation written last
  bool placed_ = false;
};

}  // namespace colony
