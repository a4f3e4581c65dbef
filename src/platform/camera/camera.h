#pragma once
// A perspective camera on its object's transform: looks along the object's forward
// axis (+z), up along its up axis, with a vertical field of view in degrees and the
// aspect of the screen.

#include <string_view>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

// The tag of the main camera.
inline constexpr std::string_view kMainCameraTag = "MainCamera";

class Camera : public Component {
 public:
  static void reflect(TypeBuilder<Camera>& t);

  // The first active and enabled camera on an object tagged "MainCamera", in scene
  // order, or nullptr.
  static Camera* main();
  // The engine's screen in pixels (the window, or the headless setting; 1280x720
  // with no engine).
  static glm::ivec2 screen_size();

  float field_of_view() const { return field_of_view_; }
  void set_field_of_view(float degrees) { field_of_view_ = degrees; }
  float near_plane() const { return near_; }
  float far_plane() const { return far_; }
  void set_clip_planes(float near_plane, float far_plane) {
    near_ = near_plane;
    far_ = far_plane;
  }
  float aspect() const;

  // x, y in pixels from the bottom left of the screen; z the depth along the
  // camera's forward axis. A point behind the camera (z < 0) projects through the
  // centre to the mirrored side, as the perspective divide by a negative depth
  // gives; a point in the camera's own plane is taken as just in front of it.
  Vec3 world_to_screen(Vec3 world) const;

 private:
  float field_of_view_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
};

}  // namespace colony
