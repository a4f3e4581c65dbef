#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "app/render/render_frame.h"

namespace colony::render {

// The knee of a leg of two bones (upper from the hip, lower to the foot), bent toward
// `bend`; a foot out of reach straightens the leg toward it.
glm::vec3 two_bone_knee(glm::vec3 hip, glm::vec3 foot, float upper, float lower, glm::vec3 bend);

// Model matrix of the unit cylinder stretched from a to b with the given radius.
glm::mat4 segment_matrix(glm::vec3 a, glm::vec3 b, float radius);

// The creature as unit-mesh parts: three body segments along its forward axis, a head
// with antennae and mandibles, and each leg as two segments with round joints. Sizes
// follow creature.size (about the body's length).
void append_creature_parts(const Creature& creature, std::vector<MeshInstance>& out);

}  // namespace colony::render
