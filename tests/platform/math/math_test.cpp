/*
 * Checks the rotation, interpolation, angle, vector and rounding helpers against results worked
 * out by hand. Rotations are judged by where they send the forward, up and right axes, compared
 * with near(), or as whole quaternions with same_rotation(). The tests share only constants and
 * small helpers, so they can run in any order. Together they pin the convention of x right, y up
 * and z forward, with angles in degrees.
 */
#include "platform/math/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace colony {
namespace {

const Vec3 kX{1, 0, 0};
const Vec3 kY{0, 1, 0};
const Vec3 kZ{0, 0, 1};
const float kRoot = std::sqrt(0.5f);

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  // The tolerance bounds the length of the difference, not each component. A NaN makes the
  // comparison false, so it fails the check instead of slipping through.
  if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Same rotation: q and -q are one rotation.
::testing::AssertionResult same_rotation(Quat actual, Quat expected) {
  // For unit quaternions the dot product is the cosine of half the angle between them, and abs()
  // folds q and -q together. The limit 0.99999 lets through a difference of about half a degree.
  if (std::abs(glm::dot(actual, expected)) > 1.0f - 1e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "forward " << forward_of(actual).x << "," << forward_of(actual).y << ","
                                       << forward_of(actual).z << " instead of " << forward_of(expected).x << ","
                                       << forward_of(expected).y << "," << forward_of(expected).z;
}

Quat yaw(float degrees) { return angle_axis(degrees, kY); }

TEST(Rotation, PositiveTurnAboutUpTurnsForwardTowardRight) {
  EXPECT_TRUE(near(forward_of(yaw(90)), kX));
  EXPECT_TRUE(near(right_of(yaw(90)), -kZ));
  EXPECT_TRUE(near(forward_of(yaw(-90)), -kX));
}

struct LookCase {
  const char* name;
  Vec3 forward;
  Vec3 up;
  Vec3 expected_forward;
  Vec3 expected_up;
  Vec3 expected_right;
};

// The inputs need not be unit length or perpendicular: forward is kept and up only picks the side.
// For forward {1, 1, 0}, up cross forward points along -z, which is right, and forward cross right
// gives the tilted up {-0.707, 0.707, 0}.
TEST(LookRotation, GivesTheAxesWorkedOutByHand) {
  const LookCase cases[] = {
      {"straight ahead", kZ, kY, kZ, kY, kX},
      {"to the right", kX, kY, kX, kY, -kZ},
      {"behind", -kZ, kY, -kZ, kY, -kX},
      {"unnormalised forward and up", {0, 0, 5}, {0, 3, 0}, kZ, kY, kX},
      {"up and to the right: up tilts back", {1, 1, 0}, kY, {kRoot, kRoot, 0}, {-kRoot, kRoot, 0}, -kZ},
      {"up leans, forward wins", kZ, {0, 1, 1}, kZ, kY, kX},
      {"zero forward", {0, 0, 0}, kY, kZ, kY, kX},
      {"below the epsilon", {0, 0, 5e-6f}, kY, kZ, kY, kX},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Quat q = look_rotation(c.forward, c.up);
    EXPECT_TRUE(near(forward_of(q), c.expected_forward));
    EXPECT_TRUE(near(up_of(q), c.expected_up));
    EXPECT_TRUE(near(right_of(q), c.expected_right));
  }
}

// With forward along up, their cross product is zero and no up direction is the natural one. Only
// what must hold for any choice is checked: forward kept, up perpendicular to it and of unit
// length, no NaN.
TEST(LookRotation, AlongUpKeepsAnOrthonormalFrame) {
  for (Vec3 forward : {kY, -kY}) {
    const Quat q = look_rotation(forward, kY);
    EXPECT_TRUE(near(forward_of(q), forward));
    EXPECT_NEAR(glm::dot(up_of(q), forward), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(up_of(q)), 1.0f, 1e-5f);
    EXPECT_FALSE(std::isnan(q.w));
  }
}

// The ends are 0 and 90 degrees of yaw, so a fraction of 0.25 gives 22.5, while -1 and 3 clamp to
// the ends.
TEST(Slerp, ClampsItsFractionAndTakesTheShortWay) {
  const struct {
    float t;
    float expected_yaw;
  } cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.25f, 22.5f}, {0.5f, 45}, {1.0f, 90}, {3.0f, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE("t = " + std::to_string(c.t));
    EXPECT_TRUE(same_rotation(slerp_clamped(kIdentityRotation, yaw(90), c.t), yaw(c.expected_yaw)));
  }
  // -q is the same rotation as q; the halfway point is still 45 degrees, not 135.
  EXPECT_TRUE(same_rotation(slerp_clamped(kIdentityRotation, -yaw(90), 0.5f), yaw(45)));
  // 270 degrees one way is 90 the other.
  EXPECT_TRUE(same_rotation(slerp_clamped(kIdentityRotation, yaw(270), 0.5f), yaw(-45)));
}

TEST(Lerp, ClampsItsFraction) {
  EXPECT_FLOAT_EQ(lerp_clamped(2.0f, 4.0f, -0.5f), 2.0f);
  EXPECT_FLOAT_EQ(lerp_clamped(2.0f, 4.0f, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(lerp_clamped(2.0f, 4.0f, 7.0f), 4.0f);
  EXPECT_TRUE(near(lerp_clamped(Vec3(0), Vec3(2, 4, 6), 1.5f), Vec3(2, 4, 6)));
  EXPECT_TRUE(near(lerp_clamped(Vec3(0), Vec3(2, 4, 6), 0.5f), Vec3(1, 2, 3)));
}

// Pitch is in x, yaw in y and roll in z. Forward and up together fix the whole rotation, so right
// needs no column.
struct EulerCase {
  Vec3 degrees;
  Vec3 forward;
  Vec3 up;
};

// Each row tells the orders apart: applying the angles in any other order moves
// at least one axis somewhere else.
TEST(Euler, AppliesRollThenPitchThenYaw) {
  // For {90, 90, 0}, pitch takes forward from z to -y, where yaw about y leaves it, and takes up
  // from y to z, which yaw turns to x. Yaw first would leave forward at x.
  const EulerCase cases[] = {
      {{0, 90, 0}, kX, kY},
      {{90, 0, 0}, -kY, kZ},    // positive pitch looks down
      {{0, 0, 90}, kZ, -kX},    // positive roll lifts the right side
      {{90, 90, 0}, -kY, kX},   // pitch before yaw
      {{0, 90, 90}, kX, kZ},    // roll before yaw: right points up
      {{90, 0, 90}, -kY, -kX},  // roll before pitch
      {{30, 0, 0}, {0, -0.5f, 0.8660254f}, {0, 0.8660254f, 0.5f}},
  };
  for (const EulerCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z);
    const Quat q = euler_to_rotation(c.degrees);
    EXPECT_TRUE(near(forward_of(q), c.forward));
    EXPECT_TRUE(near(up_of(q), c.up));
  }
  EXPECT_TRUE(near(right_of(euler_to_rotation({0, 90, 90})), kY));
  EXPECT_TRUE(near(right_of(euler_to_rotation({90, 0, 90})), kZ));
}

// Distance around the circle, from 0 to 180: 359.99 and 0 are 0.01 apart. Without it a zero angle
// read back as 359.99 would count as wrong.
float circular_difference(float a, float b) {
  const float d = std::fmod(std::abs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

TEST(Euler, ReadsBackEachAngleInZeroTo360) {
  const struct {
    Vec3 written;
    Vec3 read;
  } cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{-30, -45, -10}, {330, 315, 350}},
      {{0, 370, 0}, {0, 10, 0}},
      {{0, 360, 0}, {0, 0, 0}},
      {{0, -720, 0}, {0, 0, 0}},
      {{100, 0, 0}, {80, 180, 180}},  // past straight down reads as the equivalent turn
      {{45, 135, 200}, {45, 135, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.written.x << ", " << c.written.y << ", " << c.written.z);
    const Vec3 read = rotation_to_euler(euler_to_rotation(c.written));
    // The upper bound is strict: a full turn must read as 0, not 360.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(read[i], 0.0f);
      EXPECT_LT(read[i], 360.0f);
      EXPECT_LT(circular_difference(read[i], c.read[i]), 1e-2f) << "axis " << i << " reads " << read[i];
    }
    EXPECT_TRUE(same_rotation(euler_to_rotation(read), euler_to_rotation(c.written)));
  }
}

// At a pitch of 90 or -90, yaw and roll turn about the same line, so many angle pairs describe one
// rotation. The angles read may differ from those written; only the rotation is compared.
TEST(Euler, StraightDownStillRoundTrips) {
  for (Vec3 written : {Vec3(90, 30, 0), Vec3(-90, 0, 40), Vec3(90, 10, 20)}) {
    const Vec3 read = rotation_to_euler(euler_to_rotation(written));
    EXPECT_TRUE(same_rotation(euler_to_rotation(read), euler_to_rotation(written)));
  }
}

TEST(Angles, UnsignedAndSignedAboutAnAxis) {
  const struct {
    Vec3 from;
    Vec3 to;
    Vec3 axis;
    float expected;
  } cases[] = {
      {kZ, kX, kY, 90},  // forward to right is a positive turn about up
      {kX, kZ, kY, -90},       {kZ, kX, -kY, -90},
      {kZ, {1, 0, 1}, kY, 45}, {kZ, {5, 0, 5}, kY, 45},  // lengths do not matter
      {kZ, kZ, kY, 0},         {kZ, -kZ, kY, 180},
      {kZ, {1, 1, 0}, kY, 90},  // out of the plane: the full 3D angle, sign from the axis
      {{0, 0, 0}, kX, kY, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "expected " << c.expected);
    EXPECT_NEAR(signed_angle(c.from, c.to, c.axis), c.expected, 1e-3f);
    EXPECT_NEAR(angle_between(c.from, c.to), std::abs(c.expected), 1e-3f);
  }
}

TEST(ProjectOnPlane, RemovesTheNormalPart) {
  const struct {
    Vec3 v;
    Vec3 normal;
    Vec3 expected;
  } cases[] = {
      {{1, 2, 3}, kY, {1, 0, 3}},        {{1, 2, 3}, {0, 2, 0}, {1, 0, 3}},  // the normal need not be unit length
      {{1, 1, 0}, {1, 1, 0}, {0, 0, 0}}, {{2, 0, 0}, {1, 1, 0}, {1, -1, 0}}, {{0, 5, 0}, kX, {0, 5, 0}},
  };
  for (const auto& c : cases) EXPECT_TRUE(near(project_on_plane(c.v, c.normal), c.expected));
}

// Both position and rotation are changed in place. The offset from the pivot, {2, 0, 0} - {1, 0,
// 0} = {1, 0, 0}, turns to {0, 0, -1}, and adding the pivot back gives {1, 0, -1}.
TEST(RotateAbout, MovesThePositionAndTurnsTheRotation) {
  Vec3 position{2, 0, 0};
  Quat rotation = kIdentityRotation;
  rotate_about(position, rotation, {1, 0, 0}, kY, 90);
  EXPECT_TRUE(near(position, {1, 0, -1}));
  EXPECT_TRUE(near(forward_of(rotation), kX));

  // A point on the axis only turns.
  Vec3 on_axis{1, 5, 0};
  Quat turned = kIdentityRotation;
  rotate_about(on_axis, turned, {1, 0, 0}, kY, 180);
  EXPECT_TRUE(near(on_axis, {1, 5, 0}));
  EXPECT_TRUE(near(forward_of(turned), -kZ));
}

// Rotation is undone first and scale divided out after, in local axes. With yaw 90 and scale {2,
// 1, 1}, world z becomes local -x, then -0.5; dividing first would leave -1. The result is not
// normalised.
TEST(InverseTransformDirection, UndoesRotationAndScaleButNotTranslation) {
  const struct {
    Quat rotation;
    Vec3 scale;
    Vec3 world;
    Vec3 local;
  } cases[] = {
      {kIdentityRotation, {1, 1, 1}, {0, 0, 1}, {0, 0, 1}},    {yaw(90), {1, 1, 1}, {1, 0, 0}, {0, 0, 1}},
      {yaw(90), {2, 1, 1}, {0, 0, 1}, {-0.5f, 0, 0}},          {yaw(90), {2, 1, 4}, {1, 0, 0}, {0, 0, 0.25f}},
      {kIdentityRotation, {1, 0.5f, 1}, {0, 1, 0}, {0, 2, 0}},
  };
  for (const auto& c : cases) EXPECT_TRUE(near(inverse_transform_direction(c.rotation, c.scale, c.world), c.local));
}

TEST(Vectors, NormaliseBelowTheEpsilonGivesZero) {
  const struct {
    Vec3 v;
    Vec3 expected;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},     {{0.9e-5f, 0, 0}, {0, 0, 0}}, {{0, 0, -5e-6f}, {0, 0, 0}},
      {{2e-5f, 0, 0}, {1, 0, 0}}, {{3, 4, 0}, {0.6f, 0.8f, 0}},
  };
  // Tighter than the default 1e-4, which would accept 0.9e-5 returned unchanged as zero.
  for (const auto& c : cases) EXPECT_TRUE(near(normalize_or_zero(c.v), c.expected, 1e-6f));
}

TEST(Vectors, EqualWhenTheDifferenceIsShorterThanTheEpsilon) {
  EXPECT_TRUE(approx_equal({1, 2, 3}, {1, 2, 3}));
  EXPECT_TRUE(approx_equal({1, 0, 0}, {1.000009f, 0, 0}));
  EXPECT_FALSE(approx_equal({1, 0, 0}, {1.000011f, 0, 0}));
  // The length of the difference counts, not each component on its own.
  EXPECT_FALSE(approx_equal({0, 0, 0}, {8e-6f, 8e-6f, 0}));
  EXPECT_TRUE(approx_equal({0, 0, 0}, {6e-6f, 6e-6f, 0}));
}

TEST(Vectors, ClampLength) {
  EXPECT_TRUE(near(clamp_length({3, 4, 0}, 1), {0.6f, 0.8f, 0}));
  EXPECT_TRUE(near(clamp_length({0.3f, 0.4f, 0}, 1), {0.3f, 0.4f, 0}));
  EXPECT_TRUE(near(clamp_length({0, 0, 0}, 1), {0, 0, 0}));
}

// std::round takes halves away from zero, giving 1 for 0.5 and 3 for 2.5; these rows would catch
// it.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  const struct {
    float value;
    int expected;
  } cases[] = {{0.5f, 0},   {1.5f, 2},    {2.5f, 2},    {3.5f, 4}, {-0.5f, 0},   {-1.5f, -2},
               {-2.5f, -2}, {2.4999f, 2}, {2.5001f, 3}, {7.0f, 7}, {12.49f, 12}, {12.51f, 13}};
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace colony
