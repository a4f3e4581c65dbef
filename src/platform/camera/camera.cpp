/*
 * Finds the main camera by tag in the current scene and projects world points to pixels. The
 * projection combines the object's transform, the vertical field of view and the screen size,
 * which is asked for on each call and not stored.
 */
#include "platform/camera/camera.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {

constexpr float kMinDepth = 1e-6f;

}  // namespace

void Camera::reflect(TypeBuilder<Camera>& t) {
  t.field("field_of_view", &Camera::field_of_view_);
  t.field("near", &Camera::near_);
  t.field("far", &Camera::far_);
}

Camera* Camera::main() {
  const Scene* scene = Scene::current();
  if (!scene) return nullptr;
  // Usually the first tagged object carries the camera; the full list only when not.
  if (GameObject* first = scene->find_with_tag(kMainCameraTag))
    for (Camera* camera : first->get_components<Camera>())
      if (camera->is_active_and_enabled()) return camera;
  for (GameObject* object : scene->find_all_with_tag(kMainCameraTag))
    for (Camera* camera : object->get_components<Camera>())
      if (camera->is_active_and_enabled()) return camera;
  return nullptr;
}

glm::ivec2 Camera::screen_size() {
  if (const Engine* engine = Engine::current_or_null()) return {engine->screen_width(), engine->screen_height()};
  return {1280, 720};
}

float Camera::aspect() const {
  const glm::ivec2 size = screen_size();
  // The floor of 1 keeps a zero-height screen from dividing by zero.
  return static_cast<float>(size.x) / static_cast<float>(std::max(1, size.y));
}

Vec3 Camera::world_to_screen(Vec3 world) const {
  const Transform& t = transform();
  // Undoing position and then rotation gives camera axes; the transform's scale plays no part.
  const Vec3 local = glm::inverse(t.rotation()) * (world - t.position());
  float depth = local.z;
  // Tiny negative depths also become positive here, while the returned z stays the unadjusted
  // local.z.
  if (std::abs(depth) < kMinDepth) depth = kMinDepth;
  // At 60 degrees this is about 1.732, so a point 1 up at depth 1.732 lands on the top edge.
  const float focal = 1.0f / std::tan(glm::radians(field_of_view_) * 0.5f);
  const glm::ivec2 size = screen_size();
  const float ndc_x = local.x * focal / aspect() / depth;
  const float ndc_y = local.y * focal / depth;
  return {(ndc_x + 1.0f) * 0.5f * static_cast<float>(size.x), (ndc_y + 1.0f) * 0.5f * static_cast<float>(size.y),
          local.z};
}

COLONY_REGISTER_COMPONENT(Camera)

}  // namespace colony
