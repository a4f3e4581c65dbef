#pragma once

#include <array>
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
// are the same at every level. Tiny is for things a few pixels across, such as a far
// creature's joints; Dot for things under two pixels across, whose outline no one sees.
enum class MeshDetail { Dot, Tiny, Low, Medium, High };
inline constexpr int kMeshDetailLevels = 5;

MeshData make_unit_mesh(MeshKind kind, MeshDetail detail = MeshDetail::High);

// Levels of detail of a whole tile: level n takes every 2^n-th row and column of vertices.
inline constexpr int kHeightFieldLevels = 4;

// A square of a height field's cells, so that what is out of sight can be left undrawn: its
// triangles are the mesh's indices [first_index, first_index + index_count).
struct HeightFieldTile {
  std::uint32_t first_index = 0, index_count = 0;
  glm::vec3 low{0}, high{0};  // world-space bounds
  float least_up = 1;         // the smallest y of its faces' normals: 1 when flat
  int column = 0, row = 0;    // its place among the tiles
  // The levels it has: a whole tile all of them, a part tile at the field's edge only the
  // first. Level 0 is [first_index, first_index + index_count); a coarser one also holds
  // triangles standing on its sides shared with other tiles, which close the gap to a
  // neighbour one level finer. `level_error` is the most the full-detail heights lie off
  // that level's surface.
  int levels = 1;
  std::array<std::uint32_t, kHeightFieldLevels> level_first{}, level_count{};
  std::array<float, kHeightFieldLevels> level_error{};
};
inline constexpr int kHeightFieldTileCells = 8;  // cells along each side of a tile

// World-space surface of a height field; false with a message naming what is wrong when
// its size does not match its heights. The indices run tile by tile, the tiles row by row
// (along x, then z), so neighbouring tiles in `tiles` are neighbours in the index buffer.
bool make_height_field_mesh(const HeightField& field, MeshData& out, std::string* error,
                            std::vector<HeightFieldTile>* tiles = nullptr);

}  // namespace colony::render
