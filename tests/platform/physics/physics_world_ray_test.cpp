/*
 * Casts rays at colliders of each shape and checks which one is hit, where, and at what distance.
 * The parameterised tests place one described shape and compare the hit with hand-computed
 * numbers. The others cover layers, switches, scale, poses and rays that start inside a shape or
 * very near its surface. Most of them cast without stepping the world, since poses, layers and
 * switches must count for rays as soon as they are set. The last tests feed in bad descriptions
 * and settings, which must be rejected with `std::invalid_argument`.
 */
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "physics_fixture.h"

namespace colony::test {
namespace {

// Allowed error for distances and points. Normals are held to a tighter 1.0e-4.
constexpr float kNear = 2.0e-3f;

void expect_near(glm::vec3 actual, glm::vec3 expected, float tolerance = kNear) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// `direction` may have any length other than zero, while `distance` is in world units and `normal`
// has length 1.
struct ShapeRayCase {
  const char* name;
  ColliderDesc desc;
  glm::vec3 position;
  glm::quat rotation;
  glm::vec3 origin;
  glm::vec3 direction;
  float distance;
  glm::vec3 normal;
};

class RayShapeTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeRayCase> {};

TEST_P(RayShapeTest, ReportsOwnerColliderPointNormalAndDistance) {
  const ShapeRayCase& c = GetParam();
  const ColliderId id = place(7, c.position, c.desc, c.rotation);
  const auto hit = world.raycast(c.origin, c.direction, 100.0f);
  ASSERT_TRUE(hit.has_value());
  // Owner and collider are checked separately, because one owner can carry several colliders.
  EXPECT_EQ(hit->owner, 7u);
  EXPECT_EQ(hit->collider, id);
  EXPECT_NEAR(hit->distance, c.distance, kNear);
  // The expected point is worked out from the normalised direction. The sphere case passes a
  // direction of length 2 and still expects 10 - 1.5 = 8.5, so the distance does not count in
  // multiples of the direction.
  expect_near(hit->point, c.origin + glm::normalize(c.direction) * c.distance);
  expect_near(hit->normal, c.normal, 1.0e-4f);
}

const glm::quat kYaw45 = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));

INSTANTIATE_TEST_SUITE_P(
    Shapes, RayShapeTest,
    ::testing::Values(
        ShapeRayCase{"box", box_desc({2, 2, 2}), {0, 0, 10}, kIdentity, {0, 0, 0}, {0, 0, 1}, 9.0f, {0, 0, -1}},
        // Turned 45 degrees about y, the box shows the ray a slanted face just right of its front edge.
        ShapeRayCase{"turned_box",
                     box_desc({2, 2, 2}),
                     {0, 0, 10},
                     kYaw45,
                     {0.3f, 0, 0},
                     {0, 0, 1},
                     10.3f - std::sqrt(2.0f),
                     {std::sqrt(0.5f), 0, -std::sqrt(0.5f)}},
        ShapeRayCase{"sphere", sphere_desc(1.5f), {0, 0, 10}, kIdentity, {0, 0, 0}, {0, 0, 2}, 8.5f, {0, 0, -1}},
        ShapeRayCase{
            "capsule_cap", capsule_desc(0.5f, 4.0f, 1), {0, 0, 0}, kIdentity, {0, -10, 0}, {0, 1, 0}, 8.0f, {0, -1, 0}},
        ShapeRayCase{"capsule_side_x",
                     capsule_desc(0.5f, 4.0f, 0),
                     {0, 0, 10},
                     kIdentity,
                     {1.4f, 0, 0},
                     {0, 0, 1},
                     9.5f,
                     {0, 0, -1}},
        ShapeRayCase{"capsule_along_z",
                     capsule_desc(0.5f, 4.0f, 2),
                     {0, 0, 10},
                     kIdentity,
                     {0, 0, 0},
                     {0, 0, 1},
                     8.0f,
                     {0, 0, -1}},
        ShapeRayCase{"mesh_from_above", quad_desc(10), {0, 0, 0}, kIdentity, {1, 5, 1}, {0, -1, 0}, 5.0f, {0, 1, 0}},
        // Open surfaces are hit from either side, the normal facing the ray.
        ShapeRayCase{"mesh_from_below", quad_desc(10), {0, 0, 0}, kIdentity, {1, -3, 1}, {0, 1, 0}, 3.0f, {0, -1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RayReportsTheNearestOfSeveralCollidersInAnyOrderOfAddition) {
  place(3, {0, 0, 15}, box_desc({2, 2, 2}));
  // The nearest box is added neither first nor last, so picking by order of addition would give
  // the wrong owner. Its front face is at 5 - 1 = 4.
  const ColliderId near = place(1, {0, 0, 5}, box_desc({2, 2, 2}));
  place(2, {0, 0, 10}, sphere_desc(1));
  const auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->owner, 1u);
  EXPECT_EQ(hit->collider, near);
  EXPECT_NEAR(hit->distance, 4.0f, kNear);
}

TEST_F(PhysicsTest, RayStopsAtItsLength) {
  place(1, {0, 0, 10}, box_desc({2, 2, 2}));
  // The face is at 9, so these two lengths fall just short of it and just past it.
  EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 8.9f).has_value());
  EXPECT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 9.1f).has_value());
}

TEST_F(PhysicsTest, DegenerateRaysHitNothing) {
  place(1, {0, 0, 0}, box_desc({50, 50, 50}));
  place(2, {0, 0, 40}, box_desc({2, 2, 2}));
  // The second box is 9 away, within the length of 10, so the misses for the zero direction and
  // the NaN origin are due to the bad input and not to reach. These calls return an empty result
  // instead of throwing.
  EXPECT_FALSE(world.raycast({0, 0, 30}, {0, 0, 0}, 10.0f).has_value());
  EXPECT_FALSE(world.raycast({0, 0, 30}, {0, 0, 1}, 0.0f).has_value());
  // The large box ends at z = 25, five behind the origin. A negative length must not be taken as a
  // ray cast backwards.
  EXPECT_FALSE(world.raycast({0, 0, 30}, {0, 0, 1}, -5.0f).has_value());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(world.raycast({nan, 0, 30}, {0, 0, 1}, 10.0f).has_value());
  // An endless ray still reaches the box.
  EXPECT_TRUE(world.raycast({0, 0, 30}, {0, 0, 1}, std::numeric_limits<float>::infinity()).has_value());
}

// Bit n of `mask` lets the ray see layer n. Owner 0 is not used in the scene, so it can stand for
// no hit.
struct MaskCase {
  const char* name;
  uint32_t mask;
  PhysicsOwner expected;  // 0 = nothing
};

class RayMaskTest : public PhysicsTest, public ::testing::WithParamInterface<MaskCase> {};

// Along the ray: owner 1 on layer 2 ("ignore rays"), owner 2 on layer 5, owner 3 on layer 0.
TEST_P(RayMaskTest, HonoursTheLayerMask) {
  place(1, {0, 0, 5}, box_desc({2, 2, 2}));
  world.set_owner_layer(1, kIgnoreRaysLayer);
  place(2, {0, 0, 10}, box_desc({2, 2, 2}));
  world.set_owner_layer(2, 5);
  place(3, {0, 0, 15}, box_desc({2, 2, 2}));

  // A collider on a layer outside the mask does not block the ray, which goes on to the next one
  // behind it.
  const auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f, GetParam().mask);
  if (GetParam().expected == 0) {
    EXPECT_FALSE(hit.has_value());
  } else {
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->owner, GetParam().expected);
  }
}

// The nearest owner, on layer 2, is hit with all layers on. The default mask passes through it to
// owner 2, and the mask for layer 0 passes through two boxes to owner 3.
INSTANTIATE_TEST_SUITE_P(Masks, RayMaskTest,
                         ::testing::Values(MaskCase{"default_skips_layer_2", kDefaultRayMask, 2},
                                           MaskCase{"all_layers", ~0u, 1}, MaskCase{"only_layer_5", 1u << 5, 2},
                                           MaskCase{"only_layer_0", 1u << 0, 3}, MaskCase{"only_layer_9", 1u << 9, 0},
                                           MaskCase{"none", 0u, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, LayerChangeAppliesToEveryColliderOfTheOwner) {
  place(1, {0, 0, 5}, box_desc({2, 2, 2}));
  world.add_collider(1, sphere_desc(1));  // at the owner's origin
  // The box and the sphere share a centre on the ray. If the change reached just one of them, the
  // other would still be hit.
  world.set_owner_layer(1, kIgnoreRaysLayer);
  EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f).has_value());
  world.set_owner_layer(1, 0);
  EXPECT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f).has_value());
}

// `on_body` repeats a shape on an owner with a body, since the rule must hold for moving colliders
// as well as static ones.
struct InsideCase {
  const char* name;
  ColliderDesc desc;
  bool on_body;
};

class RayInsideTest : public PhysicsTest, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(RayInsideTest, PassesOutOfAColliderThatHoldsItsOrigin) {
  place(1, {0, 0, 0}, GetParam().desc);
  if (GetParam().on_body) {
    world.set_body(1, floating_body());
  }
  place(2, {0, 0, 20}, box_desc({2, 2, 2}));
  // The ray starts at the centre of the first collider and must not report it, neither at distance
  // 0 nor at its far wall. The box behind is met at 20 - 1 = 19.
  const auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->owner, 2u);
  EXPECT_NEAR(hit->distance, 19.0f, kNear);
  // From outside, the same collider is hit.
  const auto outside = world.raycast({0, 0, -20}, {0, 0, 1}, 50.0f);
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(outside->owner, 1u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RayInsideTest,
                         ::testing::Values(InsideCase{"box", box_desc({4, 4, 4}), false},
                                           InsideCase{"sphere", sphere_desc(3), false},
                                           InsideCase{"capsule", capsule_desc(1, 6, 2), false},
                                           InsideCase{"trigger", box_desc({4, 4, 4}, true), false},
                                           InsideCase{"box_on_body", box_desc({4, 4, 4}), true},
                                           InsideCase{"sphere_on_body", sphere_desc(3), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RaySeesTriggers) {
  // Rays report triggers like solid colliders, so a caller that wants solid hits alone has to
  // filter them by other means, such as layers.
  const ColliderId trigger = place(1, {0, 0, 5}, sphere_desc(1, true));
  const auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, trigger);
}

TEST_F(PhysicsTest, RayNeverSeesDisabledCollidersOrInactiveOwners) {
  const ColliderId front = place(1, {0, 0, 5}, box_desc({2, 2, 2}));
  // The second collider sits 5 further along the ray, at z = 10, hidden behind the first until
  // that one is switched off.
  const ColliderId back = world.add_collider(1, [] {
    ColliderDesc desc = box_desc({2, 2, 2});
    desc.center = {0, 0, 5};
    return desc;
  }());
  place(2, {0, 0, 20}, box_desc({2, 2, 2}));
  // Folds a miss into the pair {0, 0}, so each step below is a single comparison.
  const auto owner_hit = [&]() -> std::pair<PhysicsOwner, ColliderId> {
    const auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f);
    return hit ? std::pair{hit->owner, hit->collider} : std::pair<PhysicsOwner, ColliderId>{0, 0};
  };

  EXPECT_EQ(owner_hit(), (std::pair<PhysicsOwner, ColliderId>{1, front}));
  world.set_collider_enabled(front, false);
  EXPECT_EQ(owner_hit(), (std::pair<PhysicsOwner, ColliderId>{1, back}));
  world.set_owner_active(1, false);
  EXPECT_EQ(owner_hit().first, 2u);
  world.set_owner_active(1, true);
  // Reactivating the owner brings back `back` and not `front`: a collider keeps its own enabled
  // flag while its owner is inactive.
  EXPECT_EQ(owner_hit(), (std::pair<PhysicsOwner, ColliderId>{1, back}));
  world.set_collider_enabled(front, true);
  EXPECT_EQ(owner_hit(), (std::pair<PhysicsOwner, ColliderId>{1, front}));
  // Removing one collider leaves the owner's others in place, while removing the owner takes them
  // all.
  world.remove_collider(front);
  EXPECT_EQ(owner_hit(), (std::pair<PhysicsOwner, ColliderId>{1, back}));
  world.remove_owner(1);
  EXPECT_EQ(owner_hit().first, 2u);
}

TEST_F(PhysicsTest, RaySeesPosesSetThisFrameWithoutAStep) {
  place(1, {0, 0, 10}, box_desc({2, 2, 2}));
  place(2, {5, 0, 10}, sphere_desc(1));
  world.set_body(2, floating_body());
  step();

  // Both owners move after the step and the rays follow with no further step. The sphere has
  // jumped in front of the box, so it must be hit at 20 - 1 = 19.
  world.set_owner_pose(1, {0, 0, 30}, kIdentity, glm::vec3(1));  // static owner
  world.set_owner_pose(2, {0, 0, 20}, kIdentity, glm::vec3(1));  // body owner: a teleport
  auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->owner, 2u);
  EXPECT_NEAR(hit->distance, 19.0f, kNear);
  // Nothing may be left at the sphere's old position.
  EXPECT_FALSE(world.raycast({5, 0, 0}, {0, 0, 1}, 50.0f).has_value());

  // A turn alone moves an off-centre collider.
  world.remove_owner(2);
  ColliderDesc arm = box_desc({1, 1, 1});
  arm.center = {0, 0, 5};
  place(3, {0, 0, 0}, arm);
  // A quarter turn about y takes +z to +x, so the arm's centre goes from (0, 0, 5) to (5, 0, 0)
  // although the owner's position stays the same. The ray down at the old spot must miss and the
  // one at the new spot must hit.
  world.set_owner_pose(3, {0, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), glm::vec3(1));
  EXPECT_FALSE(world.raycast({0, 10, 5}, {0, -1, 0}, 50.0f).has_value());
  hit = world.raycast({5, 10, 0}, {0, -1, 0}, 50.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->owner, 3u);
}

// `scale` belongs to the owner's pose, not to the collider description, so `desc` keeps its
// unscaled sizes.
struct ScaleCase {
  const char* name;
  ColliderDesc desc;
  glm::vec3 scale;
  glm::vec3 origin;
  glm::vec3 direction;
  float distance;
};

class RayScaleTest : public PhysicsTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(RayScaleTest, ScaleAppliesToTheShape) {
  const ScaleCase& c = GetParam();
  place(1, {0, 0, 0}, c.desc, kIdentity, c.scale);
  const auto hit = world.raycast(c.origin, c.direction, 100.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, c.distance, kNear);
}

// Off centre by 1, so that the scale has an offset to act on as well as a size.
ColliderDesc offset_box() {
  ColliderDesc desc = box_desc({2, 2, 2});
  desc.center = {0, 1, 0};
  return desc;
}

// Each ray starts 10 from the origin, so the expected distance is 10 minus how far the scaled
// shape reaches towards it. The offset box tops out at 2 + 2 = 4, giving 6, and the capsule's side
// is at 0.5 x 3 = 1.5, giving 8.5. For the negative scale only the size counts: half of 2 x 2 is
// 2, giving 8.
INSTANTIATE_TEST_SUITE_P(
    Scales, RayScaleTest,
    ::testing::Values(
        // Box extents scale per axis: 2 x 3 = 6 tall, 2 x 0.5 = 1 deep.
        ScaleCase{"box_y", box_desc({2, 2, 2}), {1, 3, 1}, {0, 10, 0}, {0, -1, 0}, 7.0f},
        ScaleCase{"box_z", box_desc({2, 2, 2}), {1, 3, 0.5f}, {0, 0, -10}, {0, 0, 1}, 9.5f},
        ScaleCase{"box_negative", box_desc({2, 2, 2}), {-2, 1, 1}, {-10, 0, 0}, {1, 0, 0}, 8.0f},
        // A sphere takes the largest axis, whichever way the ray comes.
        ScaleCase{"sphere_along_x", sphere_desc(1), {1, 4, 2}, {-10, 0, 0}, {1, 0, 0}, 6.0f},
        ScaleCase{"sphere_along_y", sphere_desc(1), {1, 4, 2}, {0, 10, 0}, {0, -1, 0}, 6.0f},
        // The centre offset scales too: centre at y = 2, box 4 tall.
        ScaleCase{"offset_centre", offset_box(), {2, 2, 2}, {0, 10, 0}, {0, -1, 0}, 6.0f},
        // Capsule: height by its own axis (4 x 2 = 8), radius by the larger cross axis (0.5 x 3).
        ScaleCase{"capsule_height", capsule_desc(0.5f, 4, 1), {1, 2, 3}, {0, 10, 0}, {0, -1, 0}, 6.0f},
        ScaleCase{"capsule_radius", capsule_desc(0.5f, 4, 1), {1, 2, 3}, {-10, 0, 0}, {1, 0, 0}, 8.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RescalingAnOwnerResizesItsColliders) {
  place(1, {0, 0, 0}, sphere_desc(1));
  // The collider already exists when the scale changes, so its shape has to be brought up to date:
  // radius 3 is met at 10 - 3 = 7.
  world.set_owner_pose(1, {0, 0, 0}, kIdentity, glm::vec3(3));
  const auto hit = world.raycast({0, 0, -10}, {0, 0, 1}, 50.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 7.0f, kNear);
}

// Three colliders of one owner sit side by side at x = -3, 0 and 3. The owner is the same for all,
// so the collider id alone shows which of them was hit. The one in the middle is a trigger.
TEST_F(PhysicsTest, RayOnABodyReportsTheColliderItHit) {
  ColliderDesc left = box_desc({1, 1, 1});
  left.center = {-3, 0, 0};
  ColliderDesc right = sphere_desc(0.5f);
  right.center = {3, 0, 0};
  const ColliderId left_id = place(1, {0, 0, 10}, left);
  const ColliderId right_id = world.add_collider(1, right);
  ColliderDesc sensor = box_desc({1, 1, 1}, true);
  const ColliderId sensor_id = world.add_collider(1, sensor);
  world.set_body(1, floating_body());

  const struct {
    float x;
    ColliderId expected;
  } cases[] = {{-3, left_id}, {3, right_id}, {0, sensor_id}};
  // Each ray runs straight at one of the three, and `c.x` in the messages tells which one failed.
  for (const auto& c : cases) {
    const auto hit = world.raycast({c.x, 0, 0}, {0, 0, 1}, 50.0f);
    ASSERT_TRUE(hit.has_value()) << c.x;
    EXPECT_EQ(hit->owner, 1u);
    EXPECT_EQ(hit->collider, c.expected) << c.x;
  }
}

// `message` is the part of the error text that must name what is wrong, including the index or
// count at fault where there is one.
struct BadColliderCase {
  const char* name;
  ColliderDesc desc;
  const char* message;
};

class BadColliderTest : public PhysicsTest, public ::testing::WithParamInterface<BadColliderCase> {};

TEST_P(BadColliderTest, IsRejectedWithAClearMessage) {
  try {
    // The owner has no pose or collider yet. Its number must still appear in the message, so that
    // a bad collider can be traced to its object.
    world.add_collider(42, GetParam().desc);
    FAIL() << "no error";
  } catch (const std::invalid_argument& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("owner 42"), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
  }
  // A rejected collider must leave nothing behind. This ray passes through the place where it
  // would have been.
  EXPECT_FALSE(world.raycast({0, 10, 0}, {0, -1, 0}, 50.0f).has_value());
}

// Takes the description by value, so each case breaks a single thing in its own copy of a valid
// one and the error can have no other cause.
ColliderDesc with(ColliderDesc desc, auto change) {
  change(desc);
  return desc;
}

// The quad has 4 vertices and 6 indices. Writing 9 at index 4 points past the vertices, and
// dropping the last index leaves 5, which is not a multiple of three. An empty index list is
// refused too, although 0 is a multiple. Capsule directions end at 2, so 3 is the first one out of
// range.
INSTANTIATE_TEST_SUITE_P(
    Descs, BadColliderTest,
    ::testing::Values(BadColliderCase{"index_past_vertices", with(quad_desc(1), [](auto& d) { d.indices[4] = 9; }),
                                      "index 4 is 9, past the 4 vertices"},
                      BadColliderCase{"partial_triangle", with(quad_desc(1), [](auto& d) { d.indices.pop_back(); }),
                                      "whole triangles, got 5"},
                      BadColliderCase{"no_triangles", with(quad_desc(1), [](auto& d) { d.indices.clear(); }), "got 0"},
                      BadColliderCase{"nan_vertex",
                                      with(quad_desc(1),
                                           [](auto& d) { d.vertices[2].y = std::numeric_limits<float>::quiet_NaN(); }),
                                      "vertex 2 is not finite"},
                      BadColliderCase{"negative_radius", sphere_desc(-1), "radius must be finite and positive"},
                      BadColliderCase{"capsule_direction", capsule_desc(1, 3, 3), "direction 3 must be"},
                      BadColliderCase{"negative_box", box_desc({1, -1, 1}), "box collider size"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, BadOwnerSettingsAreRejected) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Layers run from 0 to 31, one for each bit of the 32-bit ray mask, so 32 and -1 are the nearest
  // values outside.
  EXPECT_THROW(world.set_owner_layer(1, 32), std::invalid_argument);
  EXPECT_THROW(world.set_owner_layer(1, -1), std::invalid_argument);
  EXPECT_THROW(world.set_owner_pose(1, {nan, 0, 0}, kIdentity, glm::vec3(1)), std::invalid_argument);
  EXPECT_THROW(world.set_owner_pose(1, {0, 0, 0}, kIdentity, {1, nan, 1}), std::invalid_argument);
  // A mass of 0 is refused because pushes are divided by it.
  BodySettings massless;
  massless.mass = 0;
  EXPECT_THROW(world.set_body(1, massless), std::invalid_argument);
  BodySettings backwards;
  backwards.drag = -1;
  EXPECT_THROW(world.set_body(1, backwards), std::invalid_argument);
  // Both refused `set_body` calls must leave the owner without a body, not with a half-configured
  // one.
  EXPECT_FALSE(world.has_body(1));
}

}  // namespace
}  // namespace colony::test

namespace colony::test {
namespace {

// A ray that starts just outside a face still meets it: bodies that walk on a face
// cast from a hair's breadth above it.
class RayCloseToAFaceTest : public PhysicsTest, public ::testing::WithParamInterface<float> {};

// A ray passes out of a collider that holds its origin, so an origin a tiny gap outside a face
// must not be mistaken for one inside, or a body standing on the face would find no ground.
TEST_P(RayCloseToAFaceTest, HitsTheFaceAtTheGap) {
  const float gap = GetParam();
  place(3, {0, 0, 0}, box_desc({4, 2, 4}));  // top face at y 1
  // A short and a long ray must agree: the distance found may not depend on how far the ray could
  // have gone. The largest gap, 0.3, is still within the shorter reach.
  for (const float reach : {0.5f, 5.0f}) {
    const auto hit = world.raycast({0.3f, 1.0f + gap, -0.2f}, {0, -1, 0}, reach);
    ASSERT_TRUE(hit.has_value()) << "gap " << gap << ", reach " << reach;
    EXPECT_EQ(hit->owner, 3u);
    EXPECT_NEAR(hit->distance, gap, 1.0e-3f);
    expect_near(hit->normal, {0, 1, 0}, 1.0e-4f);
  }
  // The same check sideways against the box's face at x = 2, so the result does not hold for
  // downward rays alone.
  const auto sphere_side = world.raycast({2.0f + gap, 0.0f, 0.0f}, {-1, 0, 0}, 1.0f);
  ASSERT_TRUE(sphere_side.has_value()) << "side face, gap " << gap;
  EXPECT_NEAR(sphere_side->distance, gap, 1.0e-3f);
}

// The gaps run from 0.0005 to 0.3, with several close together around 0.01, so a cut-off at a
// small distance would show up between neighbouring cases.
INSTANTIATE_TEST_SUITE_P(Gaps, RayCloseToAFaceTest, ::testing::Values(0.0005f, 0.003f, 0.008f, 0.012f, 0.04f, 0.3f));

}  // namespace
}  // namespace colony::test
