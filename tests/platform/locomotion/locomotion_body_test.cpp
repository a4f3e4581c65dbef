// Walking, running and turning on a floor: speeds, the animation bools, and the
// commands that must change nothing.

#include <cmath>
#include <string>

#include "locomotion_fixture.h"

namespace colony::test {
namespace {

// Pins how far and which way single commands move a LocomotionBody, mostly through tables of
// cases. Walk and run commands are hooked into the fixture's StepDriver and take effect as the
// world steps, so those tests let the body settle first and then compare positions. Turn commands
// act inside the call itself, so the turn tests read the transform straight afterwards without
// stepping. The last test builds its body from scene text instead of spawn().
struct MoveCase {
  const char* name;
  bool run;
  Vec3 direction;
  float speed_fraction;  // of the walk or run speed
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveSpeedTest : public LocomotionTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveSpeedTest, MovesAlongTheDirectionAtTheSpeedItsLengthAsksFor) {
  const MoveCase& c = GetParam();
  floor();
  spawn();
  body->walk_speed = 2.0f;
  body->run_speed = 5.0f;
  // Lets the body settle on the floor, so the measured distance holds nothing but the commanded
  // movement.
  steps(5);
  // The opposite of what the command must leave.
  animator->set_bool("walk", c.run);
  animator->set_bool("runn", !c.run);
  const Vec3 start = position();
  driver->each_step = [&] {
    if (c.run)
      body->run(c.direction);
    else
      body->walk(c.direction);
  };
  steps(50);  // one second
  const float speed = (c.run ? body->run_speed : body->walk_speed) * c.speed_fraction;
  // Direction and distance are checked together. WalkLongDiagonal has length 1.41, which counts as
  // 1, so one second at 2.0 ends near (1.41, 0, -1.41); WalkShortSideways keeps its length of 0.2
  // and ends at x = -0.4.
  expect_near(position() - start, glm::normalize(c.direction) * speed, 1e-3f);
  EXPECT_EQ(animator->get_bool("walk"), !c.run);
  EXPECT_EQ(animator->get_bool("runn"), c.run);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveSpeedTest,
                         ::testing::Values(MoveCase{"WalkHalfLength", false, {0.0f, 0.0f, 0.5f}, 0.5f},
                                           MoveCase{"WalkUnitLength", false, {0.0f, 0.0f, 1.0f}, 1.0f},
                                           MoveCase{"WalkLongerCountsAsOne", false, {0.0f, 0.0f, 1.4f}, 1.0f},
                                           MoveCase{"WalkLongDiagonal", false, {1.0f, 0.0f, -1.0f}, 1.0f},
                                           MoveCase{"WalkShortSideways", false, {-0.2f, 0.0f, 0.0f}, 0.2f},
                                           MoveCase{"RunHalfLength", true, {0.5f, 0.0f, 0.0f}, 0.5f},
                                           MoveCase{"RunLongerCountsAsOne", true, {0.0f, 0.0f, -3.0f}, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocomotionTest, AWalkCommandInTheStepThatFirstGripsTheFloorIsNotLost) {
  floor();
  // Starts a little above the standing height, so the body is not yet on the floor when the first
  // command arrives. That one step must both grip the floor and cover a full step of walking.
  spawn(Vec3(0.0f, 0.3f, 0.0f));
  driver->each_step = [&] { body->walk(Vec3(0.0f, 0.0f, 1.0f)); };
  steps(1);
  EXPECT_TRUE(body->grounded());
  EXPECT_NEAR(position().z, body->walk_speed * kStep, 1e-5f);
}

TEST_F(LocomotionTest, WalkCommandsFromFramesMoveByTheFrameTime) {
  floor();
  spawn();
  steps(5);
  const Vec3 start = position();
  // Outside a physics step the command covers its own frame's time; the next physics
  // step carries it out.
  driver->each_frame = [&] { body->walk(Vec3(1.0f, 0.0f, 0.0f)); };
  // 30 frames of 0.01 s add up to 0.3 s of walking, however many physics steps fall among them.
  // Were each command to count as a whole physics step, the body would go too far.
  world.frames(30, 0.01f);
  // Cleared first, so that the closing step only carries out what is still pending and no further
  // command is added.
  driver->each_frame = nullptr;
  steps(1);
  EXPECT_NEAR(position().x - start.x, body->walk_speed * 0.3f, 1e-3f);
}

// Below the float epsilon a direction counts as none at all.
class ZeroDirectionTest : public LocomotionTest, public ::testing::WithParamInterface<Vec3> {};

TEST_P(ZeroDirectionTest, ChangesNothingAnimationIncluded) {
  const Vec3 direction = GetParam();
  floor();
  spawn(Vec3(1.0f, 0.25f, 2.0f), angle_axis(30.0f, kWorldUp));
  steps(5);
  // Both bools start true because a real walk clears "runn" and a real run clears "walk". The
  // second half starts them false, which catches a command that sets one.
  animator->set_bool("walk", true);
  animator->set_bool("runn", true);
  const Vec3 start = position();
  const Quat rotation = body->transform().rotation();
  driver->each_step = [&] {
    body->walk(direction);
    body->run(direction);
    body->turn(direction);
  };
  steps(50);
  expect_near(position(), start, 1e-6f);
  // A quaternion and its negation are the same rotation, hence the absolute value of the dot
  // product.
  EXPECT_GT(std::abs(glm::dot(body->transform().rotation(), rotation)), 1.0f - 1e-6f);
  EXPECT_TRUE(animator->get_bool("walk"));
  EXPECT_TRUE(animator->get_bool("runn"));

  animator->set_bool("walk", false);
  animator->set_bool("runn", false);
  steps(5);
  EXPECT_FALSE(animator->get_bool("walk"));
  EXPECT_FALSE(animator->get_bool("runn"));
}

// The last vector has length 5e-8 * sqrt(3), about 8.7e-8, still under the float epsilon of about
// 1.2e-7.
INSTANTIATE_TEST_SUITE_P(Directions, ZeroDirectionTest,
                         ::testing::Values(Vec3(0.0f), Vec3(0.0f, 0.0f, 1e-8f), Vec3(5e-8f, -5e-8f, 5e-8f)));

struct TurnCase {
  const char* name;
  Vec3 goal;           // in the body's frame (x right, y up, z forward)
  float expected_yaw;  // degrees about the body's up; positive turns forward toward right
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class TurnTest : public LocomotionTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, TurnsAboutItsUpAxisByAtMostTheTurnSpeed) {
  const TurnCase& c = GetParam();
  // A body on a wall: its up axis is the wall's normal, not the world's.
  const Quat rotation = look_rotation(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f));
  spawn(Vec3(0.0f, 1.0f, 0.0f), rotation);
  body->turn_speed = 10.0f;
  const Vec3 up_before = up();
  const Vec3 forward_before = body->transform().forward();
  const Vec3 position_before = position();
  // Goals are written in the body's frame, so the rotation takes them into the world frame that
  // turn() expects.
  body->turn(rotation * c.goal);
  expect_near(up(), up_before, 1e-5f);
  expect_near(position(), position_before, 0.0f);
  EXPECT_NEAR(signed_angle(forward_before, body->transform().forward(), up_before), c.expected_yaw, 1e-3f);
}

// Right asks for 90 degrees and gets the limit of 10, while a goal 4 degrees away is reached in
// full. The goal behind lies about 179.4 degrees to the left, and its small left part decides the
// sign. Up parts are dropped first: (2, 7, 0) turns like (2, 0, 0), and (0, 3, 0) leaves nothing
// to turn toward.
INSTANTIATE_TEST_SUITE_P(Cases, TurnTest,
                         ::testing::Values(TurnCase{"Right", {1.0f, 0.0f, 0.0f}, 10.0f},
                                           TurnCase{"Left", {-1.0f, 0.0f, 0.0f}, -10.0f},
                                           TurnCase{"SlightlyRightIsReachedExactly",
                                                    {std::sin(glm::radians(4.0f)), 0.0f, std::cos(glm::radians(4.0f))},
                                                    4.0f},
                                           TurnCase{"BehindTurnsAtMostTheTurnSpeed", {-0.01f, 0.0f, -1.0f}, -10.0f},
                                           TurnCase{"UpPartIsDropped", {2.0f, 7.0f, 0.0f}, 10.0f},
                                           TurnCase{"AlongUpDoesNothing", {0.0f, 3.0f, 0.0f}, 0.0f},
                                           TurnCase{"AlreadyFacingDoesNothing", {0.0f, 0.0f, 0.3f}, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocomotionTest, RepeatedTurnsComeToRestFacingTheGoal) {
  floor();
  spawn();
  body->turn_speed = 7.0f;
  const Vec3 goal = glm::normalize(Vec3(-1.0f, 0.0f, -1.0f));  // 135 degrees to the left
  float previous = angle_between(body->transform().forward(), goal);
  // 135 degrees at 7 per call takes 20 turns, the last covering only 2 degrees. The other ten show
  // that the body rests at the goal instead of swinging past it.
  for (int i = 0; i < 30; ++i) {
    body->turn(goal);
    const float now = angle_between(body->transform().forward(), goal);
    EXPECT_LE(previous - now, 7.0f + 1e-3f);
    EXPECT_LE(now, previous + 1e-4f);
    previous = now;
  }
  EXPECT_LT(previous, 1e-2f);
  expect_near(up(), kWorldUp, 1e-5f);
}

TEST_F(LocomotionTest, WalkSpeedAndShapeComeFromSceneData) {
  floor();
  const auto objects = world.load_text(R"({"format": 1, "objects": [{
      "name": "Walker", "position": [0, 0.4, 0],
      "components": [{"type": "LocomotionBody", "walk_speed": 1.5, "run_speed": 4.0, "turn_speed": 12.0,
                      "body_height": 0.4, "leg_count": 8, "leg_length": 0.7}]}]})");
  ASSERT_EQ(objects.size(), 1u);
  // The fixture's own body pointer stays null here, so position() and up() cannot be used;
  // everything goes through walker.
  auto* walker = objects[0]->get_component<LocomotionBody>();
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(walker->walk_speed, 1.5f);
  EXPECT_EQ(walker->turn_speed, 12.0f);
  steps(3);
  EXPECT_TRUE(walker->grounded());
  EXPECT_NEAR(walker->transform().position().y, 0.4f, 1e-4f);
  EXPECT_EQ(walker->legs().size(), 8u);
}

}  // namespace
}  // namespace colony::test
