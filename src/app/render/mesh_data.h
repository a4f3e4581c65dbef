#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/render/render_frame.h"

namespace colony::render {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

// Triangles wind so that cross(b - a, c - a) points out of the surface.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
};

// Round meshes come in levels of detail for things that cover few pixels; boxes and planes
// are the same at every level.
enum class MeshDetail { Low, Medium, High };
inline constexpr int kMeshDetailLevels = 3;

MeshData make_unit_mesh(MeshKind kind, MeshDetail detail = MeshDetail::High);

// World-space surface of a height field; false with a message naming what is wrong when
// its size does not match its heights.
bool make_height_field_mesh(const HeightField& field, MeshData& out, std::string* error);

}  // namespace colony::render
