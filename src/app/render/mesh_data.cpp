/*
 * Builds the triangle meshes the renderer draws: unit shapes at several levels of detail, and
 * height fields cut into tiles. The shape generators emit triangles in either winding, and one
 * pass afterwards turns them to agree with their vertex normals. A height field is checked first,
 * then gets one grid of vertices, its full-detail triangles tile by tile, the winding pass and the
 * steepness of each tile. Coarser levels come last and add only indices into that same grid, so
 * the order of these steps matters.
 */
#include "app/render/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace colony::render {
namespace {

// As many rings pole to pole as segments half way round: the same step both ways.
struct Tessellation {
  int segments;  // around the y axis
  int rings;     // pole to pole, even
};

// High leaves the switch and takes the last return, as would a value outside the enum. The ring
// count must stay even so that one row falls exactly on the equator.
Tessellation tessellation(MeshDetail detail) {
  switch (detail) {
    case MeshDetail::Dot:
      return {4, 2};
    case MeshDetail::Tiny:
      return {8, 4};
    case MeshDetail::Low:
      return {12, 6};
    case MeshDetail::Medium:
      return {16, 8};
    case MeshDetail::High:
      break;
  }
  return {24, 12};
}

// Turns every triangle so that it faces the way its vertex normals point; the generators
// below then need not care about index order.
void orient_triangles(MeshData& mesh) {
  // Swapping two corners within a triangle leaves its place in the index list alone, so tile
  // ranges recorded before this pass stay valid.
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const MeshVertex& a = mesh.vertices[mesh.indices[i]];
    const MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
    const MeshVertex& c = mesh.vertices[mesh.indices[i + 2]];
    const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::dot(face, a.normal + b.normal + c.normal) < 0) std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
  }
}

void add_quad(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

// Each face has four vertices of its own, 24 in all, because corners shared between faces would
// need three normals at once.
MeshData make_box() {
  MeshData mesh;
  const glm::vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // The helper axis must not be parallel to the normal, or the cross product would be zero: x
    // serves for the top and bottom, y for the sides.
    const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 v = glm::cross(n, u);
    const auto base = std::uint32_t(mesh.vertices.size());
    const glm::vec3 centre = n * 0.5f;
    mesh.vertices.push_back({centre - u * 0.5f - v * 0.5f, n});
    mesh.vertices.push_back({centre + u * 0.5f - v * 0.5f, n});
    mesh.vertices.push_back({centre + u * 0.5f + v * 0.5f, n});
    mesh.vertices.push_back({centre - u * 0.5f + v * 0.5f, n});
    add_quad(mesh, base, base + 1, base + 2, base + 3);
  }
  return mesh;
}

// A sphere of radius 0.5 whose upper half is raised and lower half lowered by half_gap:
// half_gap 0 is the unit sphere, 0.5 the unit capsule.
MeshData make_stretched_sphere(float half_gap, Tessellation t) {
  const int segments = t.segments, rings = t.rings;
  MeshData mesh;
  const float pi = std::numbers::pi_v<float>;
  // Ring rows from the top pole down; a capsule doubles the equator so the halves can part.
  std::vector<std::pair<float, float>> rows;  // polar angle, y offset
  // The upper half includes the equator row at rings / 2, where the polar angle is a quarter turn.
  for (int r = 0; r <= rings / 2; ++r) rows.emplace_back(pi * float(r) / rings, half_gap);
  // A capsule repeats the equator row with the opposite offset, and the band between the two is
  // its straight wall. With 4 rings a sphere has 5 rows and a capsule 6.
  for (int r = half_gap > 0 ? rings / 2 : rings / 2 + 1; r <= rings; ++r)
    rows.emplace_back(pi * float(r) / rings, -half_gap);
  for (const auto& [theta, offset] : rows) {
    // The last column repeats the first one's position, so a row has segments + 1 vertices and the
    // quads need no wrap-around.
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2 * pi * float(s) / segments;
      const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      mesh.vertices.push_back({n * 0.5f + glm::vec3(0, offset, 0), n});
    }
  }
  const auto stride = std::uint32_t(segments + 1);
  for (std::uint32_t r = 0; r + 1 < rows.size(); ++r) {
    for (std::uint32_t s = 0; s < std::uint32_t(segments); ++s) {
      const std::uint32_t a = r * stride + s, b = a + 1, c = a + stride + 1, d = a + stride;
      // Skip the slivers at the poles.
      if (r != 0) mesh.indices.insert(mesh.indices.end(), {a, b, c});
      // All vertices of a pole row share one point, so in the last band c and d coincide and this
      // triangle has no area, as a and b do in the first.
      if (r + 2 != rows.size()) mesh.indices.insert(mesh.indices.end(), {a, c, d});
    }
  }
  return mesh;
}

// The wall and the caps have separate vertices at the rim: outward normals for the wall, vertical
// ones for the caps, which keeps the edge sharp.
MeshData make_cylinder(Tessellation t) {
  const int segments = t.segments;
  MeshData mesh;
  const float pi = std::numbers::pi_v<float>;
  for (float y : {1.0f, -1.0f}) {
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2 * pi * float(s) / segments;
      const glm::vec3 n(std::cos(phi), 0, std::sin(phi));
      mesh.vertices.push_back({n * 0.5f + glm::vec3(0, y, 0), n});
    }
  }
  const auto stride = std::uint32_t(segments + 1);
  for (std::uint32_t s = 0; s < std::uint32_t(segments); ++s) add_quad(mesh, s, s + 1, s + 1 + stride, s + stride);
  // Both caps list their fans in the same turning direction, so one of them faces inward until
  // orient_triangles flips it.
  for (float y : {1.0f, -1.0f}) {
    const glm::vec3 n(0, y, 0);
    const auto centre = std::uint32_t(mesh.vertices.size());
    mesh.vertices.push_back({n, n});
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2 * pi * float(s) / segments;
      mesh.vertices.push_back({glm::vec3(std::cos(phi) * 0.5f, y, std::sin(phi) * 0.5f), n});
    }
    for (std::uint32_t s = 0; s < std::uint32_t(segments); ++s)
      mesh.indices.insert(mesh.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
  }
  return mesh;
}

// The coarser levels of every whole tile, after the full-detail triangles.
void add_coarse_levels(const HeightField& field, MeshData& out, std::vector<HeightFieldTile>& tiles) {
  // Needs out.vertices to be the field's full grid in row-major order, and must run after
  // orient_triangles: that pass would turn the two-sided gap triangles to face one way and lose
  // the other side.
  const int columns = field.columns, rows = field.rows;
  auto index = [&](int c, int r) { return std::uint32_t(r * columns + c); };
  auto height = [&](int c, int r) { return out.vertices[index(c, r)].position.y; };
  // Decides the winding by the sign of the face's y, so these triangles need no later pass.
  auto add_upward = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const glm::vec3 pa = out.vertices[a].position;
    if (glm::cross(out.vertices[b].position - pa, out.vertices[c].position - pa).y < 0) std::swap(b, c);
    out.indices.insert(out.indices.end(), {a, b, c});
  };
  for (HeightFieldTile& tile : tiles) {
    tile.level_first[0] = tile.first_index;
    tile.level_count[0] = tile.index_count;
    tile.level_error[0] = 0;
  }
  // Steps of 2, 4 and 8 cells: the coarsest level is a single quad per tile. The tile's cell count
  // must stay divisible by the largest step.
  for (int level = 1; level < kHeightFieldLevels; ++level) {
    const int step = 1 << level, half = step / 2;
    for (HeightFieldTile& tile : tiles) {
      const int c0 = tile.column * kHeightFieldTileCells, r0 = tile.row * kHeightFieldTileCells;
      const int c_end = std::min(c0 + kHeightFieldTileCells, columns - 1);
      const int r_end = std::min(r0 + kHeightFieldTileCells, rows - 1);
      // A tile cut short by the field's edge keeps only level 0, as its sides need not divide by
      // the step.
      if (c_end - c0 != kHeightFieldTileCells || r_end - r0 != kHeightFieldTileCells) continue;
      tile.levels = level + 1;
      tile.level_first[std::size_t(level)] = std::uint32_t(out.indices.size());
      float error = 0;
      for (int r = r0; r < r_end; r += step) {
        for (int c = c0; c < c_end; c += step) {
          const std::uint32_t a = index(c, r), b = index(c + step, r), d = index(c, r + step),
                              e = index(c + step, r + step);
          add_upward(a, b, e);
          add_upward(a, e, d);
          // The same split as the full-detail cells: along the diagonal from (c, r).
          const float ha = height(c, r), hb = height(c + step, r), hd = height(c, r + step),
                      he = height(c + step, r + step);
          for (int v = 0; v <= step; ++v) {
            for (int u = 0; u <= step; ++u) {
              const float fu = float(u) / float(step), fv = float(v) / float(step);
              // The height of the coarse triangle at this point. With corners 0, 0, 0 and he = 2,
              // the midpoint of a step of 2 gives 1; a true height of 3 there makes the error 2.
              const float h = fu >= fv ? ha + fu * (hb - ha) + fv * (he - hb) : ha + fv * (hd - ha) + fu * (he - hd);
              error = std::max(error, std::abs(height(c + u, r + v) - h));
            }
          }
        }
      }
      // A neighbour one level finer has a vertex halfway along each of this level's edges
      // on the shared side: a triangle standing on the edge through it fills the gap, in
      // both windings, as it is seen from either side. Where that vertex lies on the edge
      // there is no gap, and the triangle would have no area.
      auto close_side = [&](int c, int r, int dc, int dr) {
        // Walks one side of the tile from (c, r) in the direction (dc, dr). At level 1 that is 4
        // edges, so at most 8 triangles.
        for (int k = 0; k < kHeightFieldTileCells; k += step) {
          const std::uint32_t a = index(c + dc * k, r + dr * k), m = index(c + dc * (k + half), r + dr * (k + half)),
                              b = index(c + dc * (k + step), r + dr * (k + step));
          const float ha = out.vertices[a].position.y, hm = out.vertices[m].position.y, hb = out.vertices[b].position.y;
          if (hm == 0.5f * (ha + hb)) continue;
          out.indices.insert(out.indices.end(), {a, m, b, a, b, m});
        }
      };
      // Sides on the outer border of the field have no neighbour and get no triangles.
      if (r0 > 0) close_side(c0, r0, 1, 0);
      if (r_end < rows - 1) close_side(c0, r_end, 1, 0);
      if (c0 > 0) close_side(c0, r0, 0, 1);
      if (c_end < columns - 1) close_side(c_end, r0, 0, 1);
      // Counted after the gap triangles so that they are drawn together with the level.
      tile.level_count[std::size_t(level)] = std::uint32_t(out.indices.size()) - tile.level_first[std::size_t(level)];
      tile.level_error[std::size_t(level)] = error;
    }
  }
}

MeshData make_plane() {
  MeshData mesh;
  const glm::vec3 up(0, 1, 0);
  mesh.vertices = {{{-5, 0, -5}, up}, {{5, 0, -5}, up}, {{5, 0, 5}, up}, {{-5, 0, 5}, up}};
  add_quad(mesh, 0, 1, 2, 3);
  return mesh;
}

}  // namespace

// The generators leave the winding open, so a mesh is ready for use only after the
// orient_triangles call at the end.
MeshData make_unit_mesh(MeshKind kind, MeshDetail detail) {
  MeshData mesh;
  const Tessellation t = tessellation(detail);
  switch (kind) {
    case MeshKind::Box:
      mesh = make_box();
      break;
    case MeshKind::Sphere:
      mesh = make_stretched_sphere(0, t);
      break;
    case MeshKind::Capsule:
      mesh = make_stretched_sphere(0.5f, t);
      break;
    case MeshKind::Cylinder:
      mesh = make_cylinder(t);
      break;
    case MeshKind::Plane:
      mesh = make_plane();
      break;
  }
  orient_triangles(mesh);
  return mesh;
}

bool make_height_field_mesh(const HeightField& field, MeshData& out, std::string* error,
                            std::vector<HeightFieldTile>* tiles) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  if (field.columns < 2 || field.rows < 2)
    return fail("height field needs at least 2 columns and 2 rows, got " + std::to_string(field.columns) + "x" +
                std::to_string(field.rows));
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(field.cell > 0)) return fail("height field cell size must be positive, got " + std::to_string(field.cell));
  const auto expected = std::size_t(field.columns) * std::size_t(field.rows);
  if (field.heights.size() != expected)
    return fail("height field of " + std::to_string(field.columns) + "x" + std::to_string(field.rows) + " expects " +
                std::to_string(expected) + " heights, got " + std::to_string(field.heights.size()));
  for (std::size_t i = 0; i < expected; ++i)
    if (!std::isfinite(field.heights[i]))
      return fail("height field height " + std::to_string(i) + " is not a finite number");

  const int columns = field.columns, rows = field.rows;
  auto height = [&](int c, int r) { return field.heights[std::size_t(r) * std::size_t(columns) + std::size_t(c)]; };
  // Cleared only once all checks have passed, so a refused field leaves `out` and `tiles` as they
  // were.
  out.vertices.clear();
  out.indices.clear();
  out.vertices.reserve(expected);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // Neighbours on both sides, clamped at the border, where the slope comes from one cell only.
      // At least 2 columns and rows keep the divisors below from being zero.
      const int c0 = std::max(c - 1, 0), c1 = std::min(c + 1, columns - 1);
      const int r0 = std::max(r - 1, 0), r1 = std::min(r + 1, rows - 1);
      const float dx = (height(c1, r) - height(c0, r)) / (float(c1 - c0) * field.cell);
      const float dz = (height(c, r1) - height(c, r0)) / (float(r1 - r0) * field.cell);
      const glm::vec3 position = field.origin + glm::vec3(float(c) * field.cell, height(c, r), float(r) * field.cell);
      // The normal of a surface with slopes dx and dz. A rise of 3 over two cells of 1.5 is a
      // slope of 1 and gives about (-0.71, 0.71, 0).
      out.vertices.push_back({position, glm::normalize(glm::vec3(-dx, 1, -dz))});
    }
  }
  out.indices.reserve(std::size_t(columns - 1) * std::size_t(rows - 1) * 6);
  if (tiles) tiles->clear();
  // Steps by whole tiles: 161 samples make 160 cells and 20 tiles, while 10 samples make 9 cells,
  // a whole tile and a part tile one cell wide.
  for (int tile_r = 0; tile_r + 1 < rows; tile_r += kHeightFieldTileCells) {
    for (int tile_c = 0; tile_c + 1 < columns; tile_c += kHeightFieldTileCells) {
      HeightFieldTile tile;
      tile.column = tile_c / kHeightFieldTileCells;
      tile.row = tile_r / kHeightFieldTileCells;
      tile.first_index = std::uint32_t(out.indices.size());
      // Starts inside out, so the first vertex sets both bounds.
      tile.low = glm::vec3(std::numeric_limits<float>::max());
      tile.high = -tile.low;
      const int r_end = std::min(tile_r + kHeightFieldTileCells, rows - 1);
      const int c_end = std::min(tile_c + kHeightFieldTileCells, columns - 1);
      for (int r = tile_r; r < r_end; ++r) {
        for (int c = tile_c; c < c_end; ++c) {
          const auto a = std::uint32_t(r * columns + c), b = a + 1, d = a + std::uint32_t(columns), e = d + 1;
          // This order splits the cell along the diagonal from a to e, the split that the coarse
          // levels and their error measure rely on.
          add_quad(out, a, b, e, d);
          for (std::uint32_t v : {a, b, d, e}) {
            tile.low = glm::min(tile.low, out.vertices[v].position);
            tile.high = glm::max(tile.high, out.vertices[v].position);
          }
        }
      }
      tile.index_count = std::uint32_t(out.indices.size()) - tile.first_index;
      if (tiles) tiles->push_back(tile);
    }
  }
  orient_triangles(out);
  if (tiles) {
    for (HeightFieldTile& tile : *tiles) {
      // Covers just the full-detail triangles. A flat tile keeps 1, and a face at 45 degrees
      // brings the value down to about 0.71.
      for (std::uint32_t i = tile.first_index; i < tile.first_index + tile.index_count; i += 3) {
        const glm::vec3 a = out.vertices[out.indices[i]].position;
        const glm::vec3 face =
            glm::cross(out.vertices[out.indices[i + 1]].position - a, out.vertices[out.indices[i + 2]].position - a);
        const float length = glm::length(face);
        if (length > 0) tile.least_up = std::min(tile.least_up, face.y / length);
      }
    }
    // Without `tiles` the mesh holds the full-detail triangles alone, as there is nowhere to
    // record the other levels' ranges.
    add_coarse_levels(field, out, *tiles);
  }
  return true;
}

}  // namespace colony::render
