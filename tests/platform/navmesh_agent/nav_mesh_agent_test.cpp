/*
 * Drives navigation agents through small JSON scenes a frame at a time and checks their path,
 * velocity and object position. A test joins level_objects and walker into scene text, passes it
 * to load, looks the agent up by name, then advances frames until a fixed count has passed or the
 * agent is at rest. The references it holds point into the world that load created, so another
 * load needs fresh lookups. Where the moment within a frame matters, an UpdateProbe on the agent's
 * own object asks the questions from inside the update step.
 */
#include "platform/navmesh/nav_mesh_agent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "nav_scene.h"
#include "platform/navmesh/navigation_module.h"
#include "platform/physics/rigidbody.h"

namespace colony::test {
namespace {

// Allowance on top of the stopping distance, in world units: with a stopping distance of 0.5,
// ending up to 0.65 from the goal passes.
constexpr float kArrivalSlack = 0.15f;

// Runs a callback in its object's per-frame step, as game code would.
class UpdateProbe final : public Component {
 public:
  // The callbacks capture locals of the test by reference, so frames may run only while those
  // locals are alive.
  std::function<void()> on_update;
  void update() override {
    // Frames also run before a test installs its callback, and calling an empty std::function
    // throws.
    if (on_update) on_update();
  }
};

// Heading in degrees about the vertical axis, zero along +z and growing toward +x: a forward of
// (1, 0, 0) gives 90.
float yaw_of(const Transform& t) {
  const Vec3 f = t.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// Smallest angle between two headings, from 0 to 180, so that crossing the seam at 180 does not
// look like a full turn.
float yaw_difference(float a, float b) {
  // For a = -170 and b = 170 the sum is 200, and 200 - 180 gives 20 rather than 340. Adding 540
  // keeps the fmod argument positive for headings between -180 and 180.
  float d = std::fmod(a - b + 540.0f, 360.0f) - 180.0f;
  return std::fabs(d);
}

using NavMeshAgentTest = NavSceneTest;

// The goal lies straight behind the box, so the agent has to detour. Every frame checks that it
// stays outside the box, and the distances collected on the way show progress.
TEST_F(NavMeshAgentTest, WalksAroundTheBoxAndStopsWithinStoppingDistance) {
  load(level_objects() + "," + walker("Walker", {-6, 0, 0}, "\"stopping_distance\": 0.5"));
  NavMeshAgent& walker = agent("Walker");
  ASSERT_TRUE(walker.on_mesh());
  EXPECT_FALSE(walker.has_path());
  EXPECT_EQ(walker.remaining_distance(), 0.0f);

  const Vec3 goal{6, 0, 0};
  ASSERT_TRUE(walker.set_destination(goal));
  EXPECT_EQ(walker.destination(), goal);

  std::vector<float> remaining;
  bool arrived = false;
  // The frame cap turns an agent that never settles into a failed assertion below instead of an
  // endless loop.
  for (int frame = 0; frame < 600 && !arrived; ++frame) {
    world().frames(1);
    const Vec3 at = object("Walker").transform().position();
    // The box is a square centred on the origin, so the larger of |x| and |z| tells whether a
    // point is outside it; checking one axis alone would reject valid points beside the box.
    ASSERT_GE(std::max(std::fabs(at.x), std::fabs(at.z)), kBoxHalf + 0.2f) << "inside the box at frame " << frame;
    EXPECT_NEAR(at.y, 0.0f, 0.3f);
    EXPECT_TRUE(walker.has_path()) << "frame " << frame;
    remaining.push_back(walker.remaining_distance());
    // An agent that has not begun to move is also at zero velocity, so the first frame cannot
    // count as arrival.
    arrived = frame > 0 && glm::length(walker.velocity()) < 1e-4f;
  }
  ASSERT_TRUE(arrived);
  // Around the box is longer than the 12 units straight through it.
  EXPECT_GT(remaining.front(), 12.0f);
  // Samples at the start, one third and two thirds show the distance falling without demanding a
  // drop in every single frame. With 300 entries these are 0, 100 and 200.
  const size_t n = remaining.size();
  EXPECT_LT(remaining[n / 3], remaining.front());
  EXPECT_LT(remaining[2 * n / 3], remaining[n / 3]);
  EXPECT_LE(remaining.back(), 0.5f + kArrivalSlack);
  EXPECT_LE(flat_distance(object("Walker").transform().position(), goal), 0.5f + kArrivalSlack);
  EXPECT_TRUE(walker.has_path()) << "the path stays after arrival";
}

// A destination set during update is answered later in that same frame: the update that sets it
// sees no path, and the next one does.
TEST_F(NavMeshAgentTest, HasNoPathInTheFrameThatSetsTheDestinationAndOneFromTheNext) {
  load(level_objects() + "," + walker("Walker", {-6, 0, -6}));
  NavMeshAgent& walker = agent("Walker");
  auto& probe = world().add<UpdateProbe>(object("Walker"));
  world().frames(2);

  std::vector<bool> seen;
  int frame = 0;
  probe.on_update = [&] {
    // The post-increment makes only the first call set the destination; the later calls just
    // record.
    if (frame++ == 0) {
      walker.set_destination({6, 0, -6});
      EXPECT_FALSE(walker.has_path());
      EXPECT_TRUE(walker.path_pending());
      EXPECT_EQ(walker.remaining_distance(), 0.0f);
    }
    seen.push_back(walker.has_path());
  };
  world().frames(3);
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(walker.path_pending());
  // The line at z = -6 passes clear of the box, so the path starts at 12 units and the few frames
  // walked take off less than one.
  EXPECT_GT(walker.remaining_distance(), 11.0f);
}

TEST_F(NavMeshAgentTest, PathQueriesAnswerFromTheFrameAfterTheDestinationAndArrivalStays) {
  load(level_objects() + "," + walker("Walker", {-6, 0, -6}, "\"stopping_distance\": 1, \"base_offset\": 0.5"));
  NavMeshAgent& walker = agent("Walker");
  auto& probe = world().add<UpdateProbe>(object("Walker"));
  world().frames(2);

  struct Seen {
    size_t corners;
    bool reachable;
    bool arrived;
  };
  // Answers are captured inside the update because the path can already be there once frames
  // returns.
  std::vector<Seen> seen;
  int frame = 0;
  probe.on_update = [&] {
    if (frame++ == 0) {
      walker.set_destination({6, 0, 6});
      // The agent's own point on the mesh, under the raised object.
      const Vec3 own = walker.next_corner();
      EXPECT_LE(flat_distance(own, object("Walker").transform().position()), 1e-4f);
      // The object floats base_offset above the mesh, so the agent's own point is 0.5 lower than
      // the transform.
      EXPECT_NEAR(own.y, object("Walker").transform().position().y - 0.5f, 1e-3f);
    }
    seen.push_back({walker.corners().size(), walker.target_reachable(), walker.arrived()});
  };
  world().frames(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].corners, 0u);
  EXPECT_FALSE(seen[0].reachable);
  // The straight line from (-6, -6) to (6, 6) runs through the box at the origin, which forces at
  // least one corner between the two ends.
  EXPECT_GE(seen[1].corners, 3u) << "start, a corner of the box, end";
  EXPECT_TRUE(seen[1].reachable);
  EXPECT_FALSE(seen[1].arrived);
  const std::vector<Vec3> corners = walker.corners();
  // Entry 0 is the start of the path, so the corner to head for is entry 1.
  EXPECT_EQ(walker.next_corner(), corners[1]);
  EXPECT_LE(flat_distance(corners.back(), {6, 0, 6}), 0.01f);

  ASSERT_TRUE(walk(walker));
  EXPECT_TRUE(walker.arrived());
  world().frames(30);
  EXPECT_TRUE(walker.arrived()) << "until a new destination";
  // A fresh callback reads arrived() right after the call, which shows that a new destination
  // clears it at once and not at the next frame.
  probe.on_update = [&] {
    walker.set_destination({-6, 0, -6});
    EXPECT_FALSE(walker.arrived());
    probe.on_update = nullptr;
  };
  world().frames(1);
  EXPECT_FALSE(walker.arrived());
  EXPECT_TRUE(walker.target_reachable());
}

TEST_F(NavMeshAgentTest, TurnsTowardItsVelocityAtMostAngularSpeedAboutWorldUp) {
  load(level_objects() + "," + walker("Walker", {-8, 0, -8}, "\"angular_speed\": 90"));
  NavMeshAgent& walker = agent("Walker");
  Transform& t = object("Walker").transform();
  ASSERT_TRUE(walker.set_destination({8, 0, -8}));  // a quarter turn to the right

  // Largest turn allowed in one frame, in degrees; the check below adds a small margin for
  // rounding.
  const float per_frame = 90.0f * TestWorld::kFrame;
  float yaw = yaw_of(t);
  for (int frame = 0; frame < 120; ++frame) {
    world().frames(1);
    EXPECT_LE(yaw_difference(yaw_of(t), yaw), per_frame + 1e-3f) << "frame " << frame;
    // Up must stay vertical, so a turn that tilts the object fails even when its yaw is right.
    EXPECT_NEAR(glm::dot(t.up(), kWorldUp), 1.0f, 1e-4f);
    yaw = yaw_of(t);
  }
  // A dot product above 0.99 means the object faces within about 8 degrees of its direction of
  // travel.
  EXPECT_GT(glm::dot(t.forward(), kWorldRight), 0.99f);
}

// One way for an agent to be left out of the crowd. The name becomes the test's suffix, which
// GoogleTest limits to letters and digits, and objects is the whole content of the scene's object
// list.
struct NotInCrowdCase {
  const char* name;
  std::string objects;
};

class AgentNotInCrowdTest : public NavSceneTest, public ::testing::WithParamInterface<NotInCrowdCase> {};

TEST_P(AgentNotInCrowdTest, IgnoresCallsWithOneWarningAndStandsStill) {
  load(GetParam().objects);
  NavMeshAgent& walker = agent("Walker");
  const Vec3 start = object("Walker").transform().position();
  EXPECT_FALSE(walker.on_mesh());

  // Repeated calls must each be refused, yet together add only one warning to the log.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(walker.set_destination({6, 0, 6}));
  walker.set_speed(7.0f);
  walker.set_stopped(true);
  walker.warp(start);
  world().frames(30);

  // Speed and the stopped flag are kept on the component even without a place in the crowd, while
  // path and motion queries give their empty answers.
  EXPECT_EQ(walker.speed, 7.0f);
  EXPECT_TRUE(walker.is_stopped());
  EXPECT_FALSE(walker.has_path());
  EXPECT_FALSE(walker.path_pending());
  EXPECT_EQ(walker.remaining_distance(), 0.0f);
  EXPECT_EQ(walker.velocity(), Vec3(0.0f));
  EXPECT_TRUE(walker.corners().empty());
  // With no path, the next corner falls back to the object's own position.
  EXPECT_EQ(walker.next_corner(), start);
  EXPECT_FALSE(walker.arrived());
  EXPECT_FALSE(walker.target_reachable());
  EXPECT_EQ(object("Walker").transform().position(), start);
  EXPECT_EQ(world().log().count("NavMeshAgent on Walker"), 1u) << world().log().text();
}

// The floor reaches 10 units from the origin, so (40, 40) is off the mesh. The last case leaves
// out the level objects, so there is nothing to build a mesh from.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgentNotInCrowdTest,
    ::testing::Values(
        NotInCrowdCase{"Disabled", level_objects() + "," + walker("Walker", {-6, 0, 0}, "\"enabled\": false")},
        NotInCrowdCase{"ObjectInactive", level_objects() + "," + walker("Walker", {-6, 0, 0}, "", "\"active\": false")},
        NotInCrowdCase{"OffTheMesh", level_objects() + "," + walker("Walker", {40, 0, 40})},
        NotInCrowdCase{"SceneWithoutMesh", walker("Walker", {-6, 0, 0})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavMeshAgentTest, EnablingJoinsWithWhatWasSetWhileDisabledAndAllowsAnotherWarning) {
  load(level_objects() + "," + walker("Walker", {-8, 0, -6}, "\"enabled\": false, \"acceleration\": 100"));
  NavMeshAgent& walker = agent("Walker");
  // This refused call writes the first of the two warnings counted at the end.
  walker.set_destination({8, 0, -6});
  walker.set_speed(6.0f);
  walker.set_enabled(true);
  ASSERT_TRUE(walker.on_mesh());
  EXPECT_FALSE(walker.has_path()) << "a destination set while disabled is not kept";

  ASSERT_TRUE(walker.set_destination({8, 0, -6}));
  world().frames(30);
  // An acceleration of 100 reaches speed 6 after 0.06 seconds, so by now the agent should be
  // cruising at the speed set while it was disabled.
  EXPECT_NEAR(glm::length(walker.velocity()), 6.0f, 0.1f);

  walker.set_enabled(false);
  EXPECT_FALSE(walker.has_path());
  EXPECT_EQ(walker.velocity(), Vec3(0.0f));
  walker.set_destination({0, 0, 6});
  walker.set_destination({0, 0, 6});
  // One warning from before enabling and one for the pair of calls after disabling: joining the
  // crowd re-arms the warning.
  EXPECT_EQ(world().log().count("NavMeshAgent on Walker"), 2u) << world().log().text();
}

TEST_F(NavMeshAgentTest, StoppedAgentHoldsItsPlaceAndKeepsItsPath) {
  load(level_objects() + "," + walker("Walker", {-8, 0, -6}));
  NavMeshAgent& walker = agent("Walker");
  Transform& t = object("Walker").transform();
  ASSERT_TRUE(walker.set_destination({8, 0, -6}));
  world().frames(30);

  walker.set_stopped(true);
  // One frame lets the stop take effect before the held position is sampled; after that the
  // position must match exactly.
  world().frames(1);
  const Vec3 held = t.position();
  world().frames(60);
  EXPECT_TRUE(walker.is_stopped());
  EXPECT_EQ(t.position(), held);
  EXPECT_TRUE(walker.has_path());
  EXPECT_GT(walker.remaining_distance(), 5.0f);

  walker.set_stopped(false);
  ASSERT_TRUE(walk(walker));
  EXPECT_LE(flat_distance(t.position(), {8, 0, -6}), kArrivalSlack);
}

TEST_F(NavMeshAgentTest, ObjectMovedByCodeIsWarpedThereAndWalksOn) {
  load(level_objects() + "," + walker("Walker", {-8, 0, -6}));
  NavMeshAgent& walker = agent("Walker");
  Transform& t = object("Walker").transform();
  const Vec3 goal{8, 0, 6};
  ASSERT_TRUE(walker.set_destination(goal));
  world().frames(20);

  t.set_position({6, 0, 6});
  world().frames(1);
  // In the frame after the move the agent may already have walked one step, so the limit is one
  // frame of travel plus a small margin.
  EXPECT_LE(flat_distance(t.position(), {6, 0, 6}), walker.speed * TestWorld::kFrame + 0.05f)
      << "the agent put its object back where it was";
  // From (6, 6) to the goal is 2 units, while a path from the old place would be far longer, so
  // this shows the path was renewed.
  EXPECT_LT(walker.remaining_distance(), 2.5f);
  ASSERT_TRUE(walk(walker));
  EXPECT_LE(flat_distance(t.position(), goal), kArrivalSlack);
}

TEST_F(NavMeshAgentTest, WarpMovesTheObjectAtOnceAndKeepsTheDestination) {
  load(level_objects() + "," + walker("Walker", {-8, 0, -6}));
  NavMeshAgent& walker = agent("Walker");
  Transform& t = object("Walker").transform();
  const Vec3 goal{8, 0, 6};
  ASSERT_TRUE(walker.set_destination(goal));
  world().frames(10);

  walker.warp({6, 3, 6});  // above the floor: lands on it
  // No frame runs between the warp and this check, so the call itself has to move the object.
  EXPECT_LE(flat_distance(t.position(), {6, 0, 6}), 0.05f);
  EXPECT_NEAR(t.position().y, 0.0f, 0.3f);
  world().frames(1);
  EXPECT_LT(walker.remaining_distance(), 2.5f);
  ASSERT_TRUE(walk(walker));
  EXPECT_LE(flat_distance(t.position(), goal), kArrivalSlack);
}

TEST_F(NavMeshAgentTest, BaseOffsetRaisesTheObjectAboveTheMesh) {
  // The start height equals the offset, which puts the agent's mesh point on the floor at y = 0.
  load(level_objects() + "," + walker("Walker", {-8, 1.5f, -6}, "\"base_offset\": 1.5"));
  NavMeshAgent& walker = agent("Walker");
  Transform& t = object("Walker").transform();
  ASSERT_TRUE(walker.set_destination({8, 0, -6}));
  world().frames(30);
  EXPECT_NEAR(t.position().y, 1.5f, 0.3f);
  EXPECT_GT(t.position().x, -7.0f) << "the offset must not read as a move by code";
}

TEST_F(NavMeshAgentTest, ABodyOnTheObjectDoesNotHoldTheAgentBack) {
  // Enemies freeze their body's axes when they idle and later still chase by agent.
  struct Body {
    const char* name;
    const char* fields;
  };
  const Body bodies[] = {
      {"kinematic", R"("is_kinematic": true, "use_gravity": false)"},
      {"every axis frozen", R"("freeze_position_x": true, "freeze_position_y": true, "freeze_position_z": true,
                              "freeze_rotation_x": true, "freeze_rotation_y": true, "freeze_rotation_z": true)"},
  };
  for (const Body& body : bodies) {
    SCOPED_TRACE(body.name);
    std::string walker_with_body = walker("Walker", {-8, 0, -6});
    // The walker text ends in }]} and size - 2 is the index of the bracket, so the insertion lands
    // inside the components array, after the agent.
    walker_with_body.insert(
        walker_with_body.size() - 2,
        std::string(R"(, {"type": "SphereCollider", "center": [0, 0.5, 0]}, {"type": "Rigidbody", )") + body.fields +
            "}");
    load(level_objects() + "," + walker_with_body);
    // Each pass loads a new world, so these references must be looked up again inside the loop.
    NavMeshAgent& walker = agent("Walker");
    Rigidbody& rigidbody = object("Walker").require_component<Rigidbody>();
    // Applied to both bodies, so the kinematic one is frozen as well.
    rigidbody.freeze_all();
    const Vec3 goal{8, 0, -6};
    ASSERT_TRUE(walker.set_destination(goal));
    ASSERT_TRUE(walk(walker));
    EXPECT_LE(flat_distance(object("Walker").transform().position(), goal), kArrivalSlack);
    EXPECT_NEAR(object("Walker").transform().position().y, 0.0f, 0.3f);
  }
}

TEST_F(NavMeshAgentTest, StandsStillAtTimeScaleZero) {
  load(level_objects() + "," + walker("Walker", {-8, 0, -6}));
  NavMeshAgent& walker = agent("Walker");
  Transform& t = object("Walker").transform();
  ASSERT_TRUE(walker.set_destination({8, 0, 6}));
  world().frames(20);

  world().set_time_scale(0.0f);
  const Vec3 position = t.position();
  const Quat rotation = t.rotation();
  world().frames(60);
  // Exact comparison is intended: at time scale zero not even a tiny drift is allowed.
  EXPECT_EQ(t.position(), position);
  EXPECT_EQ(t.rotation(), rotation);

  world().set_time_scale(1.0f);
  world().frames(10);
  EXPECT_GT(glm::distance(t.position(), position), 0.3f);
}

TEST_F(NavMeshAgentTest, CopiesWalkOnTheirOwn) {
  load(level_objects() + "," + walker("Walker", {-8, 0, -6}, "\"speed\": 5"));
  NavMeshAgent& model = agent("Walker");
  ASSERT_TRUE(model.set_destination({8, 0, -6}));
  GameObject& copy = world().scene().instantiate(object("Walker"), {-8, 0, 6}, kIdentityRotation);
  NavMeshAgent& copied = copy.require_component<NavMeshAgent>();
  ASSERT_TRUE(copied.on_mesh());
  EXPECT_EQ(copied.speed, 5.0f);
  // The model's destination was set with no frame run since, so a copy that took over its state
  // could show a pending path here.
  EXPECT_FALSE(copied.path_pending()) << "a copy does not share the model's place in the crowd";

  ASSERT_TRUE(copied.set_destination({-8, 0, 8}));
  ASSERT_TRUE(walk(copied));
  EXPECT_LE(flat_distance(copy.transform().position(), {-8, 0, 8}), kArrivalSlack);
  // The model must have covered more than 2 units from x = -8 in the meantime, so the copy's walk
  // did not take over or halt it.
  EXPECT_GT(object("Walker").transform().position().x, -6.0f);
}

TEST_F(NavMeshAgentTest, SurvivingAgentJoinsTheNextScene) {
  load(level_objects() + "," + walker("Walker", {-8, 0, -6}) + "," + walker("Local", {-8, 0, 6}));
  NavMeshAgent& walker = agent("Walker");
  ASSERT_TRUE(walker.set_destination({8, 0, -6}));
  world().frames(5);
  world().scene().mark_survive(object("Walker"));

  // Loading the same scene again creates a second Walker beside the survivor. From here the
  // survivor is reached through its reference, since the name no longer identifies one object.
  world().engine().load_scene(0);
  // The survivor and the scene's own two, all on the new mesh.
  const auto& agents = world().engine().module<NavigationModule>()->agents();
  ASSERT_EQ(agents.size(), 3u);
  for (const NavMeshAgent* a : agents) EXPECT_TRUE(a->on_mesh()) << a->game_object().path();
  EXPECT_FALSE(walker.has_path()) << "the old scene's path went with its mesh";
  ASSERT_TRUE(walker.set_destination({8, 0, 6}));
  ASSERT_TRUE(walk(walker));
  EXPECT_LE(flat_distance(walker.transform().position(), {8, 0, 6}), kArrivalSlack);
}

}  // namespace
}  // namespace colony::test
