#pragma once
// Queries on the walkable mesh of the current scene.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/math/math.h"
#include "platform/navmesh/nav_mesh.h"

namespace colony {

class Navigation {
 public:
  // The nearest mesh point within max_distance on an area the mask selects (bit a - 1
  // for area a; 1 is the plain walkable ground). nullopt when none, or when the scene
  // has no mesh.
  static std::optional<Vec3> sample_position(Vec3 point, float max_distance, uint32_t area_mask = kNavAllAreas);
  // The corners of the shortest path between the mesh points nearest `from` and `to`
  // (each within kNavPathEndReach), start and end included. nullopt when either has no
  // mesh near it, no path joins them, or the scene has no mesh.
  static std::optional<std::vector<Vec3>> find_path(Vec3 from, Vec3 to, uint32_t area_mask = kNavAllAreas);
};

}  // namespace colony
