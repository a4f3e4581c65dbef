/*
 * Checks the geometry that creatures are drawn from: the matrix that lays a cylinder between two
 * points, the knee that joins two bones, and the list of spheres and cylinders made for a whole
 * creature. The tests send points of the unit meshes through the model matrices and compare where
 * they land, so they don't depend on the order of the parts.
 */
#include "app/render/creature_model.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

namespace colony::render {
namespace {

glm::vec3 apply(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1)); }

// The unit cylinder runs from y -1 to y 1 and its rim is 0.5 from the axis. Its bottom centre must
// land on a and its top centre on b.
TEST(SegmentMatrix, StretchesTheUnitCylinderBetweenTwoPoints) {
  // The second pair points straight down, opposite to the cylinder's own axis. There a rotation
  // from one direction to the other has no single axis to turn about, so it needs its own care.
  const struct {
    glm::vec3 a, b;
  } cases[] = {
      {{0, 0, 0}, {0, 3, 0}},
      {{1, 2, 3}, {1, -2, 3}},
      {{0, 0, 0}, {2, 0, 0}},
      {{-1, 0.5f, 2}, {1, 1.5f, -2}},
  };
  const float radius = 0.2f;
  for (const auto& c : cases) {
    const glm::mat4 m = segment_matrix(c.a, c.b, radius);
    EXPECT_LT(glm::distance(apply(m, {0, -1, 0}), c.a), 1e-5f);
    EXPECT_LT(glm::distance(apply(m, {0, 1, 0}), c.b), 1e-5f);
    // A point on the unit rim lies radius away from the axis, square to it.
    const glm::vec3 rim = apply(m, {0.5f, 0, 0}) - (c.a + c.b) * 0.5f;
    EXPECT_NEAR(glm::length(rim), radius, 1e-5f);
    EXPECT_NEAR(glm::dot(rim, c.b - c.a), 0, 1e-5f);
    // A mirrored matrix would turn every face inside out.
    EXPECT_GT(glm::determinant(glm::mat3(m)), 0);
  }
}

TEST(CreatureModel, DrawsGivenLegsAsTwoSegmentsWithAKneeJoint) {
  Creature creature;
  creature.position = {5, 0, 5};
  creature.legs = {{{5.1f, 0.3f, 5}, {5.4f, 0.5f, 5.1f}, {5.7f, 0, 5.3f}},
                   {{4.9f, 0.3f, 5}, {4.6f, 0.5f, 4.9f}, {4.3f, 0, 4.6f}}};
  std::vector<MeshInstance> parts;
  append_creature_parts(creature, parts);

  // Looks through all the parts for a cylinder with its bottom at a and its top at b. The
  // direction counts: a segment laid from foot to knee would not match.
  auto has_segment = [&](glm::vec3 a, glm::vec3 b) {
    for (const MeshInstance& part : parts)
      if (part.kind == MeshKind::Cylinder && glm::distance(apply(part.model, {0, -1, 0}), a) < 1e-4f &&
          glm::distance(apply(part.model, {0, 1, 0}), b) < 1e-4f)
        return true;
    return false;
  };
  auto has_joint = [&](glm::vec3 at) {
    // The fourth column of a model matrix is its translation, which is the centre of the sphere.
    for (const MeshInstance& part : parts)
      if (part.kind == MeshKind::Sphere && glm::distance(glm::vec3(part.model[3]), at) < 1e-4f) return true;
    return false;
  };
  for (const Leg& leg : creature.legs) {
    EXPECT_TRUE(has_segment(leg.hip, leg.knee));
    EXPECT_TRUE(has_segment(leg.knee, leg.foot));
    EXPECT_TRUE(has_joint(leg.knee));
  }
}

// The head leads along the creature's forward axis and the heavy abdomen trails behind.
TEST(CreatureModel, LaysTheBodyAlongTheForwardAxis) {
  for (float yaw : {0.0f, 90.0f, 180.0f, -135.0f}) {
    Creature creature;
    creature.position = {2, 1, -3};
    creature.size = 2;
    creature.rotation = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
    const glm::vec3 forward = creature.rotation * glm::vec3(0, 0, 1);
    std::vector<MeshInstance> parts;
    append_creature_parts(creature, parts);
    ASSERT_FALSE(parts.empty());

    // The starting values lie far beyond any part, so the first part replaces them.
    float front = -1e9f, back = 1e9f, largest = 0, largest_along = 0;
    for (const MeshInstance& part : parts) {
      const float along = glm::dot(glm::vec3(part.model[3]) - creature.position, forward);
      front = std::max(front, along);
      back = std::min(back, along);
      // The determinant of the 3x3 part is the factor by which the matrix scales volume, so it
      // ranks the spheres by size even when they are stretched.
      const float volume = glm::determinant(glm::mat3(part.model));
      if (part.kind == MeshKind::Sphere && volume > largest) {
        largest = volume;
        largest_along = along;
      }
    }
    EXPECT_GT(front, 0.5f) << "yaw " << yaw;
    EXPECT_LT(back, -0.4f) << "yaw " << yaw;
    EXPECT_LT(largest_along, -0.3f) << "yaw " << yaw << ": the abdomen should be the biggest part, behind";
  }
}

TEST(TwoBoneKnee, KeepsBothBonesAndBendsTowardTheHint) {
  const struct {
    glm::vec3 hip, foot;
    float upper, lower;
  } cases[] = {
      {{0, 1, 0}, {0.6f, 0, 0}, 0.5f, 0.7f},     // within reach
      {{0, 1, 0}, {0.3f, 0.7f, 0}, 0.5f, 0.7f},  // a foot close under the hip
      {{2, 0.3f, -1}, {2.3f, 0.05f, -0.8f}, 0.3f, 0.3f},
  };
  const glm::vec3 bend(0, 1, 0);
  for (const auto& c : cases) {
    const glm::vec3 knee = two_bone_knee(c.hip, c.foot, c.upper, c.lower, bend);
    EXPECT_NEAR(glm::distance(c.hip, knee), c.upper, 1e-4f);
    const float span = glm::distance(c.hip, c.foot);
    // With a shorter span the two bones cannot form a triangle, and only the upper length can be
    // held. The second case has a span of about 0.42 against a difference of 0.2, so its lower
    // bone is checked.
    if (span >= std::abs(c.upper - c.lower)) {
      EXPECT_NEAR(glm::distance(knee, c.foot), c.lower, 1e-4f);
    }
    // The knee stands on the hint's side of the line from hip to foot.
    const glm::vec3 toward = glm::normalize(c.foot - c.hip);
    // Takes away the part of the knee's offset that runs along the line from hip to foot. What is
    // left shows the side the knee bends to.
    const glm::vec3 off = knee - c.hip - toward * glm::dot(knee - c.hip, toward);
    EXPECT_GT(glm::dot(off, bend), 0);
  }
  // Out of reach, the leg points straight at the foot.
  const glm::vec3 knee = two_bone_knee({0, 0, 0}, {3, 0, 0}, 0.5f, 0.5f, bend);
  // The bones reach 1 and the foot is 3 away, so the knee lies on the straight line at the upper
  // bone's length, 0.5.
  EXPECT_LT(glm::distance(knee, glm::vec3(0.5f, 0, 0)), 1e-4f);
}

}  // namespace
}  // namespace colony::render
