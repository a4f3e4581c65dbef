/*
 * Checks NavMesh without the cache: which input build refuses and how it says so, the debug
 * triangles, nearest-point sampling, path search, and use from several threads. Most tests run a
 * table of cases on small floors, with meshes from build_or_fail. Positions are compared with
 * tolerances, because the mesh is made from cells and stops short of the floor's edge by about the
 * agent radius. The path test takes its expected end points from sample_position, so when sampling
 * breaks, path cases can fail with it.
 */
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
using testing::floor_with_gap_wall;
using testing::kBoxMax;
using testing::kBoxMin;
using testing::kGapMaxZ;
using testing::kGapMinZ;

// Uses EXPECT because ASSERT cannot return from a function with a result. A failed build is
// recorded but still returns null, so callers assert on the pointer before using it.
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
  // Each case spoils a fresh flat_floor, which has 4 vertices and 2 triangles; the numbers in the
  // messages follow from that. Index 4 belongs to triangle 4 / 3 = 1, vertex 9 is not below 4, and
  // one more area makes 3 for 2 triangles.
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
         // With 1.5 of headroom and an agent 2.0 high the floor is ruled out, and the ceiling adds
         // no surface since it faces down.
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
  // Mask 1 admits area 1 alone, so this also shows which area triangles get when the list is
  // empty.
  EXPECT_TRUE(mesh->sample_position({0, 0, 0}, 1.0f, 1u).has_value());
}

// Half the length of the cross product, so the winding does not matter. i is the index of the
// triangle's first corner, not the triangle's number.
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
    // Looser than the area check below: it only requires that no corner comes within 0.2 of the
    // floor's edge at 10.
    EXPECT_LE(std::abs(p.x), 9.8f);
    EXPECT_LE(std::abs(p.z), 9.8f);
    EXPECT_NEAR(p.y, 0.0f, 0.25f);
  }
  // The 20 x 20 floor shrunk on every side by the radius, rounded up to whole cells.
  EXPECT_GT(area, 17.6f * 17.6f);
  // The limits allow between 0.5 and 1.2 lost on each side: 20 - 2 * 1.2 = 17.6 and 20 - 2 * 0.5 =
  // 19. That is an area between about 310 and 361, against 400 for the whole floor.
  EXPECT_LT(area, 19.0f * 19.0f);
}

TEST(NavMeshBuild, ConcurrentBuildsGiveTheSameMesh) {
  const NavGeometry geometry = floor_with_box();
  std::vector<glm::vec3> serial;
  build_or_fail(geometry)->debug_triangles(serial);

  // Sized before the threads start and never resized, so each thread can write to its own element
  // without a lock.
  std::vector<std::vector<glm::vec3>> results(4);
  std::vector<std::thread> threads;
  threads.reserve(results.size());
  for (auto& result : results) {
    threads.emplace_back([&geometry, &result] {
      // A failed build leaves the result empty, which shows up as a mismatch with serial after the
      // join.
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

// An ASSERT here leaves only this helper, so a wrong hit or miss skips the remaining cases of the
// table.
void check_samples(const NavMesh& mesh, const std::vector<SampleCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<glm::vec3> found = mesh.sample_position(c.point, c.radius, c.mask);
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    EXPECT_NEAR(found->x, c.expected->x, 0.35f);
    EXPECT_NEAR(found->y, c.expected->y, 0.25f);
    EXPECT_NEAR(found->z, c.expected->z, 0.35f);
    // The radius is a straight-line distance. The small extra allows for rounding when the point
    // found lies right at the limit.
    EXPECT_LE(glm::distance(*found, c.point), c.radius + 1e-4f);
  }
}

TEST(NavMeshSample, FindsTheNearestPointWithinTheRadius) {
  // The numbers follow from the walkable edges. From x = 11 the edge at 9.5 is 1.5 away, within 2;
  // from 15 it is 5.5 away. At height 2.8 the box top is 0.8 below and in reach of 1. From (-2.3,
  // 0.3) the floor at -2.6 is about 0.42 away, while the top is 1.7 higher.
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
  // Area n answers to bit n - 1. From x = 5 the nearest area 1 point is on the border at x = 0,
  // five away: radius 6 reaches it and radius 2 does not. Mask 4 stands for area 3, which no
  // triangle has.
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

// Takes no arguments, so that PathCase can point to it like the other floors.
NavGeometry two_areas() {
  NavGeometry geometry;
  add_floor(geometry, -10, -10, 0, 10, 0, 1);
  add_floor(geometry, 0, -10, 10, 10, 0, 2);
  return geometry;
}

// Works in x and z only; height is ignored. The 0.1 margin lets a leg run along the box's side
// without counting as a crossing.
bool crosses_box(glm::vec3 a, glm::vec3 b) {
  // Sampled along the leg: a leg through the box has points well inside it.
  for (int i = 0; i <= 20; ++i) {
    // Takes 21 points, both ends included, so a leg 16 long is sampled every 0.8. A leg that
    // merely clips an edge can fall between two samples.
    const glm::vec3 p = a + (b - a) * (static_cast<float>(i) / 20.0f);
    if (p.x > kBoxMin.x + 0.1f && p.x < kBoxMax.x - 0.1f && p.z > kBoxMin.z + 0.1f && p.z < kBoxMax.z - 0.1f)
      return true;
  }
  return false;
}

// Gives 0 for a single corner, the result expected when start and end are the same point.
float length_of(const std::vector<glm::vec3>& corners) {
  float length = 0.0f;
  for (size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
  return length;
}

struct PathCase {
  const char* name;
  // A plain function pointer, not std::function, because the test compares it with floor_with_box
  // and floor_with_gap_wall to choose extra checks.
  NavGeometry (*geometry)();
  glm::vec3 from;
  glm::vec3 to;
  uint32_t mask;
  bool found;
  size_t min_corners;  // start and end included
  float min_length;
};

TEST(NavMeshPath, GivesTheCornersOfTheShortestPathOrNothing) {
  // The minimum lengths sit just under the geometry. From (-6, -6) to (6, 4) is sqrt(144 + 100),
  // about 15.62, so 15.6. Round the box must be longer than the straight 16, with two bends
  // between start and end, hence 4 corners. Through the gap must beat the straight 10 by at least
  // 2.
  const PathCase cases[] = {
      {"straight over the floor", flat_floor, {-6, 0, -6}, {6, 0, 4}, kNavAllAreas, true, 2, 15.6f},
      {"round the box", floor_with_box, {-8, 0, 0.5f}, {8, 0, 0.5f}, kNavAllAreas, true, 4, 16.3f},
      {"through the gap in the wall", floor_with_gap_wall, {-5, 0, 0}, {5, 0, 0}, kNavAllAreas, true, 3, 12.0f},
      {"ends a little off the mesh", flat_floor, {0, 1, 0}, {11, 0, 0}, kNavAllAreas, true, 2, 9.0f},
      {"onto the box: no way up", floor_with_box, {-8, 0, 0}, {0, 2, 0}, kNavAllAreas, false, 0, 0},
      {"end too far off the mesh", flat_floor, {0, 0, 0}, {16, 0, 0}, kNavAllAreas, false, 0, 0},
      {"start too far off the mesh", flat_floor, {0, 6, 0}, {5, 0, 0}, kNavAllAreas, false, 0, 0},
      {"into an area the mask leaves out", two_areas, {-6, 0, 0}, {6, 0, 0}, 1u, false, 0, 0},
      {"across both areas", two_areas, {-6, 0, 0}, {6, 0, 0}, 3u, true, 2, 11.9f},
      {"within the other area", two_areas, {2, 0, 0}, {6, 0, 3}, 2u, true, 2, 4.9f},
      {"a mask with no area", flat_floor, {-6, 0, 0}, {6, 0, 0}, 0u, false, 0, 0},
      {"a point that is not a number", flat_floor, {NAN, 0, 0}, {6, 0, 0}, kNavAllAreas, false, 0, 0},
      {"the same point twice", flat_floor, {3, 0, 3}, {3, 0, 3}, kNavAllAreas, true, 1, 0.0f},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = build_or_fail(c.geometry());
    ASSERT_NE(mesh, nullptr);
    const auto corners = mesh->find_path(c.from, c.to, c.mask);
    ASSERT_EQ(corners.has_value(), c.found);
    if (!corners) continue;
    ASSERT_GE(corners->size(), c.min_corners);
    // The ends are the mesh points nearest the two points asked for.
    const auto start = mesh->sample_position(c.from, kNavPathEndReach, c.mask);
    const auto end = mesh->sample_position(c.to, kNavPathEndReach, c.mask);
    ASSERT_TRUE(start && end);
    EXPECT_LT(glm::distance(corners->front(), *start), 1e-3f);
    EXPECT_LT(glm::distance(corners->back(), *end), 1e-3f);
    EXPECT_GE(length_of(*corners), c.min_length);
    // Shortest: no more than a little over the straight line where nothing is in the way.
    if (c.min_corners == 2) {
      // Two corners at least marks the cases with nothing in the way, where a detour would show as
      // extra length. The same-point case asks for one corner and is left out.
      EXPECT_LT(length_of(*corners), glm::distance(*start, *end) + 0.01f);
    }
    for (size_t i = 1; i < corners->size(); ++i) {
      // Only this floor has the box; elsewhere the same stretch of x and z is open ground that
      // paths may cross.
      if (c.geometry == floor_with_box) {
        EXPECT_FALSE(crosses_box((*corners)[i - 1], (*corners)[i]));
      }
      // All routes that are found stay on the ground, so a corner near the box top at 2 would be
      // wrong.
      EXPECT_NEAR((*corners)[i].y, 0.0f, 0.3f);
    }
    if (c.geometry == floor_with_gap_wall) {
      // Some corner sits in the gap, where the path crosses the wall.
      bool in_gap = false;
      // One corner is enough. The ends, at x = -5 and 5, fail the 1.5 limit, so a match must be a
      // bend at the wall.
      for (const glm::vec3& p : *corners) in_gap = in_gap || (p.z > kGapMinZ && p.z < kGapMaxZ && std::abs(p.x) < 1.5f);
      EXPECT_TRUE(in_gap);
    }
  }
}

TEST(NavMeshPath, ConcurrentSearchesAgree) {
  // All the threads share this one mesh, unlike the concurrent build test, where each makes its
  // own. Searches must therefore not disturb one another.
  auto mesh = build_or_fail(floor_with_gap_wall());
  ASSERT_NE(mesh, nullptr);
  const auto serial = mesh->find_path({-5, 0, -5}, {5, 0, -5}, kNavAllAreas);
  ASSERT_TRUE(serial.has_value());
  std::vector<std::optional<std::vector<glm::vec3>>> results(4);
  std::vector<std::thread> threads;
  threads.reserve(results.size());
  for (auto& result : results) {
    threads.emplace_back([&mesh, &result] {
      // Repeats so that the threads are likely to overlap. Each round overwrites the same slot, so
      // what gets compared at the end is the fiftieth result.
      for (int i = 0; i < 50; ++i) result = mesh->find_path({-5, 0, -5}, {5, 0, -5}, kNavAllAreas);
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, serial);
}

}  // namespace
}  // namespace colony
