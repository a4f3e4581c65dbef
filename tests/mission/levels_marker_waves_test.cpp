// The objective marker over the objective on the screen, or at the edge on its side,
// with the rounded distance beside it; and the reinforcement waves of levels 7 and 8.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "combat/enemy_script.h"
#include "mission_world.h"
#include "platform/camera/camera.h"
#include "platform/time/time.h"

namespace colony::test {
namespace {

// The fixture's camera stands at (120, 30, 100) looking along +z; the screen is
// 1280 x 720 and the marker 40 x 40, so its centre stays within [20, 1260] x [20, 700].
constexpr Vec3 kEye{120.0f, 30.0f, 100.0f};
constexpr float kW = 1280.0f, kH = 720.0f, kHalf = 20.0f;

struct MarkerCase {
  const char* name;
  Vec3 offset;  // of the objective from the camera
  // Expected centre; NAN where the value is the projection itself.
  float x;
  float y;
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class Marker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(Marker, SitsOverTheObjectiveOrAtTheEdgeOnItsSide) {
  const MarkerCase& c = GetParam();
  MissionWorld m;
  const Vec3 target = kEye + c.offset;
  m.objectives[0]->transform().set_position(target);
  m.start(0);
  m.world.frames(1);
  ASSERT_TRUE(m.marker_shown());
  const Vec3 at = m.marker->game_object().transform().position();
  const Vec3 projected = Camera::main()->world_to_screen(target);
  EXPECT_NEAR(at.x, std::isnan(c.x) ? projected.x : c.x, 0.5f);
  EXPECT_NEAR(at.y, std::isnan(c.y) ? projected.y : c.y, 0.5f);
  EXPECT_EQ(at.z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Marker,
                         ::testing::Values(MarkerCase{"InView", {10.0f, -5.0f, 60.0f}, NAN, NAN},
                                           MarkerCase{"AheadCentred", {0.0f, 0.0f, 60.0f}, kW / 2.0f, kH / 2.0f},
                                           // Far to the right: on the right edge, at the height it projects to.
                                           MarkerCase{"FarRight", {300.0f, -5.0f, 20.0f}, kW - kHalf, NAN},
                                           MarkerCase{"FarLeft", {-300.0f, 5.0f, 20.0f}, kHalf, NAN},
                                           MarkerCase{"HighAbove", {0.0f, 300.0f, 20.0f}, kW / 2.0f, kH - kHalf},
                                           MarkerCase{"FarBelow", {0.0f, -300.0f, 20.0f}, kW / 2.0f, kHalf},
                                           // Behind: the projection is mirrored, so the side comes from the point.
                                           MarkerCase{"BehindOnTheRight", {40.0f, 0.0f, -50.0f}, kW - kHalf, kH / 2.0f},
                                           MarkerCase{"BehindOnTheLeft", {-40.0f, 0.0f, -50.0f}, kHalf, kH / 2.0f},
                                           // Mirrored to just left of the middle (x about 578): still the right edge.
                                           MarkerCase{
                                               "BehindSlightlyRight", {5.0f, 0.0f, -50.0f}, kW - kHalf, kH / 2.0f},
                                           // Straight behind projects on the middle, which counts as the right half.
                                           MarkerCase{"StraightBehind", {0.0f, 0.0f, -50.0f}, kHalf, kH / 2.0f},
                                           // Level with the camera, beside it: in front, not behind.
                                           MarkerCase{"BesideOnTheRight", {40.0f, 0.0f, 0.0f}, kW - kHalf, kH / 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Marker, TheDistanceIsRoundedToAWholeNumber) {
  for (const float distance : {57.4f, 57.6f, 2.49f, 0.0f}) {
    MissionWorld m;
    m.objectives[0]->transform().set_position(m.start_points[0]->transform().position() + Vec3(0.0f, 0.0f, distance));
    m.start(0);
    m.world.frames(1);
    EXPECT_EQ(m.meter->text(), std::to_string(static_cast<int>(std::lround(distance)))) << distance;
  }
}

TEST(Marker, FollowsTheObjectiveOfTheCurrentLevel) {
  MissionWorld m;
  m.objectives[3]->transform().set_position(kEye + Vec3(300.0f, 0.0f, 20.0f));
  m.objectives[0]->transform().set_position(kEye + Vec3(-300.0f, 0.0f, 20.0f));
  m.start(3);
  m.world.frames(1);
  EXPECT_NEAR(m.marker->game_object().transform().position().x, kW - kHalf, 0.5f);
}

// ---- Waves ----

std::vector<GameObject*> spawned(MissionWorld& m) {
  std::vector<GameObject*> tagged;
  m.world.scene().find_all_with_tag("enemy", tagged);
  std::vector<GameObject*> out;
  for (GameObject* e : tagged)
    if (e->get_component<Enemy_Script>()) out.push_back(e);
  return out;
}

TEST(Waves, Level7SendsFiveEnemiesOneEveryTenSecondsAfterTheGuards) {
  MissionWorld m;
  m.start(7);
  m.world.frames(1);
  std::vector<GameObject*> enemies = spawned(m);
  ASSERT_EQ(enemies.size(), 1u) << "the first in the first frame";
  const Vec3 point0 = m.levels->points[0]->transform().position();
  EXPECT_LT(glm::distance(enemies[0]->transform().position(), point0), 1e-3f);
  const Enemy_Script& first = *enemies[0]->get_component<Enemy_Script>();
  EXPECT_EQ(first.attack_distance, 100.0f);
  EXPECT_EQ(first.Enemy.get(), m.guard0);
  EXPECT_TRUE(first.Enemy_insight);

  m.world.seconds(9.9f);
  EXPECT_EQ(spawned(m).size(), 1u) << "not before the cooldown ends";
  m.world.seconds(0.2f);
  EXPECT_EQ(spawned(m).size(), 2u);
  m.world.seconds(100.0f);
  EXPECT_EQ(spawned(m).size(), 5u) << "five in all, never a sixth";
  EXPECT_EQ(m.levels->Cntr_enmy, 5);
}

TEST(Waves, NewEnemiesGoAfterTheNextGuardThenTheQueen) {
  MissionWorld m;
  m.start(7);
  m.world.frames(1);
  m.world.scene().destroy(*m.guard0);
  m.world.seconds(10.1f);
  std::vector<GameObject*> enemies = spawned(m);
  ASSERT_EQ(enemies.size(), 2u);
  EXPECT_EQ(enemies[1]->get_component<Enemy_Script>()->Enemy.get(), m.guard1);
  m.guard1->set_active(false);  // inactive still counts
  m.world.seconds(10.0f);
  enemies = spawned(m);
  ASSERT_EQ(enemies.size(), 3u);
  EXPECT_EQ(enemies[2]->get_component<Enemy_Script>()->Enemy.get(), m.guard1);
  m.world.scene().destroy(*m.guard1);
  m.world.seconds(10.0f);
  enemies = spawned(m);
  ASSERT_EQ(enemies.size(), 4u);
  const Enemy_Script& last = *enemies[3]->get_component<Enemy_Script>();
  EXPECT_EQ(last.Enemy.get(), m.queen);
  EXPECT_EQ(last.attack_distance, 100.0f);
  EXPECT_TRUE(last.Enemy_insight);
}

TEST(Waves, Level8SendsTenEnemiesIn95Seconds) {
  MissionWorld m;
  m.start(8);
  m.world.seconds(95.0f);
  const std::vector<GameObject*> enemies = spawned(m);
  EXPECT_EQ(enemies.size(), 10u);
  for (GameObject* e : enemies) {
    bool at_a_point = false;
    for (const Ref<GameObject>& p : m.levels->points_last)
      at_a_point = at_a_point || glm::distance(e->transform().position(), p->transform().position()) < 1e-3f;
    EXPECT_TRUE(at_a_point) << "spawned at one of the four points";
    EXPECT_EQ(e->get_component<Enemy_Script>()->Enemy.get(), m.guard0);
  }
  m.world.seconds(10.0f);
  EXPECT_EQ(spawned(m).size(), 11u) << "and on without end";
}

// Each of the four templates and each of the four spawn points comes up in time.
TEST(Waves, Level8DrawsFromAllFourTemplatesAndPoints) {
  MissionWorld m;
  std::vector<Ref<GameObject>> models;
  for (int i = 0; i < 4; ++i) {
    GameObject& model = m.world.scene().create_template("Enemy" + std::to_string(i));
    model.set_tag("enemy");
    model.add_component<Enemy_Script>().maxhealth = static_cast<float>(i + 1);  // tells them apart
    models.emplace_back(model);
  }
  m.levels->Enmy_last = models;
  m.start(8);
  m.world.seconds(400.0f);
  std::set<int> kinds;
  std::set<int> points;
  for (GameObject* e : spawned(m)) {
    kinds.insert(static_cast<int>(e->get_component<Enemy_Script>()->maxhealth));
    for (size_t p = 0; p < m.levels->points_last.size(); ++p)
      if (glm::distance(e->transform().position(), m.levels->points_last[p]->transform().position()) < 1e-3f)
        points.insert(static_cast<int>(p));
  }
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(points, (std::set<int>{0, 1, 2, 3}));
}

// Only the first two guards are candidates: a third is never a target.
TEST(Waves, OnlyTheFirstTwoGuardsComeBeforeTheQueen) {
  MissionWorld m;
  GameObject& third = m.world.object("Guard2");
  m.levels->Queen_Guard.emplace_back(third);
  m.start(7);
  m.world.frames(1);
  m.world.scene().destroy(*m.guard0);
  m.world.scene().destroy(*m.guard1);
  m.world.seconds(10.1f);
  const std::vector<GameObject*> enemies = spawned(m);
  ASSERT_EQ(enemies.size(), 2u);
  EXPECT_EQ(enemies[1]->get_component<Enemy_Script>()->Enemy.get(), m.queen);
}

TEST(Waves, NoEnemyComesWhileTimeStandsStill) {
  for (const int level : {7, 8}) {
    MissionWorld m;
    m.start(level);
    m.world.frames(1);
    ASSERT_EQ(spawned(m).size(), 1u);
    Time::set_time_scale(0.0f);
    m.world.seconds(30.0f);
    EXPECT_EQ(spawned(m).size(), 1u) << "level " << level;
    Time::set_time_scale(1.0f);
    m.world.seconds(10.1f);
    EXPECT_EQ(spawned(m).size(), 2u) << "level " << level;
  }
}

TEST(Waves, OtherLevelsSendNone) {
  for (const int level : {0, 3, 6, 9}) {
    MissionWorld m;
    m.start(level);
    m.world.seconds(12.0f);
    EXPECT_TRUE(spawned(m).empty()) << "level " << level;
  }
}

}  // namespace
}  // namespace colony::test
