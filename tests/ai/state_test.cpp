/*
 * Checks when the character's states see, attack, change and move, both with a state stepped by
 * hand and with the AI component running it. The plain tests put a Cast into a world without a
 * walkable mesh and call the state directly. The StateOnFloor tests load a floor first, and
 * frame() then steps the state before the world, so the agent really walks. Idle leaves for a
 * patrol by a random draw, so tests that meet it accept a range, rule out one state, or loop until
 * the draw comes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/attack.h"
#include "ai/idle.h"
#include "ai/patrol.h"
#include "ai/persue.h"
#include "platform/debug/trace.h"
#include "platform/navmesh_agent/nav_scene.h"
#include "platform/physics/collider.h"

namespace colony::test {
namespace {

// A character and the player, for driving states by hand.
struct Cast {
  // Borrowed pointers: the objects belong to the world, so a Cast must not be used after it.
  GameObject* npc;
  NavMeshAgent* agent;
  Animator* anim;
  GameObject* player;

  // Gives every state the same four references and returns it as the base type; reaching Patrol's
  // checkpoint_index() therefore takes a cast.
  template <class S>
  std::unique_ptr<State> make() const {
    return std::make_unique<S>(Ref<GameObject>(npc), Ref<NavMeshAgent>(agent), Ref<Animator>(anim),
                               Ref<GameObject>(player));
  }
};

// Runs Process the way AI does and keeps the state that is to run next.
void step(std::unique_ptr<State>& state) {
  // Process returns the state itself to stay, or another one to change. The assignment destroys
  // the old state, so a reference to it must not be kept across a step.
  if (state->Process() != state.get()) state = state->take_next();
}

Cast cast_in(TestWorld& world) {
  GameObject& npc = world.object("Npc");
  auto& agent = world.add<NavMeshAgent>(npc);
  auto& anim = world.add<Animator>(npc);
  GameObject& player = world.object("Player");
  return {&npc, &agent, &anim, &player};
}

// The AI reads its fields when it is created, so they are set while its object is inactive.
AI& add_ai(TestWorld& world, GameObject& npc, GameObject& player, GameObject* enemy) {
  npc.set_active(false);
  AI& ai = world.add<AI>(npc);
  ai.player = Ref<GameObject>(player);
  // A null enemy makes an empty reference, which is the case of a character without one.
  ai.Enemy = Ref<GameObject>(enemy);
  npc.set_active(true);
  return ai;
}

// Measured from +z towards +x on the ground: 0 degrees gives (0, 0, distance), 90 gives (distance,
// 0, 0), and negative angles fall on the -x side.
Vec3 at_angle(float degrees, float distance) {
  const float r = glm::radians(degrees);
  return Vec3(std::sin(r), 0.0f, std::cos(r)) * distance;
}

// Sight and attack are expected separately because neither implies the other: a player 3 behind is
// attackable but unseen, one 14.9 ahead the reverse.
struct SightCase {
  const char* what;
  Vec3 player;
  bool seen;
  bool attackable;
};

TEST(State, SightConeAndAttackRange) {
  TestWorld world;
  Cast c = cast_in(world);
  auto state = c.make<Idle>();
  // The float nearest 50 degrees can land a hair either side; these are the cases
  // exactly on and just inside the edge as the angle test computes them.
  float edge = 50.0f;
  while (angle_between(at_angle(edge, 10.0f), Vec3(0, 0, 1)) < 50.0f) edge = std::nextafter(edge, 90.0f);
  // The search may only have nudged the angle by a rounding step; a larger move would no longer
  // test the 50 degree edge.
  ASSERT_LT(edge, 50.0001f);
  const Vec3 on_edge = at_angle(edge, 10.0f);
  // The limits of 15, 50 degrees and 4 are all exclusive. Positions are also offsets, since the
  // character stands at the origin facing +z: (0, 9, 12) is the root of 81 + 144, exactly 15 away.
  const SightCase cases[] = {
      {"straight ahead at exactly 15", {0, 0, 15}, false, false},
      {"straight ahead at 14.9", {0, 0, 14.9f}, true, false},
      {"15 units counts height too", {0, 9, 12}, false, false},
      {"10 away at 50 degrees", on_edge, false, false},
      {"10 away at 49 degrees", at_angle(49.0f, 10.0f), true, false},
      {"10 away at -49 degrees", at_angle(-49.0f, 10.0f), true, false},
      {"3 behind", {0, 0, -3}, false, true},
      {"just inside 4", {0, 0, 3.99f}, true, true},
      {"exactly 4", {0, 0, 4}, true, false},
      {"4 to the side", {4, 0, 0}, false, false},
  };
  for (const SightCase& s : cases) {
    // One state serves all rows, because both tests read the player's position anew and Process is
    // never run to change the state.
    c.player->transform().set_position(s.player);
    EXPECT_EQ(state->CanseePlayer(), s.seen) << s.what;
    EXPECT_EQ(state->CanattackPlayer(), s.attackable) << s.what;
  }
}

TEST(State, EnemyIsSeenOnlyWhenThereIsOne) {
  TestWorld world;
  Cast c = cast_in(world);
  // Far behind the character, so the player can cause neither a pursuit nor an attack and only the
  // enemy is left to be seen.
  c.player->transform().set_position(Vec3(0, 0, -50));
  GameObject& enemy = world.object("Enemy");
  enemy.transform().set_position(Vec3(0, 0, 5));
  AI& ai = add_ai(world, *c.npc, *c.player, nullptr);
  world.frames(3);
  // Compared with PURSUE and not with IDLE, as three frames may already have drawn a patrol.
  EXPECT_NE(ai.state()->name, State::PURSUE) << "no enemy set: only the player counts";
  auto fresh = c.make<Idle>();
  EXPECT_FALSE(fresh->CanseeEnemy());

  // Removed so that only the AI created with the enemy set drives the character.
  world.scene().destroy(*c.npc->get_component<AI>());
  world.frames(1);
  AI& watching = add_ai(world, *c.npc, *c.player, &enemy);
  world.frames(1);
  EXPECT_EQ(watching.state()->name, State::PURSUE) << "AI's enemy reaches its states";
}

TEST(Idle, PatrolsOnAboutOneFrameInTen) {
  TestWorld world;
  Cast c = cast_in(world);
  c.player->transform().set_position(Vec3(0, 0, -50));
  int left = 0;
  // 2000 expected, give or take 42: nine in a hundred (1800) or in ninety-nine (1818) is out.
  constexpr int kTries = 20000;
  // A new Idle for each try, so every try is a first step and the tries are independent draws.
  for (int i = 0; i < kTries; ++i) {
    auto state = c.make<Idle>();
    step(state);
    if (state->name == State::PATROL) ++left;
  }
  // Counts from 1891 to 2109 pass, about 2.6 standard deviations either way, which still leaves
  // 1818 outside.
  EXPECT_GT(left, kTries / 10 - 110);
  EXPECT_LT(left, kTries / 10 + 110);
}

TEST(Idle, SeesThePlayerAndPursues) {
  TestWorld world;
  Cast c = cast_in(world);
  c.player->transform().set_position(Vec3(0, 0, 5));
  // Repeated because of the patrol draw: if the draw came before the sight test, one round would
  // pass nine times in ten, but fifty in a row only about once in two hundred.
  for (int i = 0; i < 50; ++i) {
    auto state = c.make<Idle>();
    step(state);
    ASSERT_EQ(state->name, State::PURSUE);
  }
}

TEST(Persue, NoPathYetMeansNoTransitionEvenWhenClose) {
  TestWorld world;  // no walkable mesh: the agent never gets a path
  Cast c = cast_in(world);
  // Two units ahead is both seen and attackable, so only the missing path can hold the state back.
  c.player->transform().set_position(Vec3(0, 0, 2));
  auto state = c.make<Persue>();
  for (int i = 0; i < 20; ++i) {
    step(state);
    world.frames(1);
    ASSERT_EQ(state->name, State::PURSUE) << "frame " << i;
  }
  c.player->transform().set_position(Vec3(0, 0, -40));
  step(state);
  EXPECT_EQ(state->name, State::PURSUE) << "out of sight, but still no path";
}

// On the walkable floor: the character in a corner, checkpoints around it.
class StateOnFloor : public NavSceneTest {
 protected:
  // Joins the level as JSON text by hand, so names must need no escaping and npc_extra must
  // already be valid JSON. The cast is filled only after loading, and one frame runs before the
  // test begins.
  void load_with(const std::vector<std::pair<std::string, Vec3>>& checkpoints, Vec3 npc_at = Vec3(-6, 0, -6),
                 Vec3 player_at = Vec3(6, 0, 8), const std::string& npc_extra = "") {
    std::string objects = level_objects();
    objects += ",";
    objects += walker("Npc", npc_at, "\"speed\": 3.5", npc_extra);
    objects += R"(, {"name": "Player", "position": )" + vec(player_at) + "}";
    for (const auto& [name, at] : checkpoints) {
      objects += R"(, {"name": ")";
      objects += name;
      objects += R"(", "tag": "Checkpoint", "position": )" + vec(at) + "}";
    }
    load(objects);
    GameObject& npc = object("Npc");
    Animator* anim = npc.get_component<Animator>();
    // The loaded walker may bring its own Animator; one is added only when it does not.
    if (!anim) anim = &world().add<Animator>(npc);
    cast = {&npc, &agent("Npc"), anim, &object("Player")};
    world().frames(1);
  }
  static std::string vec(Vec3 v) {
    nlohmann::json j = {v.x, v.y, v.z};
    return j.dump();
  }
  // One frame as the engine would run it: the state's step, then the rest of the frame.
  void frame(std::unique_ptr<State>& state) {
    step(state);
    world().frames(1);
  }
  Vec3 npc_at() const { return cast.npc->transform().position(); }

  // Holds null pointers until load_with() has run, so npc_at() and make() come after it.
  Cast cast{};
};

struct NearestCase {
  const char* name;
  std::vector<float> distances;  // along +x from the character, by list index
  int first;                     // the first destination's index
};

class PatrolNearest : public StateOnFloor, public ::testing::WithParamInterface<NearestCase> {};

TEST_P(PatrolNearest, StartsAtTheNearestCheckpointEarlierOfEqualOnes) {
  const NearestCase& c = GetParam();
  std::vector<std::pair<std::string, Vec3>> checkpoints;
  for (size_t i = 0; i < c.distances.size(); ++i) {
    // Sorted by name, so C0, C1, ... keep their list indices; alternate sides of the character.
    const float side = i % 2 == 0 ? 1.0f : -1.0f;
    std::string name = "C";  // appended: GCC 12 warns falsely on string + chains at -O3
    name += std::to_string(i);
    // The offset (0.6 d, 0.8 d) has length d, since 0.36 + 0.64 is 1: a distance of 5 lands 3 to
    // the side and 4 ahead. Alternating sides keeps checkpoints at equal distances apart.
    checkpoints.push_back({name, Vec3(-6 + side * c.distances[i] * 0.6f, 0, -6 + c.distances[i] * 0.8f)});
  }
  load_with(checkpoints);
  auto state = cast.make<Patrol>();
  // Read before the first step, so the speed must come from the constructor and not from Enter.
  EXPECT_EQ(cast.agent->speed, 2.0f) << "set when built";
  step(state);  // Enter, then the first Update advances to the nearest
  // Stops the test here if the state has changed, because the cast below is valid only for a
  // Patrol.
  ASSERT_EQ(state->name, State::PATROL);
  EXPECT_EQ(static_cast<Patrol&>(*state).checkpoint_index(), c.first);
  EXPECT_TRUE(approx_equal(cast.agent->destination(), checkpoints[c.first].second));
}

INSTANTIATE_TEST_SUITE_P(State, PatrolNearest,
                         ::testing::Values(NearestCase{"EightThreeThree", {8, 3, 3}, 1},
                                           NearestCase{"FirstIsNearest", {3, 8}, 0},
                                           NearestCase{"EqualGoToTheFirst", {5, 5}, 0},
                                           NearestCase{"LastIsNearest", {9, 7, 4}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateOnFloor, PatrolWrapsFromTheLastCheckpointToTheFirst) {
  // C1 is 3 away and C0 is 12 away, so the patrol begins at the last index and its next move has
  // to wrap.
  load_with({{"C0", {6, 0, -6}}, {"C1", {-6, 0, -3}}});
  auto state = cast.make<Patrol>();
  const Vec3 places[] = {{6, 0, -6}, {-6, 0, -3}};
  std::vector<int> visited;
  // The cap of 720 frames ends the loop for a patrol that gets stuck; the list is then too short
  // and the last check fails.
  for (int i = 0; i < 60 * 12 && visited.size() < 3; ++i) {
    frame(state);
    const int index = static_cast<Patrol&>(*state).checkpoint_index();
    if (!visited.empty() && visited.back() != index) {
      // It moves on once less than 1 unit of its path is left.
      EXPECT_LT(flat_distance(npc_at(), places[visited.back()]), 1.1f);
      // The lower bound shows that it turns away before it has reached the checkpoint itself.
      EXPECT_GT(flat_distance(npc_at(), places[visited.back()]), 0.5f);
    }
    // Only changes are recorded, so the list is the order of destinations and not one entry per
    // frame.
    if (visited.empty() || visited.back() != index) visited.push_back(index);
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 0, 1}));
}

TEST_F(StateOnFloor, PatrolWithOneCheckpointAlwaysGoesThere) {
  load_with({{"Only", {-6, 0, -2}}});
  auto state = cast.make<Patrol>();
  for (int i = 0; i < 60 * 5; ++i) {
    frame(state);
    // With a single entry, the checkpoint after index 0 is index 0 again, in every frame.
    ASSERT_EQ(static_cast<Patrol&>(*state).checkpoint_index(), 0);
  }
  EXPECT_LT(flat_distance(npc_at(), Vec3(-6, 0, -2)), 1.2f);
}

TEST_F(StateOnFloor, PatrolWithoutCheckpointsKeepsWatching) {
  load_with({});
  auto state = cast.make<Patrol>();
  // The default player stands about 18.4 away, beyond the 15 of sight, so nothing ends the patrol
  // until the player is moved below.
  for (int i = 0; i < 10; ++i) frame(state);
  EXPECT_EQ(static_cast<Patrol&>(*state).checkpoint_index(), -1);
  EXPECT_FALSE(cast.agent->has_path());
  cast.player->transform().set_position(npc_at() + Vec3(0, 0, 5));
  frame(state);
  EXPECT_EQ(state->name, State::PURSUE);
}

TEST_F(StateOnFloor, PursuitAttacksThePlayerBehindAndIdlesStandingWhenItGoes) {
  load_with({{"C0", {6, 0, -6}}});
  cast.player->transform().set_position(npc_at() + Vec3(0, 0, -3));  // behind: the attack test has no angle
  auto state = cast.make<Persue>();
  EXPECT_EQ(cast.agent->speed, 5.0f);
  frame(state);
  EXPECT_EQ(state->name, State::PURSUE) << "no path in the first frame";
  frame(state);
  ASSERT_EQ(state->name, State::ATTACK);
  frame(state);  // Attack's Enter stops the agent
  EXPECT_TRUE(cast.agent->is_stopped());

  // Back out of both ranges, which makes Attack give way to Idle.
  cast.player->transform().set_position(Vec3(6, 0, 8));
  frame(state);
  ASSERT_EQ(state->name, State::IDLE);
  const Vec3 stood = npc_at();
  // Idle until it draws a patrol; it stands where the attack stopped it.
  while (state->name == State::IDLE) {
    EXPECT_TRUE(cast.agent->is_stopped());
    EXPECT_LT(flat_distance(npc_at(), stood), 1e-3f);
    // Steps the state without frame(), so a new Patrol is checked before the world can move the
    // agent.
    step(state);
    if (state->name == State::PATROL) {
      EXPECT_FALSE(cast.agent->is_stopped()) << "the patrol's constructor sets it walking";
      EXPECT_EQ(cast.agent->speed, 2.0f);
    }
    world().frames(1);
  }
}

TEST_F(StateOnFloor, AttackTurnsAboutTheVerticalTowardsThePlayer) {
  load_with({});
  // The distance is the root of 4 + 2.25, which is 2.5: inside the attack range of 4, so the state
  // keeps attacking while it turns.
  cast.player->transform().set_position(npc_at() + Vec3(2, 1.5f, 0));  // to the right and above
  auto state = cast.make<Attack>();
  for (int i = 0; i < 240; ++i) frame(state);
  const Vec3 forward = cast.npc->transform().forward();
  // A turn straight at the raised player would tilt the forward vector upwards; a turn about the
  // vertical keeps its y at 0.
  EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
  // Above 0.99 means within about 8 degrees of +x, where the player is.
  EXPECT_GT(forward.x, 0.99f);
}

TEST_F(StateOnFloor, TriggerOfTheNewStateComesOneFrameAfterTheOldOnesReset) {
  // Five units is seen but not yet attackable, so the character has to run closer and passes
  // through Idle, Persue and Attack in turn.
  load_with({}, Vec3(-6, 0, -6), Vec3(-6, 0, -1));  // the player 5 ahead
  struct Seen {
    std::string trigger, change;
    uint64_t frame;
  };
  std::vector<Seen> seen;
  // The listener is set before the AI exists, so the first trigger is caught too.
  Trace::set_listener([&](const std::string& line) {
    const auto j = nlohmann::json::parse(line);
    if (j["event"] == "trigger") seen.push_back({j["trigger"], j["state"], j["frame"].get<uint64_t>()});
  });
  cast.npc->set_active(false);
  auto& ai = world().add<AI>(*cast.npc);
  ai.player = Ref<GameObject>(cast.player);
  cast.npc->set_active(true);
  // Waits for the fifth trigger as well as for the ATTACK state, because that trigger is set a
  // frame after the old one is reset.
  for (int i = 0; i < 240 && (ai.state()->name != State::ATTACK || seen.size() < 5); ++i) world().frames(1);
  // Cleared before the assertions: a failed ASSERT returns from the test, and the listener refers
  // to the local list.
  Trace::set_listener(nullptr);

  ASSERT_EQ(seen.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> order{
      {"isIdle", "set"}, {"isIdle", "reset"}, {"isRunning", "set"}, {"isRunning", "reset"}, {"isShooting", "set"}};
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(seen[i].trigger, order[i].first) << i;
    EXPECT_EQ(seen[i].change, order[i].second) << i;
  }
  EXPECT_EQ(seen[1].frame, seen[0].frame) << "Idle sees the player in its first frame";
  EXPECT_EQ(seen[2].frame, seen[1].frame + 1);
  EXPECT_EQ(seen[4].frame, seen[3].frame + 1);
  EXPECT_FALSE(cast.anim->get_trigger("isRunning")) << "reset on the way out";
}

TEST_F(StateOnFloor, RaySweepTurnsEachSensorFortyDegreesAFrameAndKeepsTheHit) {
  load_with({});
  GameObject& sensor = world().object("Sensor", cast.npc);
  GameObject& far_box = world().object("Far");
  // Placed in the direction the sensor reaches after its second turn, so the second frame points
  // straight at it.
  far_box.transform().set_position(npc_at() + Vec3(0, 0.5f, 0) + at_angle(80.0f, 31.0f));
  world().add<BoxCollider>(far_box).size = Vec3(2.0f);
  GameObject& clan = world().object("Clan");
  clan.set_tag("Clan_member");
  clan.transform().set_position(npc_at() + at_angle(40.0f, 10.0f));
  world().add<BoxCollider>(clan).size = Vec3(1.0f, 4.0f, 1.0f);
  cast.npc->set_active(false);
  auto& ai = world().add<AI>(*cast.npc);
  ai.player = Ref<GameObject>(cast.player);
  ai.Ray_rotater = {Ref<GameObject>(sensor)};
  cast.npc->set_active(true);
  world().frames(1);
  // The clan box stands at 40 degrees, where the sensor points only after its first turn, so the
  // hit below shows that the ray is cast after turning.
  EXPECT_NEAR(sensor.transform().local_euler_angles().y, 40.0f, 1e-3f);
  // Must hold before the record is read, as the lines below dereference it.
  ASSERT_TRUE(ai.last_hit().has_value());
  EXPECT_EQ(ai.last_hit()->object.get(), &clan);
  world().frames(1);
  EXPECT_NEAR(sensor.transform().local_euler_angles().y, 80.0f, 1e-3f);
  EXPECT_EQ(ai.last_hit()->object.get(), &clan) << "31 units is beyond the sweep: the last hit stays";
}

}  // namespace
}  // namespace colony::test
