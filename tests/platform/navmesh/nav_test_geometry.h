#pragma once
// Small level geometry for the navigation tests: a floor, boxes standing on it.

#include <cstdint>

#include <glm/vec3.hpp>

#include "platform/navmesh/nav_mesh.h"

namespace colony::testing {

// Adds a quad a-b-c-d as two triangles. Recast reads the winding as the up side, so
// add_floor's corner order is the one for a surface facing up.
inline void add_quad(NavGeometry& g, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, uint8_t area = kNavWalkable) {
  const auto base = static_cast<uint32_t>(g.vertices.size());
  g.vertices.insert(g.vertices.end(), {a, b, c, d});
  g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  g.areas.insert(g.areas.end(), {area, area});
}

// A level rectangle at height y from (x0, z0) to (x1, z1).
inline void add_floor(NavGeometry& g, float x0, float z0, float x1, float z1, float y = 0.0f,
                      uint8_t area = kNavWalkable) {
  add_quad(g, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, area);
}

// A closed box from min to max: its top is walkable, its sides block.
inline void add_box(NavGeometry& g, glm::vec3 min, glm::vec3 max) {
  add_floor(g, min.x, min.z, max.x, max.z, max.y);
  add_quad(g, {min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, max.y, min.z}, {min.x, max.y, min.z});
  add_quad(g, {max.x, min.y, max.z}, {min.x, min.y, max.z}, {min.x, max.y, max.z}, {max.x, max.y, max.z});
  add_quad(g, {min.x, min.y, max.z}, {min.x, min.y, min.z}, {min.x, max.y, min.z}, {min.x, max.y, max.z});
  add_quad(g, {max.x, min.y, min.z}, {max.x, min.y, max.z}, {max.x, max.y, max.z}, {max.x, max.y, min.z});
}

// 20 x 20, centred on the origin, two triangles.
inline NavGeometry flat_floor() {
  NavGeometry g;
  add_floor(g, -10.0f, -10.0f, 10.0f, 10.0f);
  return g;
}

inline constexpr glm::vec3 kBoxMin{-2.0f, 0.0f, -2.0f};
inline constexpr glm::vec3 kBoxMax{2.0f, 2.0f, 2.0f};

// The flat floor with a 4 x 4 box, 2 high, in the middle.
inline NavGeometry floor_with_box() {
  NavGeometry g = flat_floor();
  add_box(g, kBoxMin, kBoxMax);
  return g;
}

inline constexpr float kGapMinZ = 5.0f;
inline constexpr float kGapMaxZ = 8.0f;

// The flat floor cut along x = 0 by a wall, except for a gap from z = 5 to z = 8.
inline NavGeometry floor_with_gap_wall() {
  NavGeometry g = flat_floor();
  add_box(g, {-0.25f, 0.0f, -10.0f}, {0.25f, 2.0f, kGapMinZ});
  add_box(g, {-0.25f, 0.0f, kGapMaxZ}, {0.25f, 2.0f, 10.0f});
  return g;
}

}  // namespace colony::testing
