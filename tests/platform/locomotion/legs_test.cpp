// The legs the renderer draws: planted feet, an alternating gait and two equal bones.

#include <array>
#include <set>
#include <string>
#include <vector>

#include "locomotion_fixture.h"

namespace colony::test {
namespace {

class LegsTest : public LocomotionTest {};

TEST_F(LegsTest, SixLegsByDefaultInTwoGroupsThatAlternateAlongEachSide) {
  floor();
  spawn();
  steps(2);
  const std::vector<Leg>& legs = body->legs();
  ASSERT_EQ(legs.size(), 6u);
  int left = 0;
  for (size_t i = 0; i < legs.size(); ++i) {
    const float side = glm::dot(legs[i].root - position(), body->transform().right());
    if (side < 0.0f) ++left;
    // The legs of a row, and neighbours along a side, belong to different groups.
    if (i % 2 == 0) {
      EXPECT_NE(legs[i].group, legs[i + 1].group) << "row of leg " << i;
    }
    if (i + 2 < legs.size()) {
      EXPECT_NE(legs[i].group, legs[i + 2].group) << "side of leg " << i;
    }
  }
  EXPECT_EQ(left, 3);
}

TEST_F(LegsTest, WhileWalkingFeetStayPlantedAndTheGroupsStepInTurn) {
  floor();
  spawn();
  steps(3);
  walk_forward();
  std::vector<Vec3> feet;
  std::vector<bool> was_stepping;
  std::array<int, 2> steps_started{0, 0};
  for (int s = 0; s < 150; ++s) {
    steps(1);
    const std::vector<Leg>& legs = body->legs();
    std::set<int> stepping_groups;
    for (size_t i = 0; i < legs.size(); ++i) {
      const Leg& leg = legs[i];
      if (leg.stepping) stepping_groups.insert(leg.group);
      if (!feet.empty()) {
        // A foot moves only while it steps (or in the step that ends its stride).
        if (!leg.stepping && !was_stepping[i]) expect_near(leg.foot, feet[i], 1e-6f);
        if (leg.stepping && !was_stepping[i]) ++steps_started[static_cast<size_t>(leg.group)];
      }
      // Planted feet stand on the floor (to the rays' precision). No foot strays further
      // from its rest point than the step distance and a wait of one longest stride.
      if (!leg.stepping) {
        EXPECT_NEAR(leg.foot.y, 0.0f, 2e-3f);
      }
      EXPECT_LT(glm::length(leg.foot - leg.rest), body->step_distance + body->walk_speed * 0.12f);
    }
    EXPECT_LE(stepping_groups.size(), 1u) << "both groups in the air at step " << s;
    feet.clear();
    was_stepping.clear();
    for (const Leg& leg : legs) {
      feet.push_back(leg.foot);
      was_stepping.push_back(leg.stepping);
    }
  }
  // Three seconds at walking speed: each group has stepped many times.
  EXPECT_GT(steps_started[0], 6);
  EXPECT_GT(steps_started[1], 6);
}

TEST_F(LegsTest, EachLegIsTwoBonesOfHalfTheLegLength) {
  floor();
  spawn();
  body->leg_length = 0.6f;
  steps(3);
  walk_forward();
  for (int s = 0; s < 40; ++s) {
    steps(1);
    for (const Leg& leg : body->legs()) {
      const float bone = 0.5f * body->leg_length;
      EXPECT_NEAR(glm::length(leg.knee - leg.root), bone, 1e-4f);
      if (glm::length(leg.foot - leg.root) <= body->leg_length) {
        EXPECT_NEAR(glm::length(leg.foot - leg.knee), bone, 1e-4f);
      }
      // The knee bends up, away from the surface.
      EXPECT_GT(glm::dot(leg.knee - 0.5f * (leg.root + leg.foot), up()), 0.0f);
    }
  }
}

TEST_F(LegsTest, LegCountChangesTakeEffectAndFeetFollowTheBodyOntoAWall) {
  floor();
  box("Wall", Vec3(0.0f, 1.0f, 3.5f), Vec3(6.0f, 2.0f, 1.0f));
  spawn();
  body->leg_count = 8;
  walk_forward();
  ASSERT_TRUE(steps_until(3.0f, [&] { return angle_between(up(), Vec3(0.0f, 0.0f, -1.0f)) < 2.0f; }));
  steps(20);
  ASSERT_EQ(body->legs().size(), 8u);
  for (const Leg& leg : body->legs()) {
    if (!leg.stepping) {
      EXPECT_NEAR(leg.foot.z, 3.0f, 0.05f);
    }
  }
}

struct GaitCase {
  const char* name;
  bool run;
  bool wall;  // walks on into a tall wall and up its face
};

class GaitReachTest : public LegsTest, public ::testing::WithParamInterface<GaitCase> {};

// However fast the body goes and whatever surface it is on, every leg is drawn as its
// two bones: a foot steps before its leg would have to stretch.
TEST_P(GaitReachTest, NoLegIsEverLongerThanItsBones) {
  const GaitCase& c = GetParam();
  floor();
  if (c.wall) box("Wall", Vec3(0.0f, 15.0f, 3.5f), Vec3(10.0f, 30.0f, 1.0f));
  spawn();
  steps(3);
  walk_forward(c.run);
  const float bone = 0.5f * body->leg_length;
  bool climbed = false;
  int both_groups = 0;
  for (int s = 0; s < 200; ++s) {
    steps(1);
    climbed = climbed || angle_between(up(), Vec3(0.0f, 0.0f, -1.0f)) < 2.0f;
    bool in_air[2] = {false, false};
    for (size_t i = 0; i < body->legs().size(); ++i) {
      const Leg& leg = body->legs()[i];
      if (leg.stepping) in_air[leg.group] = true;
      EXPECT_NEAR(glm::length(leg.knee - leg.root), bone, 1e-4f) << "leg " << i << " step " << s;
      EXPECT_NEAR(glm::length(leg.foot - leg.knee), bone, 1e-4f) << "leg " << i << " step " << s;
      EXPECT_LE(glm::length(leg.foot - leg.root), body->leg_length + 1e-4f) << "leg " << i << " step " << s;
      // Never left behind the body further than a leg reaches.
      EXPECT_LT(glm::dot(leg.root - leg.foot, body->transform().forward()), body->leg_length)
          << "leg " << i << " step " << s;
    }
    if (in_air[0] && in_air[1]) ++both_groups;
  }
  EXPECT_EQ(climbed, c.wall);
  // The gait still alternates: both groups are seldom in the air together.
  EXPECT_LT(both_groups, 10);
}

INSTANTIATE_TEST_SUITE_P(Speeds, GaitReachTest,
                         ::testing::Values(GaitCase{"WalkOnTheFloor", false, false},
                                           GaitCase{"RunOnTheFloor", true, false}, GaitCase{"WalkUpAWall", false, true},
                                           GaitCase{"RunUpAWall", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace colony::test
