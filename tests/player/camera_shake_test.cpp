// The camera shake: bounds, the plane it moves in, independent samplers, and time.

#include <gtest/gtest.h>

#include <cmath>

#include "player/camera_shake.h"
#include "support/test_world.h"

namespace colony {
namespace {

// Holds a world with one shaking object centred at (10, 5, -7). The world is declared first
// because the holder's initializer already uses it.
struct ShakeWorld {
  test::TestWorld world;
  GameObject& holder = world.object("Holder");
  CameraShake* shake = nullptr;

  explicit ShakeWorld(float big = 3.0f, float small = 0.5f) {
    holder.transform().set_position({10.0f, 5.0f, -7.0f});
    // The holder is switched off while the component is added, so both radii are in place before
    // the shake wakes.
    holder.set_active(false);
    shake = &world.add<CameraShake>(holder);
    shake->bigRadius = big;
    shake->smallRadius = small;
    holder.set_active(true);
  }
};

TEST(CameraShake, StaysWithinThreeAndAHalfOnXAndYAndNeverMovesOnZ) {
  ShakeWorld w;
  float widest = 0.0f;
  for (int i = 0; i < 3000; ++i) {
    w.world.frames(1);
    const Vec3 p = w.holder.transform().position();
    // The bound is the two default radii added together: 3 + 0.5.
    ASSERT_LE(std::abs(p.x - 10.0f), 3.5f);
    ASSERT_LE(std::abs(p.y - 5.0f), 3.5f);
    ASSERT_FLOAT_EQ(p.z, -7.0f);
    widest = std::max(widest, std::abs(p.x - 10.0f));
  }
  // The bounds above would also pass for an object that stands still, so some real movement is
  // required too.
  EXPECT_GT(widest, 0.5f) << "it does tremble";
}

TEST(CameraShake, TwoShakesTrembleDifferently) {
  test::TestWorld world;
  GameObject& a = world.object("A");
  GameObject& b = world.object("B");
  world.add<CameraShake>(a);
  world.add<CameraShake>(b);
  world.frames(10);
  // Neither object is given a position, so a difference after ten frames comes from the shakes
  // themselves.
  EXPECT_FALSE(approx_equal(a.transform().position(), b.transform().position()));
}

TEST(CameraShake, NoRadiusNoMovementAndStillWhileTimeStandsStill) {
  {
    ShakeWorld w(0.0f, 0.0f);
    w.world.frames(100);
    EXPECT_EQ(w.holder.transform().position(), Vec3(10.0f, 5.0f, -7.0f));
  }
  ShakeWorld w;
  w.world.frames(30);
  const Vec3 held = w.holder.transform().position();
  w.world.set_time_scale(0.0f);
  w.world.frames(30);
  EXPECT_EQ(w.holder.transform().position(), held);
  w.world.set_time_scale(1.0f);
  w.world.frames(30);
  EXPECT_NE(w.holder.transform().position(), held);
}

// Whatever else moves the object, the shake puts it back about its centre each frame.
TEST(CameraShake, OwnsItsObjectsPosition) {
  ShakeWorld w;
  w.world.frames(5);
  w.holder.transform().set_position({100.0f, 100.0f, 100.0f});
  w.world.frames(1);
  // A corner of the allowed square lies 3.5 * sqrt(2), about 4.95, from the centre. The limit of
  // about 5.09 leaves a little slack, while the point set above is about 169 away.
  EXPECT_LE(glm::distance(w.holder.transform().position(), Vec3(10.0f, 5.0f, -7.0f)), 3.6f * std::sqrt(2.0f));
}

}  // namespace
}  // namespace colony
