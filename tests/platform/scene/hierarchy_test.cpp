/*
 * Checks the object tree: how poses combine down it, how activity passes from ancestors to
 * descendants, and how searches walk it. The Hierarchy fixture gives its tests the same turned and
 * scaled parent with one child, with numbers chosen so that a mistake in order, sign or scale
 * gives a different point. Many tests change the pose step by step, so a later expectation depends
 * on the calls before it. TagSearch builds its own tree, because there the order of creation
 * matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scene/scene.h"
#include "probes.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using ::testing::ElementsAre;

::testing::AssertionResult near(Vec3 actual, Vec3 expected) {
  // Allows a distance of 0.0001, since the quarter turns go through floating-point quaternions and
  // do not give exact zeros.
  if (glm::length(actual - expected) <= 1e-4f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Turns about the up axis; a positive angle is to the right, so yaw(90) takes forward (0, 0, 1) to
// (1, 0, 0) and right (1, 0, 0) to (0, 0, -1).
Quat yaw(float degrees) { return angle_axis(degrees, kWorldUp); }

class Hierarchy : public ::testing::Test {
 protected:
  // Parent at (10, 0, 0), turned 90 degrees to the right, scale 2; its child one unit
  // ahead, turned a further 90 degrees.
  Hierarchy() : parent(world.object("Parent")), child(world.object("Child", &parent)) {
    parent.transform().set_local_position({10, 0, 0});
    parent.transform().set_local_rotation(yaw(90));
    parent.transform().set_local_scale(Vec3(2));
    child.transform().set_local_position({0, 0, 1});
    child.transform().set_local_rotation(yaw(90));
  }
  // The declaration order is needed: members are initialised in this order, and both references
  // come from the world, the child's also from the parent.
  TestWorld world;
  GameObject& parent;
  GameObject& child;
};

TEST_F(Hierarchy, WorldPoseComposesParentOffsetRotationAndScale) {
  Transform& t = child.transform();
  // The child's (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0), then moved by (10, 0, 0).
  // Moving before turning or skipping the scale would give another point.
  EXPECT_TRUE(near(t.position(), {12, 0, 0}));
  // The two quarter turns add up to 180 degrees, so forward and right are both reversed.
  EXPECT_TRUE(near(t.forward(), {0, 0, -1}));
  EXPECT_TRUE(near(t.right(), {-1, 0, 0}));
  EXPECT_TRUE(near(t.lossy_scale(), Vec3(2)));
  EXPECT_NEAR(t.euler_angles().y, 180.0f, 1e-3f);
  EXPECT_NEAR(t.local_euler_angles().y, 90.0f, 1e-3f);

  GameObject& grandchild = world.object("Grandchild", &child);
  grandchild.transform().set_local_position({1, 0, 0});
  // One unit along the child's right becomes two with its scale of 2, and the half turn points it
  // to -x: 12 - 2 = 10. transform_point must agree with the position of a real child.
  EXPECT_TRUE(near(grandchild.transform().position(), {10, 0, 0}));
  EXPECT_TRUE(near(child.transform().transform_point({1, 0, 0}), {10, 0, 0}));
  EXPECT_TRUE(near(child.transform().inverse_transform_point({10, 0, 0}), {1, 0, 0}));
}

TEST_F(Hierarchy, SettingTheWorldPoseWritesTheLocalOne) {
  Transform& t = child.transform();
  t.set_position({10, 0, -4});
  // Undoes the parent in reverse order: minus (10, 0, 0) leaves (0, 0, -4), turning back gives (4,
  // 0, 0), and dividing by 2 gives (2, 0, 0).
  EXPECT_TRUE(near(t.local_position(), {2, 0, 0}));
  EXPECT_TRUE(near(t.position(), {10, 0, -4}));
  t.set_rotation(kIdentityRotation);
  EXPECT_TRUE(near(t.forward(), {0, 0, 1}));
  // To face world forward under a parent turned by 90 degrees, the local rotation has to be -90,
  // whose forward is -x.
  EXPECT_TRUE(near(forward_of(t.local_rotation()), {-1, 0, 0}));
  t.set_euler_angles({0, 45, 0});
  EXPECT_NEAR(t.euler_angles().y, 45.0f, 1e-3f);
  // 45 - 90 is -45, and angles are reported from 0 up to 360, hence 315.
  EXPECT_NEAR(t.local_euler_angles().y, 315.0f, 1e-3f);
}

TEST_F(Hierarchy, DirectionsIgnoreTranslationAndOnlyTheInverseUndoesScale) {
  Transform& t = child.transform();  // world forward is -z, lossy scale 2
  EXPECT_TRUE(near(t.transform_direction({0, 0, 1}), {0, 0, -1}));
  // The half turn gives (0, 0, -1) and the scale of 2 halves it. The forward call above keeps its
  // length, so the two are not inverses of each other; code that relies on this would notice a
  // change.
  EXPECT_TRUE(near(t.inverse_transform_direction({0, 0, 1}), {0, 0, -0.5f}));
  EXPECT_TRUE(near(t.inverse_transform_direction({0, 4, 0}), {0, 2, 0}));
}

TEST_F(Hierarchy, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
  child.set_parent(nullptr);
  EXPECT_EQ(child.parent(), nullptr);
  // Without a parent, local and world are the same, so the local position takes over the old world
  // value.
  EXPECT_TRUE(near(child.transform().local_position(), {12, 0, 0}));
  EXPECT_TRUE(near(child.transform().forward(), {0, 0, -1}));
  ASSERT_EQ(world.scene().roots().size(), 2u);

  child.set_parent(&parent, false);
  EXPECT_TRUE(near(child.transform().local_position(), {12, 0, 0}));
  // Here the local (12, 0, 0) is kept and the world pose moves: 24 after scaling, turned to (0, 0,
  // -24), plus the parent's (10, 0, 0).
  EXPECT_TRUE(near(child.transform().position(), {10, 0, -24}));

  // A cycle is refused.
  parent.set_parent(&child);
  EXPECT_EQ(parent.parent(), nullptr);
}

TEST_F(Hierarchy, TranslateRotateAroundAndLookAt) {
  Transform& t = child.transform();  // at (12, 0, 0) facing -z
  t.translate({0, 0, 1});            // own forward
  // Moves by one world unit, not two: the step is turned into the object's own direction but not
  // scaled.
  EXPECT_TRUE(near(t.position(), {12, 0, -1}));
  t.translate({0, 0, 1}, Space::World);
  EXPECT_TRUE(near(t.position(), {12, 0, 0}));

  t.rotate_around({10, 0, 0}, kWorldUp, 90);  // (2, 0, 0) from the point turns to (0, 0, -2)
  EXPECT_TRUE(near(t.position(), {10, 0, -2}));
  // The orbit turns the object as well as moving it, so -z becomes -x.
  EXPECT_TRUE(near(t.forward(), {-1, 0, 0}));

  // The target is straight above, where the view direction is parallel to world up and roll is
  // undefined, so only forward is checked.
  t.look_at({10, 5, -2});
  EXPECT_TRUE(near(t.forward(), {0, 1, 0}));
  t.look_at({20, 0, -2});
  EXPECT_TRUE(near(t.forward(), {1, 0, 0}));
  // After that vertical look, a level target must bring up back to world up, with no roll left
  // over.
  EXPECT_TRUE(near(t.up(), {0, 1, 0}));
}

TEST_F(Hierarchy, ActiveInTheSceneNeedsEveryAncestorActive) {
  GameObject& grandchild = world.object("Grandchild", &child);
  const struct {
    // The first three are each object's own switch; the next two are the expected results once
    // ancestors count. In the third row the grandchild is on but still out of the scene, because
    // the child above it is off.
    bool parent_on, child_on, grandchild_on;
    bool child_in_scene, grandchild_in_scene;
  } cases[] = {
      {true, true, true, true, true},   {false, true, true, false, false},   {true, false, true, false, false},
      {true, true, false, true, false}, {false, false, false, false, false},
  };
  for (const auto& c : cases) {
    parent.set_active(c.parent_on);
    child.set_active(c.child_on);
    grandchild.set_active(c.grandchild_on);
    EXPECT_EQ(child.active_self(), c.child_on);
    EXPECT_EQ(child.active_in_hierarchy(), c.child_in_scene);
    EXPECT_EQ(grandchild.active_in_hierarchy(), c.grandchild_in_scene);
  }
  // Moving an object under an inactive parent takes it out of the scene's steps.
  parent.set_active(true);
  child.set_active(true);
  grandchild.set_active(true);
  GameObject& off = world.object("Off");
  off.set_active(false);
  grandchild.set_parent(&off);
  EXPECT_FALSE(grandchild.active_in_hierarchy());
  // Its own switch is untouched by the move, so activating "Off" or moving it out again is enough
  // to bring it back.
  EXPECT_TRUE(grandchild.active_self());
}

TEST_F(Hierarchy, LookUpsByNameAndPathSeeInactiveObjects) {
  GameObject& hidden = world.object("Hidden", &child);
  hidden.set_active(false);
  EXPECT_EQ(child.find_child("Hidden"), &hidden);
  // A path given to an object starts at its children and leaves out the object's own name; a path
  // given to the scene starts with a root's name.
  EXPECT_EQ(parent.find("Child/Hidden"), &hidden);
  EXPECT_EQ(world.scene().find("Parent/Child/Hidden"), &hidden);
  EXPECT_EQ(hidden.path(), "Parent/Child/Hidden");
  EXPECT_EQ(world.scene().find("Parent/Nobody"), nullptr);
  EXPECT_EQ(world.scene().find("Child"), nullptr) << "paths start at a root";
  EXPECT_TRUE(hidden.is_descendant_of(parent));
}

TEST(TagSearch, FindsActiveObjectsDepthFirstInCreationOrder) {
  TestWorld world;
  Scene& scene = world.scene();
  GameObject& first = world.object("First");
  GameObject& second = world.object("Second");
  GameObject& late_child = world.object("LateChild", &first);  // made after Second, found before it
  GameObject& hidden = world.object("Hidden", &second);
  // A template holds the same tag but is not part of the live scene, so the searches below must
  // leave it out.
  GameObject& model = scene.create_template("Model");
  for (GameObject* o : {&first, &second, &late_child, &hidden, &model}) o->set_tag("Food");
  hidden.set_active(false);

  auto names = [&] {
    std::vector<std::string> out;
    std::vector<GameObject*> found;
    scene.find_all_with_tag("Food", found);
    for (GameObject* o : found) out.push_back(o->name());
    return out;
  };
  EXPECT_THAT(names(), ElementsAre("First", "LateChild", "Second"));
  EXPECT_EQ(scene.find_with_tag("Food"), &first);
  EXPECT_EQ(scene.find_with_tag("Nothing"), nullptr);

  // This hides LateChild too, through its ancestor, so Second becomes the first match.
  first.set_active(false);
  EXPECT_THAT(names(), ElementsAre("Second"));
  EXPECT_EQ(scene.find_with_tag("Food"), &second);

  // Component searches follow the same order and rule.
  first.set_active(true);
  journal().clear();
  // Added to Second before LateChild, so the order below shows that the search follows the tree
  // and not the order in which components were added.
  Probe& in_second = world.add<Probe>(second);
  Probe& in_child = world.add<Probe>(late_child);
  world.add<Probe>(hidden);
  EXPECT_EQ(scene.find_component<Probe>(), &in_child);
  EXPECT_THAT(scene.find_components<Probe>(), ElementsAre(&in_child, &in_second));
}

}  // namespace
}  // namespace colony::test
