#pragma once
// A height-field ground: a grid over [0, size.x] x [0, size.y] in the object's local
// x and z, raised by smooth hills. It is its own static collider, adds its triangles
// to the walkable mesh when its object is navigation static, and is drawn by the
// desktop program.

#include <vector>

#include "platform/math/math.h"
#include "platform/physics/collider.h"

namespace colony {

struct TerrainHill {
  Vec2 center{0.0f};  // local x, z
  float radius = 10.0f;
  float height = 3.0f;
};

struct TerrainShape {
  Vec2 size{100.0f, 100.0f};
  float cell = 2.0f;
  float base_height = 0.0f;
  std::vector<TerrainHill> hills;

  float height_at(float x, float z) const;  // local
  int columns() const;
  int rows() const;
  void triangles(std::vector<Vec3>& vertices, std::vector<uint32_t>& indices) const;  // local
};

class Terrain final : public Collider {
 public:
  Vec2 size{100.0f, 100.0f};
  float cell = 2.0f;
  float base_height = 0.0f;
  std::vector<TerrainHill> hills;
  Vec4 color{0.36f, 0.55f, 0.25f, 1.0f};

  TerrainShape shape() const { return TerrainShape{size, cell, base_height, hills}; }
  // World height under a world point.
  float height_at_world(Vec3 point) const;
  ColliderDesc describe() const override;
  static void reflect(TypeBuilder<Terrain>& t);
};

}  // namespace colony
