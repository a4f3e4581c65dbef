/*
 * Checks how the scene turns a template into live copies and what a template itself does not do.
 * The fixture builds one template, Ant, with two parts and a mix of references: to its own parts,
 * to a part's component and to a scene object. Each test then instantiates that template or
 * destroys it, and compares references, object counts and the counters that Limb keeps. References
 * inside the template must be redirected to the copy's parts, while references to the scene stay
 * as they are. Copies wake during the call, but begin updating only with a following frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scene/scene.h"
#include "probes.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

// A part of a template that points at other parts and at the scene.
class Limb : public Component {
 public:
  Ref<GameObject> part;
  std::vector<Ref<GameObject>> parts;
  Ref<Limb> partner;
  Ref<GameObject> outside;
  int strength = 1;
  bool awoken = false;
  int updates = 0;

  void awake() override {
    awoken = true;
    // Multiplying rather than assigning shows the order of copying and waking: a template value of
    // 4 becomes 40 only if the value is copied first and this runs exactly once.
    strength *= 10;
  }
  void update() override { ++updates; }
  // Lists the references and the strength under names. The two run counters are left out, since
  // they record what happened to one instance and are not settings.
  static void reflect(TypeBuilder<Limb>& t) {
    t.field("part", &Limb::part);
    t.field("parts", &Limb::parts);
    t.field("partner", &Limb::partner);
    t.field("outside", &Limb::outside);
    t.field("strength", &Limb::strength);
  }
};

// Owns something that cannot be copied, so its objects cannot be copied either.
class Unique : public Component {
 public:
  std::unique_ptr<int> value = std::make_unique<int>(1);
  void update() override { ++*value; }
  static void reflect(TypeBuilder<Unique>&) {}
};

}  // namespace
COLONY_REGISTER_COMPONENT(Limb)
COLONY_REGISTER_COMPONENT(Unique)
namespace {

::testing::AssertionResult near(Vec3 actual, Vec3 expected) {
  // The tolerance absorbs float error from rotations, so an exact comparison would be too strict
  // here.
  if (glm::length(actual - expected) <= 1e-4f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

class Templates : public ::testing::Test {
 protected:
  // Template "Ant" with children Head and Leg (Leg inactive); the Ant's Limb points at
  // both parts, at the Leg's Limb and at the scene object Nest.
  Templates()
      : nest(world.object("Nest")),
        ant(world.scene().create_template("Ant")),
        head(world.object("Head", &ant)),
        leg(world.object("Leg", &ant)) {
    ant.set_tag("Ant");
    head.transform().set_local_position({0, 0, 1});
    // An inactive part lets the tests tell waking at the copy from waking at the activation.
    leg.set_active(false);
    Limb& leg_limb = world.add<Limb>(leg);
    Limb& body = world.add<Limb>(ant);
    body.part = head;
    // Own parts and a scene object share one list, so redirection has to be decided for each
    // element and not for the list as a whole.
    body.parts = {Ref<GameObject>(head), Ref<GameObject>(leg), Ref<GameObject>(nest)};
    body.partner = leg_limb;
    body.outside = nest;
    body.strength = 4;
  }
  // The order of these members matters: they are initialised as declared, so the world must come
  // first, and ant must precede head and leg, which are created as its children.
  TestWorld world;
  GameObject& nest;
  GameObject& ant;
  GameObject& head;
  GameObject& leg;
};

TEST_F(Templates, ATemplateRunsNothingAndIsNotFound) {
  world.frames(3);
  EXPECT_FALSE(ant.get_component<Limb>()->awoken);
  EXPECT_EQ(ant.get_component<Limb>()->updates, 0);
  EXPECT_EQ(world.scene().find_with_tag("Ant"), nullptr);
  EXPECT_EQ(world.scene().find_template("Ant"), &ant);
  EXPECT_EQ(world.scene().find("#Ant/Head"), &head);
  EXPECT_EQ(head.path(), "#Ant/Head");
  EXPECT_EQ(world.scene().object_count(), 1u) << "only Nest is in the scene";
}

TEST_F(Templates, DestroyingATemplateTakesItsPartsButNothingOfTheScene) {
  world.scene().instantiate(ant, {0, 0, 0}, kIdentityRotation);
  // Nest plus the copy's Ant, Head and Leg make 4; the template's three objects are not counted.
  EXPECT_EQ(world.scene().object_count(), 4u);
  Ref<GameObject> head_ref(head);
  world.scene().destroy(ant);
  // The checks come after a frame, so the test does not demand that destroy takes effect at once.
  world.frames(1);
  EXPECT_FALSE(head_ref);
  EXPECT_EQ(world.scene().find_template("Ant"), nullptr);
  EXPECT_EQ(world.scene().object_count(), 4u) << "the copy and Nest stay";
}

TEST_F(Templates, ACopyPointsAtItsOwnPartsAndKeepsOutsideReferences) {
  GameObject& copy = world.scene().instantiate(ant, {5, 0, 0}, angle_axis(90, kWorldUp));
  Limb& body = *copy.get_component<Limb>();
  GameObject* copy_head = copy.find_child("Head");
  GameObject* copy_leg = copy.find_child("Leg");
  ASSERT_NE(copy_head, nullptr);
  ASSERT_NE(copy_leg, nullptr);
  EXPECT_NE(copy_head, &head);

  EXPECT_EQ(body.part.get(), copy_head);
  ASSERT_EQ(body.parts.size(), 3u);
  EXPECT_EQ(body.parts[0].get(), copy_head);
  EXPECT_EQ(body.parts[1].get(), copy_leg);
  EXPECT_EQ(body.parts[2].get(), &nest);
  EXPECT_EQ(body.partner.get(), copy_leg->get_component<Limb>());
  EXPECT_EQ(body.outside.get(), &nest);
  // The template's own references are untouched.
  EXPECT_EQ(ant.get_component<Limb>()->part.get(), &head);

  EXPECT_TRUE(near(copy.transform().position(), {5, 0, 0}));
  // The head sits at (0, 0, 1) in the ant. The quarter turn about the up axis carries that offset
  // to (1, 0, 0), and the copy's position of (5, 0, 0) brings it to (6, 0, 0).
  EXPECT_TRUE(near(copy_head->transform().position(), {6, 0, 0}));
  EXPECT_EQ(copy.tag(), "Ant");
  EXPECT_EQ(world.scene().find_with_tag("Ant"), &copy);
}

TEST_F(Templates, ACopyWakesDuringTheCopySoTheCallerCanUseItAtOnce) {
  GameObject& copy = world.scene().instantiate(ant, {0, 0, 0}, kIdentityRotation);
  Limb& body = *copy.get_component<Limb>();
  EXPECT_TRUE(body.awoken);
  EXPECT_EQ(body.strength, 40) << "field values are copied, then the creation step runs";
  // The inactive part waits for its activation.
  Limb& leg_limb = *copy.find_child("Leg")->get_component<Limb>();
  EXPECT_FALSE(leg_limb.awoken);
  copy.find_child("Leg")->set_active(true);
  EXPECT_TRUE(leg_limb.awoken);
  world.frames(2);
  EXPECT_EQ(body.updates, 2);
}

TEST_F(Templates, CopiesAreIndependentOfEachOther) {
  GameObject& first = world.scene().instantiate(ant, {0, 0, 0}, kIdentityRotation);
  GameObject& second = world.scene().instantiate(ant, {1, 0, 0}, kIdentityRotation, &nest);
  EXPECT_EQ(second.parent(), &nest);
  EXPECT_TRUE(near(second.transform().position(), {1, 0, 0}));
  // Held across the destruction of the first copy, to show that the second copy's reference does
  // not lead into the first.
  Ref<GameObject> second_head = second.get_component<Limb>()->part;
  EXPECT_EQ(second_head.get(), second.find_child("Head"));
  const size_t count = world.scene().object_count();
  world.scene().destroy(first);
  world.frames(1);
  EXPECT_TRUE(second_head);
  // Nest and two copies of three objects give 7 before; destroying one copy with its parts leaves
  // 4.
  EXPECT_EQ(world.scene().object_count(), count - 3);
  EXPECT_EQ(world.scene().find_template("Ant"), &ant);
  // The template still makes complete copies.
  GameObject& third = world.scene().instantiate(ant, {0, 0, 0}, kIdentityRotation);
  EXPECT_EQ(third.get_component<Limb>()->part.get(), third.find_child("Head"));
}

TEST_F(Templates, ACopyThatCannotBeMadeLeavesNothingBehind) {
  world.add<Unique>(leg);  // the last part: the copy fails after the others were made
  const size_t count = world.scene().object_count();
  try {
    world.scene().instantiate(ant, {0, 0, 0}, kIdentityRotation);
    ADD_FAILURE() << "copied";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("Unique"));
    EXPECT_THAT(e.what(), ::testing::HasSubstr("#Ant/Leg"));
  }
  EXPECT_EQ(world.scene().object_count(), count);
  world.frames(2);  // no step reaches a half-made copy
  // The template's own Limbs still exist but are not found, so any hit here would be a leftover of
  // the failed copy.
  EXPECT_EQ(world.scene().find_components<Limb>().size(), 0u);
}

TEST_F(Templates, ACopyMadeDuringAStepStartsNextFrame) {
  journal().clear();
  GameObject& spawner = world.object("Spawner");
  GameObject* made = nullptr;
  world.add<Stepper>(spawner).on_update = [&](Stepper&) {
    // The guard limits the test to one copy. The lambda holds the test's local variables by
    // reference, so frames must run only while this body is still active.
    if (!made) made = &world.scene().instantiate(ant, {0, 0, 0}, kIdentityRotation);
  };
  world.frames(1);
  ASSERT_NE(made, nullptr);
  // The copy was made in the middle of this frame's updates and must not join them; the next frame
  // brings its count to 1.
  EXPECT_EQ(made->get_component<Limb>()->updates, 0);
  world.frames(1);
  EXPECT_EQ(made->get_component<Limb>()->updates, 1);
}

}  // namespace
}  // namespace colony::test
