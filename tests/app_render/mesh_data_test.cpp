/*
 * Checks the triangle lists built for unit shapes and for height fields, working on vertices and
 * indices alone, with no window. One shared check runs over each listed shape at five levels of
 * detail, testing its size, unit normals and winding. The height field tests start from a small
 * slope whose results can be worked out by hand, or from a larger uneven field that spans several
 * tiles. The slope is also spoiled in one way at a time to see that the builder refuses it with a
 * fitting message.
 */
#include "app/render/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace colony::render {
namespace {

struct UnitMeshCase {
  const char* name;
  MeshKind kind;
  // Measured from the origin to each side: the capsule's {0.5, 1, 0.5} is 1 wide and 2 tall, and
  // the plane's zero y means it has no thickness.
  glm::vec3 half_extent;
  bool closed;  // convex around the origin, so every face must point away from it
};

class UnitMeshTest : public testing::TestWithParam<UnitMeshCase> {};

// A failed ASSERT returns from this function only, so the caller's loop still goes on to the next
// detail.
void check_unit_mesh(const UnitMeshCase& c, const MeshData& mesh) {
  ASSERT_FALSE(mesh.indices.empty());
  ASSERT_EQ(mesh.indices.size() % 3, 0u);

  // The bounds start inside out, so the first vertex sets both; with no vertices they stay that
  // way and the size checks fail.
  glm::vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (const MeshVertex& v : mesh.vertices) {
    low = glm::min(low, v.position);
    high = glm::max(high, v.position);
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(high[axis], c.half_extent[axis], 1e-4f) << "axis " << axis;
    EXPECT_NEAR(low[axis], -c.half_extent[axis], 1e-4f) << "axis " << axis;
  }

  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    ASSERT_LT(mesh.indices[i + 2], mesh.vertices.size());
    const glm::vec3 a = mesh.vertices[mesh.indices[i]].position;
    const glm::vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
    const glm::vec3 d = mesh.vertices[mesh.indices[i + 2]].position;
    // Its length is twice the triangle's area, and its sign follows the winding: swapping two
    // indices would turn it around.
    const glm::vec3 face = glm::cross(b - a, d - a);
    ASSERT_GT(glm::length(face), 1e-7f) << "degenerate triangle " << i / 3;
    // On a convex shape around the origin a face's centre lies on its outer side, so it serves as
    // the outward direction. The plane passes through the origin, where that product would be 0,
    // so up is used.
    const glm::vec3 outward = c.closed ? (a + b + d) / 3.0f : glm::vec3(0, 1, 0);
    ASSERT_GT(glm::dot(face, outward), 0) << "triangle " << i / 3 << " faces inward";
  }
}

TEST_P(UnitMeshTest, HasTheAgreedSizeAndOutwardFacesAtEveryDetail) {
  const UnitMeshCase& c = GetParam();
  for (MeshDetail detail : {MeshDetail::Dot, MeshDetail::Tiny, MeshDetail::Low, MeshDetail::Medium, MeshDetail::High}) {
    SCOPED_TRACE("detail " + std::to_string(int(detail)));
    check_unit_mesh(c, make_unit_mesh(c.kind, detail));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnitMeshTest,
                         testing::Values(UnitMeshCase{"box", MeshKind::Box, {0.5f, 0.5f, 0.5f}, true},
                                         UnitMeshCase{"sphere", MeshKind::Sphere, {0.5f, 0.5f, 0.5f}, true},
                                         UnitMeshCase{"capsule", MeshKind::Capsule, {0.5f, 1, 0.5f}, true},
                                         UnitMeshCase{"cylinder", MeshKind::Cylinder, {0.5f, 1, 0.5f}, true},
                                         UnitMeshCase{"plane", MeshKind::Plane, {5, 0, 5}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Heights run row by row, so row r, column c is heights[r * 3 + c]. Each step of 2 along x climbs
// 1, a slope of 0.5.
HeightField slope_field() {
  HeightField field;
  field.origin = {10, 2, -4};
  field.cell = 2;
  field.columns = 3;
  field.rows = 2;
  field.heights = {0, 1, 2, 0, 1, 2};  // rises toward +x
  return field;
}

TEST(HeightFieldMesh, PlacesRowsAlongZAndTiltsNormalsAwayFromTheRise) {
  MeshData mesh;
  std::string error;
  ASSERT_TRUE(make_height_field_mesh(slope_field(), mesh, &error)) << error;
  ASSERT_EQ(mesh.vertices.size(), 6u);
  // 3 by 2 points make 2 by 1 cells, each of two triangles.
  EXPECT_EQ(mesh.indices.size(), 2u * 2u * 3u);
  // Row 1, column 2: x = 10 + 2 * 2, z = -4 + 1 * 2, y = 2 + 2.
  const glm::vec3 corner = mesh.vertices[5].position;
  EXPECT_FLOAT_EQ(corner.x, 14);
  EXPECT_FLOAT_EQ(corner.y, 4);
  EXPECT_FLOAT_EQ(corner.z, -2);
  for (const MeshVertex& v : mesh.vertices) {
    // A slope of 0.5 has the normal (-0.5, 1, 0) scaled to length 1, about (-0.45, 0.89, 0).
    EXPECT_LT(v.normal.x, -0.1f);
    EXPECT_GT(v.normal.y, 0.5f);
    EXPECT_NEAR(v.normal.z, 0, 1e-5f);
  }
  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    const glm::vec3 a = mesh.vertices[mesh.indices[i]].position;
    const glm::vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
    const glm::vec3 c = mesh.vertices[mesh.indices[i + 2]].position;
    EXPECT_GT(glm::cross(b - a, c - a).y, 0) << "triangle " << i / 3 << " faces down";
  }
}

// Tiles share out every triangle once, hold their own vertices and know their steepest face.
TEST(HeightFieldMesh, TilesCoverEveryTriangleOnceWithinTheirBounds) {
  HeightField field;
  field.cell = 0.5f;
  // Points are one more than cells: this gives two whole tiles and one 3 cells wide, and the rows
  // give one whole tile and one 2 cells deep, hence 6 tiles.
  field.columns = kHeightFieldTileCells * 2 + 4;  // a part tile at the end of each row
  field.rows = kHeightFieldTileCells + 3;
  // Flat in the first column of tiles, uneven in the rest, so each face has its own tilt.
  for (int r = 0; r < field.rows; ++r)
    for (int c = 0; c < field.columns; ++c)
      field.heights.push_back(c <= kHeightFieldTileCells ? 0.0f : float((c * c * 3 + r * 7 + c * r) % 11) * 0.12f);
  MeshData mesh;
  std::vector<HeightFieldTile> tiles;
  std::string error;
  ASSERT_TRUE(make_height_field_mesh(field, mesh, &error, &tiles)) << error;
  ASSERT_EQ(tiles.size(), 3u * 2u);
  std::uint32_t next = 0;
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    const HeightFieldTile& tile = tiles[t];
    EXPECT_EQ(tile.first_index, next) << "tile " << t << " does not follow the one before";
    next += tile.index_count;
    float least_up = 1;
    for (std::uint32_t i = tile.first_index; i < tile.first_index + tile.index_count; ++i) {
      const glm::vec3 p = mesh.vertices[mesh.indices[i]].position;
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, tile.low)) && glm::all(glm::lessThanEqual(p, tile.high)))
          << "tile " << t;
      // Every index is tested against the bounds, but the face's tilt is taken once per triangle,
      // at its first corner.
      if ((i - tile.first_index) % 3 == 0) {
        const glm::vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
        const glm::vec3 d = mesh.vertices[mesh.indices[i + 2]].position;
        least_up = std::min(least_up, glm::normalize(glm::cross(b - p, d - p)).y);
      }
    }
    EXPECT_NEAR(tile.least_up, least_up, 1e-5f) << "tile " << t;
  }
  // The coarser levels of the whole tiles follow.
  EXPECT_EQ(next, tiles[0].level_first[1]);
  // The flat columns include the one on the first tile's far edge, so none of its faces tilt.
  EXPECT_FLOAT_EQ(tiles[0].least_up, 1);
  EXPECT_LT(tiles[1].least_up, 0.9f);
  // Heights depend on column and row numbers, so this value is tied to kHeightFieldTileCells; the
  // formula itself can reach 10 x 0.12.
  EXPECT_NEAR(tiles[5].high.y, 1.08f, 1e-4f);  // its highest point is 9 x 0.12
  EXPECT_NEAR(tiles[5].low.x, float(2 * kHeightFieldTileCells) * field.cell, 1e-4f);
}

TEST(HeightFieldMesh, RejectsFieldsWhoseShapeDoesNotMatchTheirHeights) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture anything.
    void (*spoil)(HeightField&);
    const char* message_part;
  };
  const Case cases[] = {
      {"too few heights", [](HeightField& f) { f.heights.pop_back(); }, "expects 6 heights, got 5"},
      {"one column", [](HeightField& f) { f.columns = 1; }, "at least 2 columns"},
      {"negative rows", [](HeightField& f) { f.rows = -3; }, "at least 2 columns and 2 rows"},
      {"zero cell", [](HeightField& f) { f.cell = 0; }, "cell size must be positive"},
      {"not a number", [](HeightField& f) { f.heights[4] = std::nanf(""); }, "height 4 is not a finite number"},
  };
  for (const Case& c : cases) {
    // A fresh field each time, so every case carries just its own fault.
    HeightField field = slope_field();
    c.spoil(field);
    MeshData mesh;
    std::string error;
    EXPECT_FALSE(make_height_field_mesh(field, mesh, &error)) << c.what;
    // One column also breaks the height count (1 x 2 against 6), so the expected text also pins
    // that the shape is reported ahead of the count.
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace colony::render
