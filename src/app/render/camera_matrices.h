#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "app/render/render_frame.h"

namespace colony::render {

// World to camera space: x right, y up, z forward (left-handed, like the world).
glm::mat4 view_matrix(const Camera& camera);
// Vertical field of view; clip-space depth in [-1, 1].
glm::mat4 projection_matrix(const Camera& camera, float aspect);
glm::mat4 view_projection(const Camera& camera, glm::ivec2 viewport);

// Pixels from the bottom left of the viewport; nothing for points behind the camera.
std::optional<glm::vec2> world_to_screen(const Camera& camera, glm::ivec2 viewport, glm::vec3 point);

}  // namespace colony::render
