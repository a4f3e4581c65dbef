// The launch angle, the turret and the launcher.

#include <gtest/gtest.h>

#include <optional>

#include "battle_world.h"
#include "combat/ballistics.h"
#include "combat/machine_gun.h"
#include "combat/player_trajectory.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"

namespace colony {
namespace {

// The expected angles follow from tan(angle) = (v² ∓ sqrt(v⁴ - g(gx² + 2yv²))) / (gx), with minus
// for the low arc and plus for the high one. On level ground this gives sin(2 * angle) = gx / v²:
// for x = 10 that is 98.1 / 225 = 0.436, so 12.9 and 77.1 degrees, which add up to 90. The flat
// reach is v² / g, about 22.9, so 23 has no angle at all.
TEST(LaunchAngle, MatchesTheClosedFormAtSpeedFifteen) {
  struct Case {
    float x, y;
    std::optional<float> low, high;
  };
  const Case cases[] = {
      {10.0f, 0.0f, 12.9f, 77.1f}, {20.0f, 0.0f, 30.3f, 59.7f}, {23.0f, 0.0f, std::nullopt, std::nullopt},
      {10.0f, 5.0f, 41.7f, 74.9f}, {5.0f, 6.0f, 57.7f, 82.5f},  // about 50 degrees up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    const Vec3 from(3.0f, 1.0f, -2.0f);
    // 0.6 and 0.8 split the horizontal distance over x and z without changing its length (0.36 +
    // 0.64 = 1), so an angle worked out from one axis alone would miss.
    const Vec3 to = from + Vec3(c.x * 0.6f, c.y, c.x * 0.8f);
    const std::optional<float> low = launch_angle(from, to, 15.0f, true);
    const std::optional<float> high = launch_angle(from, to, 15.0f, false);
    ASSERT_EQ(low.has_value(), c.low.has_value());
    if (!c.low) continue;
    EXPECT_NEAR(*low, *c.low, 0.05f);
    EXPECT_NEAR(*high, *c.high, 0.05f);
  }
}

// A base on a post with its barrel as a child, a muzzle at the barrel, a shell template.
template <class Launcher>
struct Range {
  test::BattleWorld b;
  GameObject& target = b.world().object("Target");
  GameObject& base = b.world().object("Base");
  GameObject& barrel = b.world().object("Barrel", &base);
  Launcher& launcher;

  explicit Range(Vec3 target_at) : launcher(make()) { target.transform().set_position(target_at); }

  // Runs from the constructor's initialiser list, so it may use only b, target, base and barrel,
  // which are declared before launcher and therefore already exist. Moving launcher above them
  // would break this.
  Launcher& make() {
    base.transform().set_position({0.0f, 1.0f, 0.0f});
    GameObject& model = b.scene().create_template("Shell");
    auto& body = model.add_component<Rigidbody>();
    body.mass = 0.1f;
    body.drag = 0.0f;
    auto& collider = model.add_component<SphereCollider>();
    collider.radius = 0.1f;
    collider.is_trigger = true;
    collider.refresh();
    // The barrel stays inactive while the launcher is added and its references are filled in, so
    // the launcher first becomes active with a target, parent and shell already set.
    barrel.set_active(false);
    auto& l = barrel.add_component<Launcher>();
    l.target = target;
    l.parent = base;
    l.shell = model;
    l.shell_position = barrel;
    barrel.set_active(true);
    return l;
  }
  // Counts the scene's root objects by name. The template shares that name but is not among the
  // roots, so a range that has not fired gives an empty list.
  std::vector<GameObject*> shells() {
    std::vector<GameObject*> out;
    for (const auto& root : b.scene().roots())
      if (root->name() == "Shell") out.push_back(root.get());
    return out;
  }
};

TEST(MachineGun, FiresAtMostEveryHalfSecondWhileItHasAnAngle) {
  Range<machine_gun> r({0.0f, 1.0f, 10.0f});
  r.b.world().frames(1, 0.1f);
  EXPECT_EQ(r.shells().size(), 1u);
  const double first = Time::game_time();
  r.b.world().frames(1, 0.1f);
  EXPECT_EQ(r.shells().size(), 1u) << "0.1 s later: not yet";
  while (r.shells().size() < 2 && Time::game_time() < 2.0) r.b.world().frames(1, 0.1f);
  // Frames are 0.1 s long, and the shot comes on the first frame past the half second, hence 0.6
  // and not 0.5.
  EXPECT_NEAR(Time::game_time() - first, 0.6, 0.05) << "the next frame after 0.5 s";
  // Out of reach: no angle, no shot, the barrel keeps its elevation.
  const Quat raised = r.barrel.transform().local_rotation();
  r.target.transform().set_position({0.0f, 1.0f, 23.0f});
  r.b.world().seconds(1.0f);
  EXPECT_EQ(r.shells().size(), 2u);
  EXPECT_EQ(r.barrel.transform().local_rotation(), raised);
}

TEST(MachineGun, ItsShellPassesThroughATargetAtItsHeight) {
  Range<machine_gun> r({4.0f, 1.0f, 11.0f});
  r.b.world().frames(1);
  ASSERT_EQ(r.shells().size(), 1u);
  // Held as a Ref because the shell can be destroyed in flight; the loop then stops instead of
  // reading a dead object.
  const Ref<GameObject> shell(r.shells().front());
  float nearest = 1e9f;
  for (int i = 0; i < 120 && shell; ++i) {
    // Keeps the closest approach over up to 120 frames. Positions are sampled once a frame, so the
    // shell may pass the target between two samples, and the 0.5 limit leaves room for that.
    nearest = std::min(nearest, glm::distance(shell->transform().position(), r.target.transform().position()));
    r.b.world().frames(1);
  }
  EXPECT_LT(nearest, 0.5f);
}

TEST(PlayerTrajectory, LobsOnlyWhileSwitchedOnAndBelowFortyDegreesOfElevation) {
  {
    Range<player_trajectory> r({0.0f, 1.0f, 10.0f});
    r.b.world().frames(5);
    EXPECT_TRUE(r.shells().empty()) << "switched off";
    EXPECT_EQ(r.base.transform().rotation(), kIdentityRotation) << "and not turned";
    r.launcher.Can_attack = true;
    r.b.world().frames(1);
    EXPECT_EQ(r.shells().size(), 1u);
    // Raising the barrel is a negative turn about x, which the Euler angle reports as 360 minus
    // the elevation: 77.1 degrees up reads as 282.9. 77.1 is the high arc for a target 10 away on
    // the level.
    EXPECT_NEAR(360.0f - r.barrel.transform().local_euler_angles().x, 77.1f, 0.1f);
  }
  // About 50 degrees up: the launcher raises its barrel but holds fire; the turret fires.
  {
    // Seen from the base at height 1 this is 5 ahead and 6 up, the last row of the launch angle
    // table, whose high arc is 82.5.
    Range<player_trajectory> lob({0.0f, 7.0f, 5.0f});
    lob.launcher.Can_attack = true;
    lob.b.world().frames(3);
    EXPECT_TRUE(lob.shells().empty());
    EXPECT_NEAR(360.0f - lob.barrel.transform().local_euler_angles().x, 82.5f, 0.2f);
  }
  Range<machine_gun> gun({0.0f, 7.0f, 5.0f});
  gun.b.world().frames(1);
  EXPECT_EQ(gun.shells().size(), 1u);
}

}  // namespace
}  // namespace colony
