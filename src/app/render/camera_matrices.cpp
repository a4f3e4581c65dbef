/*
 * Builds the camera's view and projection matrices and multiplies them to place world points on
 * the screen.
 */
#include "app/render/camera_matrices.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace colony::render {

glm::mat4 view_matrix(const Camera& camera) {
  // The conjugate is the inverse only for a unit quaternion, hence the normalize.
  const glm::mat4 inverse_rotation = glm::mat4_cast(glm::conjugate(glm::normalize(camera.rotation)));
  return glm::translate(inverse_rotation, -camera.position);
}

glm::mat4 projection_matrix(const Camera& camera, float aspect) {
  const float fov = glm::radians(std::clamp(camera.fov_degrees, 1.0f, 179.0f));
  const float near = std::max(camera.near, 1e-4f);
  // Keeps far beyond near, as equal planes would divide by zero: 0 and 0 become 0.0001 and 0.0002.
  const float far = std::max(camera.far, near * 2);
  return glm::perspectiveLH_NO(fov, std::max(aspect, 1e-4f), near, far);
}

glm::mat4 view_projection(const Camera& camera, glm::ivec2 viewport) {
  const float aspect = viewport.y > 0 ? float(viewport.x) / float(viewport.y) : 1.0f;
  return projection_matrix(camera, aspect) * view_matrix(camera);
}

std::optional<glm::vec2> world_to_screen(const Camera& camera, glm::ivec2 viewport, glm::vec3 point) {
  const glm::vec4 clip = view_projection(camera, viewport) * glm::vec4(point, 1);
  // w is the depth in front of the camera; dividing by a negative one would mirror the point onto
  // the screen.
  if (clip.w <= 1e-6f) return std::nullopt;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return (ndc * 0.5f + 0.5f) * glm::vec2(viewport);
}

}  // namespace colony::render
