/*
 * Drives NavCrowd over small built meshes in fixed steps of a sixtieth of a second and checks what
 * callers see: paths, positions, distances and arrival. A typical test builds a mesh and a crowd,
 * adds agents, sets destinations, then calls update(), either directly or through walk(). A new
 * destination only marks the path as pending; the next update() plans it, so checks of the path
 * come after that call. Each call to build() replaces both mesh and crowd, so ids from an earlier
 * build no longer apply.
 */
#include "platform/navmesh/nav_crowd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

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

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kArrivalSlack = 0.1f;
// Thirty seconds of steps, a cap so that an agent that never halts fails the test instead of
// hanging it.
constexpr int kMaxFrames = 60 * 30;

float flat_distance(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

// One entry per frame in both lists, taken after that frame's update, so the first entry is
// already one step along.
struct Walk {
  std::vector<glm::vec3> positions;
  std::vector<float> remaining;
  // Stays false when the frames run out first, so tests assert it before they use the last
  // position.
  bool halted = false;
};

// Steps frames until the agent stands still with a path, recording the way.
Walk walk(NavCrowd& crowd, NavAgentId agent, int max_frames = kMaxFrames) {
  Walk result;
  for (int frame = 0; frame < max_frames; ++frame) {
    crowd.update(kFrame);
    result.positions.push_back(crowd.position(agent));
    result.remaining.push_back(crowd.remaining_distance(agent));
    // The first frame is skipped because an agent starts from rest. Requiring a path keeps an
    // agent that is still waiting for one from passing as halted.
    if (frame > 0 && crowd.has_path(agent) && glm::length(crowd.velocity(agent)) < 1e-4f) {
      result.halted = true;
      break;
    }
  }
  return result;
}

class NavCrowdTest : public ::testing::Test {
 protected:
  // Must return void, because ASSERT_NE returns from the function it stands in. Tests that loop
  // over cases call this once per row to start with an empty crowd.
  void build(const NavGeometry& geometry) {
    std::string error;
    mesh_ = NavMesh::build(geometry, NavMeshSettings{}, &error);
    ASSERT_NE(mesh_, nullptr) << error;
    crowd_ = std::make_unique<NavCrowd>(*mesh_, 16);
  }
  // For agents that are expected to be accepted; tests of refusal call add_agent() directly.
  // ASSERT cannot be used in a function that returns a value, hence EXPECT.
  NavAgentId add(glm::vec3 at, NavAgentParams params = {}) {
    const NavAgentId agent = crowd_->add_agent(at, params);
    EXPECT_NE(agent, kNoNavAgent);
    return agent;
  }

  // Declared before crowd_ so that it is destroyed after it, as the crowd is built on this mesh.
  std::unique_ptr<NavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;
};

TEST_F(NavCrowdTest, PathIsPendingUntilTheNextUpdateAndKeptAfterArrival) {
  build(flat_floor());
  const NavAgentId agent = add({-5, 0, 0});
  EXPECT_FALSE(crowd_->has_path(agent));
  EXPECT_FALSE(crowd_->path_pending(agent));
  EXPECT_EQ(crowd_->remaining_distance(agent), 0.0f);

  // Accepting a destination gives no path yet, and the distance reads 0 in the meantime. A caller
  // that tests the distance alone would take this for arrival.
  ASSERT_TRUE(crowd_->set_destination(agent, {5, 0, 0}));
  EXPECT_FALSE(crowd_->has_path(agent));
  EXPECT_TRUE(crowd_->path_pending(agent));
  EXPECT_EQ(crowd_->remaining_distance(agent), 0.0f);

  crowd_->update(kFrame);
  EXPECT_TRUE(crowd_->has_path(agent));
  EXPECT_FALSE(crowd_->path_pending(agent));
  EXPECT_NEAR(crowd_->remaining_distance(agent), 10.0f, 0.2f);

  // A caller that sets the same destination every frame still gets there.
  bool halted = false;
  for (int frame = 0; frame < kMaxFrames && !halted; ++frame) {
    // Each call drops the path until the next update, so this works only if planning again keeps
    // the agent's motion.
    ASSERT_TRUE(crowd_->set_destination(agent, {5, 0, 0}));
    EXPECT_FALSE(crowd_->has_path(agent));
    crowd_->update(kFrame);
    halted = glm::length(crowd_->velocity(agent)) < 1e-4f;
  }
  ASSERT_TRUE(halted);
  EXPECT_LE(flat_distance(crowd_->position(agent), {5, 0, 0}), kArrivalSlack);
  for (int frame = 0; frame < 30; ++frame) crowd_->update(kFrame);
  EXPECT_TRUE(crowd_->has_path(agent));
  // Arrival does not clear the path, but the new destination below does, at once.
  EXPECT_LE(crowd_->remaining_distance(agent), kArrivalSlack);

  ASSERT_TRUE(crowd_->set_destination(agent, {-5, 0, 0}));
  EXPECT_FALSE(crowd_->has_path(agent));
  EXPECT_TRUE(crowd_->path_pending(agent));
}

TEST_F(NavCrowdTest, WalksAroundTheBoxWithAShrinkingRemainingDistance) {
  build(floor_with_box());
  const NavAgentId agent = add({-8, 0, 0.5f});
  ASSERT_TRUE(crowd_->set_destination(agent, {8, 0, 0.5f}));
  const Walk way = walk(*crowd_, agent);
  ASSERT_TRUE(way.halted);

  for (const glm::vec3& p : way.positions) {
    const bool inside = p.x > kBoxMin.x && p.x < kBoxMax.x && p.z > kBoxMin.z && p.z < kBoxMax.z;
    ASSERT_FALSE(inside) << "at " << p.x << ", " << p.y << ", " << p.z;
    ASSERT_NEAR(p.y, 0.0f, 0.3f);
  }
  // Around the box is longer than straight through it.
  EXPECT_GT(way.remaining.front(), 16.3f);
  for (size_t i = 1; i < way.remaining.size(); ++i) {
    // The distance must not grow by more than 0.02 in a frame; a path that flips from one side of
    // the box to the other would break this.
    ASSERT_LE(way.remaining[i], way.remaining[i - 1] + 0.02f) << "frame " << i;
  }
  EXPECT_LE(flat_distance(way.positions.back(), {8, 0, 0.5f}), kArrivalSlack);
  EXPECT_TRUE(crowd_->has_path(agent));
}

// Planning happens on every frame here. At 3.5 units a second the 16 units take over four seconds,
// so the target has come to rest well before the agent can halt beside it.
TEST_F(NavCrowdTest, FollowsADestinationThatMovesEveryFrame) {
  build(floor_with_box());
  const NavAgentId agent = add({-8, 0, 0});
  bool halted = false;
  glm::vec3 target{};
  for (int frame = 0; frame < kMaxFrames && !halted; ++frame) {
    // Slides along the far side for two seconds, then rests.
    target = {8.0f, 0.0f, -3.0f + 6.0f * std::min(1.0f, frame * kFrame / 2.0f)};
    ASSERT_TRUE(crowd_->set_destination(agent, target));
    EXPECT_TRUE(crowd_->path_pending(agent));
    crowd_->update(kFrame);
    EXPECT_TRUE(crowd_->has_path(agent));
    const glm::vec3 p = crowd_->position(agent);
    ASSERT_FALSE(p.x > kBoxMin.x && p.x < kBoxMax.x && p.z > kBoxMin.z && p.z < kBoxMax.z);
    halted = frame > 0 && glm::length(crowd_->velocity(agent)) < 1e-4f;
  }
  ASSERT_TRUE(halted);
  EXPECT_LE(flat_distance(crowd_->position(agent), target), kArrivalSlack);
}

TEST_F(NavCrowdTest, GoesThroughTheGapInTheWall) {
  build(floor_with_gap_wall());
  const NavAgentId agent = add({-5, 0, 0});
  ASSERT_TRUE(crowd_->set_destination(agent, {5, 0, 0}));
  const Walk way = walk(*crowd_, agent);
  ASSERT_TRUE(way.halted);
  int crossings = 0;
  for (size_t i = 1; i < way.positions.size(); ++i) {
    const glm::vec3 a = way.positions[i - 1];
    const glm::vec3 b = way.positions[i];
    // The wall stands at x = 0, so a change of sign marks the step through it, and z at that step
    // must lie in the gap. One crossing in total rules out wavering back and forth.
    if ((a.x < 0.0f) != (b.x < 0.0f)) {
      ++crossings;
      EXPECT_GT(b.z, kGapMinZ);
      EXPECT_LT(b.z, kGapMaxZ);
    }
  }
  EXPECT_EQ(crossings, 1);
  EXPECT_LE(flat_distance(way.positions.back(), {5, 0, 0}), kArrivalSlack);
}

struct StoppingCase {
  const char* name;
  NavGeometry (*geometry)();
  glm::vec3 start;
  glm::vec3 target;
  float stopping_distance;
};

TEST_F(NavCrowdTest, HaltsAtTheStoppingDistance) {
  const StoppingCase cases[] = {
      {"open floor, exact", flat_floor, {-6, 0, -6}, {6, 0, 4}, 0.0f},
      {"open floor, 1 short", flat_floor, {-6, 0, -6}, {6, 0, 4}, 1.0f},
      {"open floor, 3 short", flat_floor, {-6, 0, -6}, {6, 0, 4}, 3.0f},
      {"round the box, 2 short", floor_with_box, {-8, 0, 0}, {8, 0, 0}, 2.0f},
      {"through the gap, 1.5 short", floor_with_gap_wall, {-5, 0, 0}, {5, 0, 0}, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.geometry());
    NavAgentParams params;
    params.stopping_distance = c.stopping_distance;
    const NavAgentId agent = add(c.start, params);
    ASSERT_TRUE(crowd_->set_destination(agent, c.target));
    const Walk way = walk(*crowd_, agent);
    ASSERT_TRUE(way.halted);
    // Measured along the path, which is straight at the end in every case.
    const float left = flat_distance(way.positions.back(), c.target);
    // For a stopping distance of 3 the agent may rest from 2.85 to 3.1 units away. For 0 the lower
    // bound is negative and only the upper one matters.
    EXPECT_LE(left, c.stopping_distance + kArrivalSlack);
    EXPECT_GE(left, c.stopping_distance - 0.15f);
    EXPECT_NEAR(crowd_->remaining_distance(agent), left, 0.05f);
  }
}

// A stop holds the agent without giving up its path, so clearing it goes on to the same
// destination with no new set_destination().
TEST_F(NavCrowdTest, StoppedAgentStaysAndResumes) {
  build(flat_floor());
  const NavAgentId agent = add({-6, 0, 0});
  ASSERT_TRUE(crowd_->set_destination(agent, {6, 0, 0}));
  for (int frame = 0; frame < 40; ++frame) crowd_->update(kFrame);
  ASSERT_GT(glm::length(crowd_->velocity(agent)), 1.0f);

  crowd_->set_stopped(agent, true);
  EXPECT_TRUE(crowd_->stopped(agent));
  // Read before any further update, so coasting after the stop would show as a drift from here.
  const glm::vec3 held = crowd_->position(agent);
  const float remaining = crowd_->remaining_distance(agent);
  for (int frame = 0; frame < 60; ++frame) {
    crowd_->update(kFrame);
    ASSERT_LT(glm::distance(crowd_->position(agent), held), 1e-4f) << "frame " << frame;
    ASSERT_EQ(glm::length(crowd_->velocity(agent)), 0.0f);
  }
  EXPECT_TRUE(crowd_->has_path(agent));
  EXPECT_NEAR(crowd_->remaining_distance(agent), remaining, 1e-3f);

  crowd_->set_stopped(agent, false);
  const Walk way = walk(*crowd_, agent);
  ASSERT_TRUE(way.halted);
  EXPECT_LE(flat_distance(way.positions.back(), {6, 0, 0}), kArrivalSlack);
}

TEST_F(NavCrowdTest, DestinationOffTheMeshGoesToTheNearestMeshPoint) {
  build(flat_floor());
  const NavAgentId agent = add({0, 0, 0});
  ASSERT_TRUE(crowd_->set_destination(agent, {16, 0, 0}));
  const Walk way = walk(*crowd_, agent);
  ASSERT_TRUE(way.halted);
  // The mesh ends near x = 9.5, so the accepted target at 16 lies about 6.5 units off it.
  EXPECT_NEAR(way.positions.back().x, 9.5f, 0.35f);
  EXPECT_NEAR(way.positions.back().z, 0.0f, kArrivalSlack);
}

TEST_F(NavCrowdTest, UnreachableDestinationEndsAtTheNearestReachablePoint) {
  build(floor_with_box());
  const NavAgentId agent = add({-8, 0, -1});
  ASSERT_TRUE(crowd_->set_destination(agent, {0, 2, 0}));  // on top of the box
  const Walk way = walk(*crowd_, agent);
  ASSERT_TRUE(way.halted);
  const glm::vec3 end = way.positions.back();
  EXPECT_NEAR(end.y, 0.0f, 0.3f);
  // The larger of |x| and |z| measures how far out from the middle of the box the agent stands,
  // whichever side it stops at.
  EXPECT_NEAR(std::max(std::abs(end.x), std::abs(end.z)), 2.6f, 0.35f);  // beside the box
  EXPECT_TRUE(crowd_->has_path(agent));
  // Distance is counted to the end of the path, not to the destination, so it falls to about zero
  // here; arrived() and target_reachable() tell the two apart.
  EXPECT_LE(crowd_->remaining_distance(agent), kArrivalSlack);
}

TEST_F(NavCrowdTest, DestinationNowhereNearTheMeshIsRefused) {
  build(flat_floor());
  const NavAgentId agent = add({0, 0, 0});
  ASSERT_TRUE(crowd_->set_destination(agent, {5, 0, 0}));
  crowd_->update(kFrame);
  // A refused destination leaves the current path alone, unlike an accepted one, which drops it.
  EXPECT_FALSE(crowd_->set_destination(agent, {5000, 0, 0}));
  EXPECT_FALSE(crowd_->set_destination(agent, {NAN, 0, 0}));
  EXPECT_TRUE(crowd_->has_path(agent));  // still on its way to the old destination
  EXPECT_FALSE(crowd_->set_destination(kNoNavAgent, {5, 0, 0}));
}

TEST_F(NavCrowdTest, AgentKeepsToItsAreas) {
  NavGeometry geometry;
  add_floor(geometry, -10, -10, 0, 10, 0, 1);
  add_floor(geometry, 0, -10, 10, 10, 0, 2);
  build(geometry);
  NavAgentParams ground_only;
  // A mask of 1 admits area 1 but not area 2; 3 would admit both.
  ground_only.area_mask = 1;
  const NavAgentId agent = add({-6, 0, 0}, ground_only);
  EXPECT_EQ(crowd_->add_agent({6, 0, 0}, ground_only), kNoNavAgent);  // 6 units from area 1

  ASSERT_TRUE(crowd_->set_destination(agent, {6, 0, 0}));
  const Walk way = walk(*crowd_, agent);
  ASSERT_TRUE(way.halted);
  for (const glm::vec3& p : way.positions) ASSERT_LT(p.x, 0.2f);
  EXPECT_NEAR(way.positions.back().x, 0.0f, 0.35f);
}

TEST_F(NavCrowdTest, AddingNeedsTheMeshNearbyAndSaneParameters) {
  build(flat_floor());
  EXPECT_EQ(crowd_->add_agent({30, 0, 0}, {}), kNoNavAgent);
  EXPECT_EQ(crowd_->add_agent({0, 8, 0}, {}), kNoNavAgent);
  NavAgentParams bad;
  bad.radius = 0.0f;
  EXPECT_EQ(crowd_->add_agent({0, 0, 0}, bad), kNoNavAgent);
  // Reset, so that the negative speed is the only thing wrong.
  bad = {};
  bad.speed = -1.0f;
  EXPECT_EQ(crowd_->add_agent({0, 0, 0}, bad), kNoNavAgent);

  // A point a little above the floor (an object's pivot) lands on it.
  const NavAgentId agent = add({1, 1, 1});
  EXPECT_NEAR(crowd_->position(agent).y, 0.0f, 0.25f);
  EXPECT_EQ(crowd_->agent_count(), 1);
}

TEST_F(NavCrowdTest, RemovedAgentIsGoneAndOthersCarryOn) {
  build(flat_floor());
  const NavAgentId first = add({-6, 0, -3});
  const NavAgentId second = add({-6, 0, 3});
  ASSERT_TRUE(crowd_->set_destination(first, {6, 0, -3}));
  ASSERT_TRUE(crowd_->set_destination(second, {6, 0, 3}));
  crowd_->update(kFrame);
  crowd_->remove_agent(first);
  crowd_->remove_agent(first);  // twice is harmless
  EXPECT_FALSE(crowd_->has_path(first));
  EXPECT_EQ(crowd_->remaining_distance(first), 0.0f);
  EXPECT_FALSE(crowd_->set_destination(first, {0, 0, 0}));

  // The new agent must get a fresh id, or a caller still holding the removed one would steer it by
  // mistake.
  const NavAgentId third = add({0, 0, -6});
  EXPECT_NE(third, first);
  const Walk way = walk(*crowd_, second);
  ASSERT_TRUE(way.halted);
  EXPECT_LE(flat_distance(way.positions.back(), {6, 0, 3}), kArrivalSlack);
  EXPECT_EQ(crowd_->agent_count(), 2);
}

// Both walk the same line in opposite directions, so they would meet head-on without avoidance.
// The loop runs a fixed ten seconds, as walk() would end when one agent alone halts.
TEST_F(NavCrowdTest, AgentsSwappingPlacesPassEachOther) {
  build(flat_floor());
  const NavAgentId a = add({-6, 0, 0});
  const NavAgentId b = add({6, 0, 0});
  ASSERT_TRUE(crowd_->set_destination(a, {6, 0, 0}));
  ASSERT_TRUE(crowd_->set_destination(b, {-6, 0, 0}));
  float closest = 100.0f;
  for (int frame = 0; frame < 60 * 10; ++frame) {
    crowd_->update(kFrame);
    closest = std::min(closest, flat_distance(crowd_->position(a), crowd_->position(b)));
  }
  EXPECT_GT(closest, 0.8f);  // two radii of 0.5, with a little give
  EXPECT_LE(flat_distance(crowd_->position(a), {6, 0, 0}), kArrivalSlack);
  EXPECT_LE(flat_distance(crowd_->position(b), {-6, 0, 0}), kArrivalSlack);
}

// A warp keeps the destination but throws the path away, and the next update plans from the new
// place. From {6, 0, -6} to {5, 0, 0} is 1 along x and 6 along z, about 6.08.
TEST_F(NavCrowdTest, WarpMovesTheAgentAndPlansAgain) {
  build(floor_with_gap_wall());
  const NavAgentId agent = add({-5, 0, 0});
  ASSERT_TRUE(crowd_->set_destination(agent, {5, 0, 0}));
  for (int frame = 0; frame < 20; ++frame) crowd_->update(kFrame);

  crowd_->warp(agent, {6, 0.5f, -6});  // past the wall
  EXPECT_LT(flat_distance(crowd_->position(agent), {6, 0, -6}), 0.01f);
  EXPECT_TRUE(crowd_->path_pending(agent));
  crowd_->update(kFrame);
  EXPECT_NEAR(crowd_->remaining_distance(agent), std::sqrt(1.0f + 36.0f), 0.3f);  // no detour through the gap

  crowd_->warp(agent, {40, 0, 0});  // nowhere: stays put
  const Walk way = walk(*crowd_, agent);
  ASSERT_TRUE(way.halted);
  EXPECT_LE(flat_distance(way.positions.back(), {5, 0, 0}), kArrivalSlack);
}

// Going from 3.5 to 7 at 100 units per second squared takes 0.035 seconds, about two frames, so
// ten are enough. The target is still far enough away for the agent not to be braking.
TEST_F(NavCrowdTest, NewParametersTakeEffect) {
  build(flat_floor());
  const NavAgentId agent = add({-6, 0, 0});
  ASSERT_TRUE(crowd_->set_destination(agent, {6, 0, 0}));
  for (int frame = 0; frame < 60; ++frame) crowd_->update(kFrame);
  EXPECT_NEAR(glm::length(crowd_->velocity(agent)), 3.5f, 0.1f);
  NavAgentParams fast;
  fast.speed = 7.0f;
  fast.acceleration = 100.0f;
  crowd_->set_params(agent, fast);
  for (int frame = 0; frame < 10; ++frame) crowd_->update(kFrame);
  EXPECT_NEAR(glm::length(crowd_->velocity(agent)), 7.0f, 0.2f);
  NavAgentParams bad = fast;
  bad.height = -1.0f;
  crowd_->set_params(agent, bad);  // refused: keeps going at 7
  crowd_->update(kFrame);
  EXPECT_NEAR(glm::length(crowd_->velocity(agent)), 7.0f, 0.2f);
}

// Seen from above, height ignored. A positive margin shrinks the box, so points that just graze
// its edge count as outside.
bool inside_box(glm::vec3 p, float margin = 0.0f) {
  return p.x > kBoxMin.x + margin && p.x < kBoxMax.x - margin && p.z > kBoxMin.z + margin && p.z < kBoxMax.z - margin;
}

float path_length(const std::vector<glm::vec3>& corners) {
  float length = 0.0f;
  for (size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
  return length;
}

// Without a planned path corners() is empty and next_corner() falls back to the agent's own
// position, so a caller can steer toward it at any time. Once planned, the list runs from the
// position to the path's end, and next_corner() is its second entry.
TEST_F(NavCrowdTest, CornersLeadRoundTheBoxAndAddUpToTheRemainingDistance) {
  build(floor_with_box());
  const NavAgentId agent = add({-8, 0, 0.5f});
  EXPECT_TRUE(crowd_->corners(agent).empty());
  EXPECT_EQ(crowd_->next_corner(agent), crowd_->position(agent));

  ASSERT_TRUE(crowd_->set_destination(agent, {8, 0, 0.5f}));
  EXPECT_TRUE(crowd_->corners(agent).empty()) << "no path before the update";
  EXPECT_EQ(crowd_->next_corner(agent), crowd_->position(agent));
  EXPECT_FALSE(crowd_->target_reachable(agent));

  // 200 frames at 3.5 units a second cover less than 12 of the 16 units, so the agent is still on
  // its way in each pass.
  for (int frame = 0; frame < 200; ++frame) {
    crowd_->update(kFrame);
    const std::vector<glm::vec3> corners = crowd_->corners(agent);
    ASSERT_GE(corners.size(), 2u) << "frame " << frame;
    EXPECT_EQ(corners.front(), crowd_->position(agent));
    EXPECT_LE(flat_distance(corners.back(), {8, 0, 0.5f}), 0.01f);
    EXPECT_EQ(crowd_->next_corner(agent), corners[1]);
    EXPECT_NEAR(path_length(corners), crowd_->remaining_distance(agent), 0.01f) << "frame " << frame;
    // Every leg passes the box: its middle is outside it too.
    for (size_t i = 1; i < corners.size(); ++i) {
      ASSERT_FALSE(inside_box(corners[i], 0.1f));
      ASSERT_FALSE(inside_box(0.5f * (corners[i - 1] + corners[i]), 0.1f));
    }
    if (frame == 0) {
      EXPECT_GE(corners.size(), 4u) << "two corners to pass the box";
    }
  }
}

// reachable says whether the path ends at the destination itself and not merely at the closest
// point to it, and so whether the agent may count as arrived.
struct ArrivalCase {
  const char* name;
  NavGeometry (*geometry)();
  glm::vec3 start;
  glm::vec3 target;
  float stopping_distance;
  uint32_t area_mask;
  bool reachable;
};

NavGeometry two_areas() {
  NavGeometry geometry;
  add_floor(geometry, -10, -10, 0, 10, 0, 1);
  add_floor(geometry, 0, -10, 10, 10, 0, 2);
  return geometry;
}

// Halting is not arriving: arrived() needs a path that reaches the destination as well as an agent
// within its stopping distance. The box row with stopping distance 4 shows it, since the agent
// rests within that range of the path's end and still has not arrived. A target at 11 counts as
// reached though it lies a little off the mesh; one at 16 does not.
TEST_F(NavCrowdTest, ArrivesOnlyWhereThePathReachesTheDestination) {
  const ArrivalCase cases[] = {
      {"open floor", flat_floor, {-6, 0, -6}, {6, 0, 4}, 0.0f, kNavAllAreas, true},
      {"open floor, 2 short", flat_floor, {-6, 0, -6}, {6, 0, 4}, 2.0f, kNavAllAreas, true},
      {"through the gap", floor_with_gap_wall, {-5, 0, 0}, {5, 0, 0}, 0.5f, kNavAllAreas, true},
      {"a little past the edge", flat_floor, {0, 0, 0}, {11, 0, 0}, 0.0f, kNavAllAreas, true},
      {"far past the edge", flat_floor, {0, 0, 0}, {16, 0, 0}, 0.0f, kNavAllAreas, false},
      {"on top of the box", floor_with_box, {-8, 0, -1}, {0, 2, 0}, 0.0f, kNavAllAreas, false},
      {"on top of the box, stopping distance wider than the gap",
       floor_with_box,
       {-8, 0, -1},
       {0, 2, 0},
       4.0f,
       kNavAllAreas,
       false},
      {"in an area the agent may not enter", two_areas, {-6, 0, 0}, {6, 0, 0}, 0.0f, 1u, false},
      {"in an area the agent may enter", two_areas, {-6, 0, 0}, {6, 0, 0}, 0.0f, 3u, true},
  };
  for (const ArrivalCase& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.geometry());
    NavAgentParams params;
    params.stopping_distance = c.stopping_distance;
    params.area_mask = c.area_mask;
    const NavAgentId agent = add(c.start, params);
    ASSERT_TRUE(crowd_->set_destination(agent, c.target));
    crowd_->update(kFrame);
    EXPECT_EQ(crowd_->target_reachable(agent), c.reachable) << "once planned";
    EXPECT_FALSE(crowd_->arrived(agent)) << "just set off";
    const Walk way = walk(*crowd_, agent);
    ASSERT_TRUE(way.halted);
    EXPECT_EQ(crowd_->arrived(agent), c.reachable);
    EXPECT_EQ(crowd_->target_reachable(agent), c.reachable) << "after halting";
    EXPECT_TRUE(crowd_->has_path(agent));
    // Standing still does not change the answers.
    for (int frame = 0; frame < 30; ++frame) crowd_->update(kFrame);
    EXPECT_EQ(crowd_->arrived(agent), c.reachable);
    const std::vector<glm::vec3> corners = crowd_->corners(agent);
    // Even at rest the list holds two points, the agent's position and the path's end, which may
    // almost coincide.
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_EQ(corners.front(), crowd_->position(agent));
    EXPECT_NEAR(path_length(corners), crowd_->remaining_distance(agent), 0.01f);
    EXPECT_LE(crowd_->remaining_distance(agent), std::max(c.stopping_distance, 0.0f) + kArrivalSlack);

    // A new destination is not arrived at until the agent gets there.
    ASSERT_TRUE(crowd_->set_destination(agent, c.start));
    // The start is reachable in each row, because the agent came from there; the answers are still
    // false until the update has planned the way back.
    EXPECT_FALSE(crowd_->arrived(agent));
    EXPECT_FALSE(crowd_->target_reachable(agent));
    EXPECT_TRUE(crowd_->corners(agent).empty());
    crowd_->update(kFrame);
    EXPECT_FALSE(crowd_->arrived(agent));
    EXPECT_TRUE(crowd_->target_reachable(agent));
  }
}

// Arrival is judged by distance, not by the agent standing still: a stop far away is not arrival,
// while one 2 units from the goal with a stopping distance of 3 is.
TEST_F(NavCrowdTest, StoppedAgentAtItsGoalCountsAsArrived) {
  build(flat_floor());
  NavAgentParams params;
  params.stopping_distance = 3.0f;
  const NavAgentId agent = add({-6, 0, 0}, params);
  ASSERT_TRUE(crowd_->set_destination(agent, {6, 0, 0}));
  for (int frame = 0; frame < 30; ++frame) crowd_->update(kFrame);
  crowd_->set_stopped(agent, true);
  crowd_->update(kFrame);
  EXPECT_FALSE(crowd_->arrived(agent)) << "stopped far from the goal";
  EXPECT_TRUE(crowd_->target_reachable(agent));

  crowd_->warp(agent, {4, 0, 0});  // 2 from the goal, within the stopping distance
  crowd_->update(kFrame);
  EXPECT_TRUE(crowd_->arrived(agent));
}

// A strip 120 long, 10 wide: room to stand at any distance from a focus at its west end.
NavGeometry long_strip() {
  NavGeometry geometry;
  add_floor(geometry, -10, -5, 110, 5);
  return geometry;
}

struct AvoidanceCase {
  const char* name;
  float distance;      // from the focus at the origin
  bool coarse_before;  // where the agent was last step
  bool coarse_after;
};

// Entering and leaving coarse avoidance use different distances, so an agent near the limit does
// not flip each frame. At one unit past kNavFullAvoidance it keeps whichever state it had; at
// three units past it turns coarse, and one unit inside it turns full.
TEST_F(NavCrowdTest, AgentsFarFromTheFocusAvoidCoarsely) {
  const float full = kNavFullAvoidance;
  const AvoidanceCase cases[] = {
      {"near", 10.0f, false, false},
      {"just inside", full - 1.0f, false, false},
      {"just outside, was near: stays full a little farther", full + 1.0f, false, false},
      {"well outside", full + 3.0f, false, true},
      {"far", 80.0f, false, true},
      {"just outside, was far", full + 1.0f, true, true},
      {"just inside, was far", full - 1.0f, true, false},
  };
  for (const AvoidanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    build(long_strip());
    // 100 or 0 units from the focus puts the agent firmly in the state the row starts from; the
    // warp then moves it in one step.
    const NavAgentId agent = add({c.coarse_before ? 100.0f : 0.0f, 0, 0});
    crowd_->set_focus({{0, 0, 0}});
    crowd_->update(kFrame);
    ASSERT_EQ(crowd_->coarse_count(), c.coarse_before ? 1 : 0);
    crowd_->warp(agent, {c.distance, 0, 0});
    crowd_->update(kFrame);
    EXPECT_EQ(crowd_->coarse_count(), c.coarse_after ? 1 : 0);
  }
}

TEST_F(NavCrowdTest, AnyFocusPointMakesANeighbourhoodAndNoFocusMeansFull) {
  build(long_strip());
  // From a focus at 0, the agents at 50, 70 and 100 are coarse. A second focus at 100 makes that
  // agent full again and leaves two, as 70 is still 30 away from it.
  for (float x : {0.0f, 20.0f, 50.0f, 70.0f, 100.0f}) add({x, 0, 0});
  crowd_->update(kFrame);
  EXPECT_EQ(crowd_->coarse_count(), 0) << "no focus";
  crowd_->set_focus({{0, 0, 0}});
  crowd_->update(kFrame);
  EXPECT_EQ(crowd_->coarse_count(), 3);
  crowd_->set_focus({{0, 0, 0}, {100, 0, 0}});  // the camera here, the player there
  crowd_->update(kFrame);
  EXPECT_EQ(crowd_->coarse_count(), 2);
  crowd_->set_focus({});
  crowd_->update(kFrame);
  EXPECT_EQ(crowd_->coarse_count(), 0);
}

TEST_F(NavCrowdTest, FarAgentsStillPassEachOtherAndArrive) {
  build(long_strip());
  const NavAgentId a = add({80, 0, 0});
  const NavAgentId b = add({100, 0, 0});
  crowd_->set_focus({{-5, 0, 0}});
  ASSERT_TRUE(crowd_->set_destination(a, {100, 0, 0}));
  ASSERT_TRUE(crowd_->set_destination(b, {80, 0, 0}));
  float closest = 100.0f;
  for (int frame = 0; frame < 60 * 15; ++frame) {
    crowd_->update(kFrame);
    // Without this the test could pass on full avoidance and show nothing about the coarse kind.
    ASSERT_EQ(crowd_->coarse_count(), 2);
    closest = std::min(closest, flat_distance(crowd_->position(a), crowd_->position(b)));
  }
  EXPECT_GT(closest, 0.8f);
  EXPECT_TRUE(crowd_->arrived(a));
  EXPECT_TRUE(crowd_->arrived(b));
}

}  // namespace
}  // namespace colony
