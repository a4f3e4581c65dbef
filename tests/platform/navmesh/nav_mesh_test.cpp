#include "platform/navmesh/nav_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/navmesh/nav_test_geometry.h"

namespace colony {
namespace {

using testing::add_floor;
using testing::flat_floor;
using testing::floor_with_box;

std::unique_ptr<NavMesh> build_or_fail(const NavGeometry& geometry) {
  std::string error;
  auto mesh = NavMesh::build(geometry, NavMeshSettings{}, &error);
  EXPECT_NE(mesh, nullptr) << error;
  return mesh;
}

struct BuildErrorCase {
  const char* name;
  std::function<void(NavGeometry&, NavMeshSettings&)> spoil;
  const char* expected;  // part of the message
};

TEST(NavMeshBuild, RejectsBadInputWithAClearMessage) {
  const BuildErrorCase cases[] = {
      {"empty", [](NavGeometry& g, NavMeshSettings&) { g = NavGeometry{}; }, "the geometry is empty"},
      {"no triangles", [](NavGeometry& g, NavMeshSettings&) { g.indices.clear(); }, "the geometry is empty"},
      {"indices not in threes", [](NavGeometry& g, NavMeshSettings&) { g.indices.pop_back(); },
       "expected three per triangle"},
      {"index past the vertices", [](NavGeometry& g, NavMeshSettings&) { g.indices[4] = 9; },
       "triangle 1 refers to vertex 9, expected an index below 4"},
      {"areas not one per triangle", [](NavGeometry& g, NavMeshSettings&) { g.areas.push_back(1); },
       "3 area ids for 2 triangles"},
      {"area id too high", [](NavGeometry& g, NavMeshSettings&) { g.areas[1] = 17; }, "triangle 1 has area id 17"},
      {"vertex not finite", [](NavGeometry& g, NavMeshSettings&) { g.vertices[2].y = NAN; },
       "vertex 2 is not a finite point"},
      {"cell size zero", [](NavGeometry&, NavMeshSettings& s) { s.cell_size = 0.0f; }, "setting cell_size"},
      {"slope too steep", [](NavGeometry&, NavMeshSettings& s) { s.agent_max_slope = 90.0f; },
       "setting agent_max_slope"},
      {"nothing walkable", [](NavGeometry& g, NavMeshSettings&) { g.areas.assign(2, kNavNotWalkable); },
       "no walkable surface"},
      {"agent too tall for the room",
       [](NavGeometry& g, NavMeshSettings& s) {
         // A ceiling 1.5 up, facing down.
         testing::add_quad(g, {-10, 1.5f, -10}, {10, 1.5f, -10}, {10, 1.5f, 10}, {-10, 1.5f, 10});
         s.agent_height = 2.0f;
       },
       "no walkable surface"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NavGeometry geometry = flat_floor();
    NavMeshSettings settings;
    c.spoil(geometry, settings);
    std::string error;
    EXPECT_EQ(NavMesh::build(geometry, settings, &error), nullptr);
    EXPECT_NE(error.find("navigation mesh: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(NavMesh::build(geometry, settings), nullptr);  // no error string wanted
  }
}

TEST(NavMeshBuild, EmptyAreaListMeansWalkable) {
  NavGeometry geometry = flat_floor();
  geometry.areas.clear();
  auto mesh = build_or_fail(geometry);
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(mesh->sample_position({0, 0, 0}, 1.0f, 1u).has_value());
}

float triangle_area(const std::vector<glm::vec3>& t, size_t i) {
  return 0.5f * glm::length(glm::cross(t[i + 1] - t[i], t[i + 2] - t[i]));
}

TEST(NavMeshBuild, DebugTrianglesCoverTheFloorLessTheAgentRadius) {
  auto mesh = build_or_fail(flat_floor());
  ASSERT_NE(mesh, nullptr);
  std::vector<glm::vec3> triangles{{99, 99, 99}};  // replaced, not appended to
  mesh->debug_triangles(triangles);
  ASSERT_FALSE(triangles.empty());
  ASSERT_EQ(triangles.size() % 3, 0u);
  float area = 0.0f;
  for (size_t i = 0; i < triangles.size(); i += 3) area += triangle_area(triangles, i);
  for (const glm::vec3& p : triangles) {
    EXPECT_LE(std::abs(p.x), 9.8f);
    EXPECT_LE(std::abs(p.z), 9.8f);
    EXPECT_NEAR(p.y, 0.0f, 0.25f);
  }
  // The 20 x 20 floor shrunk on every side by the radius, rounded up to whole cells.
  EXPECT_GT(area, 17.6f * 17.6f);
  EXPECT_LT(area, 19.0f * 19.0f);
}

TEST(NavMeshBuild, ConcurrentBuildsGiveTheSameMesh) {
  const NavGeometry geometry = floor_with_box();
  std::vector<glm::vec3> serial;
  build_or_fail(geometry)->debug_triangles(serial);

  std::vector<std::vector<glm::vec3>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&geometry, &result] {
      if (auto mesh = NavMesh::build(geometry, NavMeshSettings{})) mesh->debug_triangles(result);
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, serial);
}

struct SampleCase {
  const char* name;
  glm::vec3 point;
  float radius;
  uint32_t mask;
  std::optional<glm::vec3> expected;  // compared within 0.35 in x and z, 0.25 in y
};

void check_samples(const NavMesh& mesh, const std::vector<SampleCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<glm::vec3> found = mesh.sample_position(c.point, c.radius, c.mask);
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    EXPECT_NEAR(found->x, c.expected->x, 0.35f);
    EXPECT_NEAR(found->y, c.expected->y, 0.25f);
    EXPECT_NEAR(found->z, c.expected->z, 0.35f);
    EXPECT_LE(glm::distance(*found, c.point), c.radius + 1e-4f);
  }
}

TEST(NavMeshSample, FindsTheNearestPointWithinTheRadius) {
  auto mesh = build_or_fail(floor_with_box());
  ASSERT_NE(mesh, nullptr);
  // The floor's walkable edge is about 9.5 from the centre; the box top ends about 1.5 from it.
  check_samples(
      *mesh,
      {
          {"just above the floor", {5, 0.5f, 5}, 1.0f, kNavAllAreas, glm::vec3(5, 0, 5)},
          {"beside the floor", {11, 0, 0}, 2.0f, kNavAllAreas, glm::vec3(9.5f, 0, 0)},
          {"too far beside", {15, 0, 0}, 2.0f, kNavAllAreas, std::nullopt},
          // Within 2 along each axis of the corner, but 2.4 away in a straight line.
          {"off the corner, inside the box query", {11.2f, 0, 11.2f}, 2.0f, kNavAllAreas, std::nullopt},
          {"high above the floor", {6, 3, 6}, 2.0f, kNavAllAreas, std::nullopt},
          {"above the box", {0, 2.8f, 0}, 1.0f, kNavAllAreas, glm::vec3(0, 2, 0)},
          {"inside the box wall, nearer the floor", {-2.3f, 0.3f, 0}, 1.0f, kNavAllAreas, glm::vec3(-2.6f, 0, 0)},
          {"mask with no area", {5, 0, 5}, 1.0f, 0u, std::nullopt},
      });
}

TEST(NavMeshSample, HonoursTheAreaMask) {
  NavGeometry geometry;
  add_floor(geometry, -10, -10, 0, 10, 0, 1);  // area 1: mask bit 0
  add_floor(geometry, 0, -10, 10, 10, 0, 2);   // area 2: mask bit 1
  auto mesh = build_or_fail(geometry);
  ASSERT_NE(mesh, nullptr);
  check_samples(*mesh, {
                           {"area 2 by its own bit", {5, 0, 0}, 1.0f, 2u, glm::vec3(5, 0, 0)},
                           {"area 2 by every area", {5, 0, 0}, 1.0f, kNavAllAreas, glm::vec3(5, 0, 0)},
                           {"area 1 only: the nearest area-1 point", {5, 0, 0}, 6.0f, 1u, glm::vec3(0, 0, 0)},
                           {"area 1 only, too far from it", {5, 0, 0}, 2.0f, 1u, std::nullopt},
                           {"area 2 only, from area 1", {-3, 0, 0}, 4.0f, 2u, glm::vec3(0, 0, 0)},
                           {"an area that is not there", {5, 0, 0}, 20.0f, 4u, std::nullopt},
                       });
}

}  // namespace
}  // namespace colony
