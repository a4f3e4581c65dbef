/*
 * Builds a creature out of stretched spheres and cylinders, appended as mesh instances to the
 * caller's list. The creature's pose is first turned into a body frame; parts are laid out in that
 * frame's local units and taken to the world through it, so size, tilt and death roll reach them
 * together. Legs supplied with the creature are the exception, being in world space already.
 * two_bone_knee stands apart from this path: it finds a knee position for a given hip and foot.
 */
#include "app/render/creature_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace colony::render {
namespace {

constexpr float kBodyHeight = 0.26f;
constexpr float kDeadBodyHeight = 0.15f;
constexpr float kLegRadius = 0.022f;
constexpr float kJointRadius = 0.032f;
constexpr float kLungeDistance = 0.12f;
constexpr float kRunningPitchDegrees = 7;

struct Frame {  // the body's frame in the world
  glm::vec3 origin;
  glm::quat rotation;
  float scale;
  glm::vec3 point(glm::vec3 local) const { return origin + rotation * (local * scale); }
};

glm::vec4 shade(glm::vec4 color, float factor) { return {glm::vec3(color) * factor, color.a}; }

void add_ellipsoid(const Frame& frame, glm::vec3 centre, glm::vec3 half_extents, glm::quat turn, glm::vec4 color,
                   std::vector<MeshInstance>& out) {
  glm::mat4 model = glm::translate(glm::mat4(1), frame.point(centre));
  model *= glm::mat4_cast(frame.rotation * turn);
  // Doubled because the sphere mesh is scaled by full widths, not by half extents. Scaling comes
  // last in the product, so it acts along the part's own axes before the turn.
  model = glm::scale(model, half_extents * (2 * frame.scale));
  out.push_back({MeshKind::Sphere, model, color});
}

void add_ball(glm::vec3 centre, float radius, glm::vec4 color, std::vector<MeshInstance>& out) {
  glm::mat4 model = glm::translate(glm::mat4(1), centre);
  out.push_back({MeshKind::Sphere, glm::scale(model, glm::vec3(radius * 2)), color});
}

void add_segment(glm::vec3 a, glm::vec3 b, float radius, glm::vec4 color, std::vector<MeshInstance>& out) {
  // A segment this short has no usable direction, so nothing is drawn for it.
  if (glm::length(b - a) < 1e-5f) return;
  out.push_back({MeshKind::Cylinder, segment_matrix(a, b, radius), color});
}

// Six legs in the body's frame: standing ones reach down to the ground, dead ones curl up.
std::array<Leg, 6> default_legs(bool dead) {
  std::array<Leg, 6> legs;
  const float spread[] = {0.11f, 0.0f, -0.11f};
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 3; ++i) {
      // Hips sit at z 0.17, 0.06 and -0.05 from front to back. The spread is added again,
      // enlarged, for knee and foot, so the standing feet fan out to 0.412 + 0.11, 0.06 and
      // -0.402.
      const float z = 0.06f + spread[i];
      Leg& leg = legs[std::size_t(side) * 3 + std::size_t(i)];
      leg.hip = {x * 0.1f, -0.03f, z};
      if (dead) {
        leg.knee = {x * 0.2f, -0.16f, z + spread[i] * 0.6f};
        leg.foot = {x * 0.14f, -0.3f, z + spread[i] * 1.1f};
      } else {
        leg.knee = {x * 0.3f, 0.12f, z + spread[i] * 1.4f};
        // The body is raised by the same kBodyHeight, which puts the feet of an untilted creature
        // level with its position.
        leg.foot = {x * 0.46f, -kBodyHeight, z + spread[i] * 3.2f};
      }
    }
  }
  return legs;
}

}  // namespace

// Places the knee by the law of cosines in the plane spanned by the hip-to-foot line and `bend`.
// With both bones 1 long and the foot 1.2 away, the knee lies 0.6 along the line and 0.8 out to
// the side.
glm::vec3 two_bone_knee(glm::vec3 hip, glm::vec3 foot, float upper, float lower, glm::vec3 bend) {
  const glm::vec3 reach = foot - hip;
  const float d = glm::length(reach);
  const glm::vec3 toward = d > 1e-6f ? reach / d : glm::vec3(0, -1, 0);
  // Only the part of `bend` at right angles to the leg counts. If `bend` is zero or runs along the
  // leg nothing is left, and an axis well away from the leg's direction stands in.
  glm::vec3 side = bend - toward * glm::dot(bend, toward);
  if (glm::length(side) < 1e-6f) {
    const glm::vec3 helper = std::abs(toward.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    side = helper - toward * glm::dot(helper, toward);
  }
  side = glm::normalize(side);
  // Out of reach the leg straightens toward the foot; too close, it folds fully.
  const float span = std::clamp(d, std::abs(upper - lower), upper + lower);
  // Happens when equal bones fold completely, with the foot on the hip; the division by `span`
  // below would fail.
  if (span <= 1e-6f) return hip + side * upper;
  const float along = (upper * upper + span * span - lower * lower) / (2 * span);
  // Rounding can push the difference just below zero for a straight leg, and the root would then
  // be nan.
  const float out = std::sqrt(std::max(0.0f, upper * upper - along * along));
  return hip + toward * along + side * out;
}

// Maps the cylinder mesh onto the line from a to b. Its y axis is scaled by half the length and
// its sides by the full diameter, so the mesh is taken to run from -1 to 1 in y with a radius of
// 0.5.
glm::mat4 segment_matrix(glm::vec3 a, glm::vec3 b, float radius) {
  const glm::vec3 d = b - a;
  const float length = glm::length(d);
  const glm::vec3 y = length > 1e-6f ? d / length : glm::vec3(0, 1, 0);
  // The helper must not be near parallel to y, or the cross product below shrinks to nothing and
  // cannot be normalized.
  const glm::vec3 helper = std::abs(y.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
  // Columns x, y, z with y x z = x keep the determinant positive, so faces keep their winding.
  const glm::vec3 z = glm::normalize(glm::cross(helper, y));
  const glm::vec3 x = glm::cross(y, z);
  glm::mat4 model(1);
  model[0] = glm::vec4(x * (radius * 2), 0);
  model[1] = glm::vec4(y * (length * 0.5f), 0);
  model[2] = glm::vec4(z * (radius * 2), 0);
  model[3] = glm::vec4((a + b) * 0.5f, 1);
  return model;
}

void append_creature_parts(const Creature& creature, std::vector<MeshInstance>& out) {
  // The floor keeps a zero or negative size from flattening the parts or turning them inside out.
  const float size = std::max(creature.size, 1e-3f);
  const float attack = std::clamp(creature.attack, 0.0f, 1.0f);
  glm::quat body_turn = glm::normalize(creature.rotation);
  if (creature.dead) {
    // Multiplied on the right, so the roll is about the creature's own forward axis and it lies on
    // its back wherever it faces. The pitch for running works the same way and tips the nose down.
    body_turn = body_turn * glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 0, 1));
  } else if (creature.running) {
    body_turn = body_turn * glm::angleAxis(glm::radians(kRunningPitchDegrees), glm::vec3(1, 0, 0));
  }
  const float body_height = creature.dead ? kDeadBodyHeight : kBodyHeight;
  // Raised along the creature's own up, so a body clinging to a wall stands off the wall.
  const glm::vec3 up = glm::normalize(creature.rotation) * glm::vec3(0, 1, 0);
  const Frame body{creature.position + up * (body_height * size), body_turn, size};

  const glm::vec4 color = creature.dead ? shade(creature.color, 0.55f) : creature.color;
  const glm::vec4 limb_color = shade(color, 0.65f);
  const glm::vec4 dark{0.05f, 0.05f, 0.06f, color.a};
  // At attack 0.5 the lunge is 0.06: the head moves from z 0.33 to 0.39 and the thorax by half as
  // much, while the abdomen stays put. The neck is drawn between the moved points, so it stretches
  // with them.
  const float lunge = attack * kLungeDistance;
  const glm::quat none(1, 0, 0, 0);
  const glm::quat head_dip = glm::angleAxis(glm::radians(10 + 15 * attack), glm::vec3(1, 0, 0));

  add_ellipsoid(body, {0, 0.02f, -0.27f}, {0.19f, 0.16f, 0.25f},
                glm::angleAxis(glm::radians(-8.0f), glm::vec3(1, 0, 0)), color, out);         // abdomen
  add_ellipsoid(body, {0, 0, 0.07f + lunge * 0.5f}, {0.12f, 0.1f, 0.17f}, none, color, out);  // thorax
  const glm::vec3 head{0, 0.02f, 0.33f + lunge};
  add_ellipsoid(body, head, {0.13f, 0.11f, 0.12f}, head_dip, shade(color, 0.9f), out);
  add_segment(body.point({0, 0, 0.07f + lunge * 0.5f}), body.point(head), 0.035f * size, limb_color, out);   // neck
  add_segment(body.point({0, 0.02f, 0.07f}), body.point({0, 0.03f, -0.1f}), 0.04f * size, limb_color, out);  // waist

  for (float x : {1.0f, -1.0f}) {
    add_ball(body.point(head + glm::vec3(x * 0.085f, 0.035f, 0.06f)), 0.03f * size, dark, out);  // eye
    // Antennae bend at an elbow, as an ant's do.
    const glm::vec3 root = head + glm::vec3(x * 0.05f, 0.08f, 0.08f);
    const glm::vec3 elbow = root + glm::vec3(x * 0.06f, 0.14f, 0.04f);
    const glm::vec3 tip = elbow + glm::vec3(x * 0.05f, -0.02f, 0.16f);
    add_segment(body.point(root), body.point(elbow), 0.012f * size, limb_color, out);
    add_segment(body.point(elbow), body.point(tip), 0.01f * size, limb_color, out);
    // Mandibles open as the lunge goes out.
    const glm::vec3 jaw = head + glm::vec3(x * 0.05f, -0.04f, 0.1f);
    const glm::vec3 jaw_tip = jaw + glm::vec3(x * (0.02f + 0.06f * attack), -0.01f, 0.09f);
    add_segment(body.point(jaw), body.point(jaw_tip), 0.016f * size, dark, out);
  }

  const float leg_radius = kLegRadius * size, joint_radius = kJointRadius * size;
  auto add_leg = [&](glm::vec3 hip, glm::vec3 knee, glm::vec3 foot) {
    add_segment(hip, knee, leg_radius, limb_color, out);
    add_segment(knee, foot, leg_radius * 0.8f, limb_color, out);
    add_ball(hip, joint_radius, limb_color, out);
    add_ball(knee, joint_radius, limb_color, out);
    add_ball(foot, joint_radius * 0.7f, limb_color, out);
  };
  // Supplied legs are drawn as they are, without body.point(), since they are in world space. A
  // dead creature ignores them and takes the curled default set, which the roll onto its back
  // turns upward.
  if (creature.legs.empty() || creature.dead) {
    for (const Leg& leg : default_legs(creature.dead))
      add_leg(body.point(leg.hip), body.point(leg.knee), body.point(leg.foot));
  } else {
    for (const Leg& leg : creature.legs) add_leg(leg.hip, leg.knee, leg.foot);
  }
}

}  // namespace colony::render
