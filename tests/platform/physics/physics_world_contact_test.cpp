/*
 * Checks which contact events a step produces for pairs of owners and what becomes of them when
 * something is removed or switched off. A solid pair reports `Begin` on the first touching step
 * and `Stay` on each later one, while a trigger pair reports a single `TriggerBegin` per entry.
 * The end of a contact shows as the absence of events. `contact_events` describes the latest step,
 * so the tests read it after each step they care about, and `events_between` narrows it to one
 * pair.
 */
#include <optional>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace colony::test {
namespace {

// The ground has the smaller id, and the check that it is reported as `a` relies on this.
constexpr PhysicsOwner kGround = 1;
constexpr PhysicsOwner kBall = 2;

// Keeps just the kinds, so one comparison covers both how many events there are and what they are.
std::vector<ContactKind> kinds(const std::vector<ContactEvent>& events) {
  std::vector<ContactKind> result;
  for (const ContactEvent& e : events) {
    result.push_back(e.kind);
  }
  return result;
}

TEST_F(PhysicsTest, ContactBeginsOnceThenStaysEveryStep) {
  ground(kGround);
  place(kBall, {0, 1.0f, 0}, sphere_desc(0.5f));
  world.set_body(kBall, BodySettings{});
  int first_touch = -1;
  for (int i = 0; i < 80; ++i) {
    step();
    const auto events = events_between(kGround, kBall);
    // The pair's events must be all the events there are.
    EXPECT_EQ(events.size(), world.contact_events().size());
    // Until the first touch a step may bring nothing or a single `Begin`. From then on each step
    // must bring exactly one `Stay`, so a bounce that broke the contact would fail here.
    if (first_touch < 0) {
      ASSERT_LE(events.size(), 1u);
      if (!events.empty()) {
        first_touch = i;
        EXPECT_EQ(events[0].kind, ContactKind::Begin);
        EXPECT_EQ(events[0].a, kGround);  // pairs come ordered, one per step
        EXPECT_EQ(events[0].b, kBall);
      }
    } else {
      ASSERT_EQ(kinds(events), std::vector<ContactKind>{ContactKind::Stay}) << "step " << i;
    }
  }
  // Half a unit of fall takes about 0.32 s, some 16 steps.
  EXPECT_GE(first_touch, 12);
  // `first_touch` counts from 0, so the sixteenth step is stored as 15. The bounds leave a few
  // steps of play on either side.
  EXPECT_LE(first_touch, 18);
}

TEST_F(PhysicsTest, ABodyOfSeveralCollidersMakesOneEventPerPair) {
  ground(kGround);
  ColliderDesc left = box_desc({1, 1, 1});
  left.center = {-1, 0, 0};
  ColliderDesc right = box_desc({1, 1, 1});
  right.center = {1, 0, 0};
  place(kBall, {0, 0.5f, 0}, left);
  world.add_collider(kBall, right);
  world.add_collider(kBall, box_desc({0.5f, 0.5f, 0.5f}, true));  // its own trigger does not report itself
  world.set_body(kBall, BodySettings{});
  step();
  // Two boxes touch the ground at once, yet the owners form one pair and give one event.
  EXPECT_EQ(kinds(world.contact_events()), std::vector<ContactKind>{ContactKind::Begin});
  step();
  EXPECT_EQ(kinds(world.contact_events()), std::vector<ContactKind>{ContactKind::Stay});
}

// Combines two separate properties: whether the collider is a trigger, and whether the owner has
// no body, a kinematic one or a dynamic one.
enum class Role { Static, Kinematic, Dynamic, StaticTrigger, KinematicTrigger, DynamicTrigger };

struct PairCase {
  const char* name;
  Role a;
  Role b;
  std::optional<ContactKind> expected;
};

class PairRuleTest : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {
 protected:
  // Static roles return before `set_body`, because having no body is what makes an owner static.
  // Being a trigger is set on the collider, being kinematic on the body.
  void make(PhysicsOwner owner, Role role, float x) {
    const bool trigger = role == Role::StaticTrigger || role == Role::KinematicTrigger || role == Role::DynamicTrigger;
    place(owner, {x, 0, 0}, box_desc({1, 1, 1}, trigger));
    if (role == Role::Static || role == Role::StaticTrigger) {
      return;
    }
    BodySettings settings = floating_body();
    settings.kinematic = role == Role::Kinematic || role == Role::KinematicTrigger;
    world.set_body(owner, settings);
  }
};

// Two overlapping unit boxes.
TEST_P(PairRuleTest, ReportsOnlyPairsWithAMovingBodyOrATrigger) {
  // Unit boxes with centres 0.8 apart overlap by 0.2, so the pair is already touching in the first
  // step.
  make(1, GetParam().a, 0.0f);
  make(2, GetParam().b, 0.8f);
  step();
  const auto events = events_between(1, 2);
  if (GetParam().expected) {
    EXPECT_EQ(kinds(events), std::vector<ContactKind>{*GetParam().expected});
  } else {
    EXPECT_TRUE(events.empty());
  }
}

// Without a trigger, one side must be dynamic: a kinematic body against static geometry or another
// kinematic body reports nothing. With a trigger on either side an event comes in all the listed
// pairs, even for a static trigger over a static box, where neither owner has a body. It is then
// `TriggerBegin`, also when the trigger belongs to a dynamic body.
INSTANTIATE_TEST_SUITE_P(
    Roles, PairRuleTest,
    ::testing::Values(PairCase{"static_static", Role::Static, Role::Static, std::nullopt},
                      PairCase{"static_kinematic", Role::Static, Role::Kinematic, std::nullopt},
                      PairCase{"kinematic_kinematic", Role::Kinematic, Role::Kinematic, std::nullopt},
                      PairCase{"dynamic_static", Role::Dynamic, Role::Static, ContactKind::Begin},
                      PairCase{"kinematic_dynamic", Role::Kinematic, Role::Dynamic, ContactKind::Begin},
                      PairCase{"dynamic_dynamic", Role::Dynamic, Role::Dynamic, ContactKind::Begin},
                      PairCase{"trigger_static", Role::StaticTrigger, Role::Static, ContactKind::TriggerBegin},
                      PairCase{"kinematic_trigger", Role::Kinematic, Role::StaticTrigger, ContactKind::TriggerBegin},
                      PairCase{"trigger_trigger", Role::StaticTrigger, Role::KinematicTrigger,
                               ContactKind::TriggerBegin},
                      PairCase{"body_trigger_static", Role::DynamicTrigger, Role::Static, ContactKind::TriggerBegin}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TriggerBeginsOncePerEntry) {
  constexpr PhysicsOwner kZone = 1;
  constexpr PhysicsOwner kVisitor = 2;
  // The zone spans -1 to 1. With its radius of 0.25 the visitor overlaps it while its centre is
  // within 1.25.
  place(kZone, {0, 0, 0}, box_desc({2, 2, 2}, true));
  place(kVisitor, {-5, 0, 0}, sphere_desc(0.25f));
  BodySettings settings = floating_body();
  settings.kinematic = true;
  world.set_body(kVisitor, settings);

  // Walk through the zone and back again; x from -5 to 5 and back.
  int entries = 0;
  int steps_inside = 0;
  for (int i = 0; i <= 200; ++i) {
    // Reaches x = 5 at i = 100 and is back at -5 at i = 200, so the visitor leaves completely on
    // both sides and enters twice.
    const float x = i <= 100 ? -5.0f + 0.1f * static_cast<float>(i) : 5.0f - 0.1f * static_cast<float>(i - 100);
    world.set_owner_pose(kVisitor, {x, 0, 0}, kIdentity, glm::vec3(1));
    step();
    for (const ContactEvent& e : events_between(kZone, kVisitor)) {
      // Nothing but `TriggerBegin` may come: no event while the visitor stays inside and none when
      // it leaves.
      ASSERT_EQ(e.kind, ContactKind::TriggerBegin);
      ++entries;
    }
    if (std::abs(x) < 1.0f) {
      ++steps_inside;
    }
  }
  // Guards the count below. Two entries mean something only if the visitor spent many steps inside
  // the zone, each of which could have reported again.
  EXPECT_GT(steps_inside, 20);
  EXPECT_EQ(entries, 2);
}

TEST_F(PhysicsTest, RemovingAnOwnerMidContactLeavesNoEventsBehind) {
  ground(kGround);
  place(kBall, {0, 0.5f, 0}, sphere_desc(0.5f));
  world.set_body(kBall, BodySettings{});
  // A second ball on the same ground serves as the control, since its contact must live through
  // the removal of the first.
  place(3, {5, 0.5f, 0}, sphere_desc(0.5f));
  world.set_body(3, BodySettings{});
  step(3);
  ASSERT_EQ(events_between(kGround, kBall).size(), 1u);

  world.remove_owner(kBall);
  // The removed owner's events leave the current list at once, without a step, while those of the
  // other ball stay.
  EXPECT_TRUE(events_between(kGround, kBall).empty());
  EXPECT_EQ(events_between(kGround, 3).size(), 1u);
  step();
  EXPECT_TRUE(events_between(kGround, kBall).empty());
  EXPECT_EQ(kinds(events_between(kGround, 3)), std::vector<ContactKind>{ContactKind::Stay});

  // The same key reused later is a new pair.
  place(kBall, {0, 0.5f, 0}, sphere_desc(0.5f));
  world.set_body(kBall, BodySettings{});
  step();
  // `Begin` and not `Stay`: the removal also forgot that the pair had been touching.
  EXPECT_EQ(kinds(events_between(kGround, kBall)), std::vector<ContactKind>{ContactKind::Begin});
}

TEST_F(PhysicsTest, RemovingAColliderMidContactEndsItsPairUnlessAnotherTouches) {
  ground(kGround);
  ColliderDesc left = box_desc({1, 1, 1});
  left.center = {-1, 0, 0};
  ColliderDesc right = box_desc({1, 1, 1});
  right.center = {1, 0, 0};
  const ColliderId left_id = place(kBall, {0, 0.5f, 0}, left);
  const ColliderId right_id = world.add_collider(kBall, right);
  world.set_body(kBall, BodySettings{});
  step(3);
  ASSERT_EQ(kinds(events_between(kGround, kBall)), std::vector<ContactKind>{ContactKind::Stay});

  world.remove_collider(left_id);
  step();
  // The right box still touches, so the pair carries on with `Stay`. Losing one of its colliders
  // does not restart the contact.
  EXPECT_EQ(kinds(events_between(kGround, kBall)), std::vector<ContactKind>{ContactKind::Stay});
  world.remove_collider(right_id);
  step();
  // With the last touching collider gone the pair falls silent; no closing event is reported.
  EXPECT_TRUE(world.contact_events().empty());
}

TEST_F(PhysicsTest, InactiveOwnersAndDisabledCollidersMakeNoContacts) {
  ground(kGround);
  const ColliderId ball_collider = place(kBall, {0, 0.5f, 0}, sphere_desc(0.5f));
  // Without gravity the ball keeps its place just touching the ground, so the contacts below come
  // and go through the switches alone.
  BodySettings settings = floating_body();
  world.set_body(kBall, settings);
  step();
  ASSERT_EQ(kinds(events_between(kGround, kBall)), std::vector<ContactKind>{ContactKind::Begin});

  world.set_owner_active(kBall, false);
  // Deactivating an owner clears its events before the next step. Reactivating it starts the
  // contact afresh with `Begin`.
  EXPECT_TRUE(world.contact_events().empty());
  step();
  EXPECT_TRUE(world.contact_events().empty());
  world.set_owner_active(kBall, true);
  step();
  EXPECT_EQ(kinds(events_between(kGround, kBall)), std::vector<ContactKind>{ContactKind::Begin});

  // The same cycle through the collider's own switch, with the events read after the step.
  world.set_collider_enabled(ball_collider, false);
  step();
  EXPECT_TRUE(world.contact_events().empty());
  world.set_collider_enabled(ball_collider, true);
  step();
  EXPECT_EQ(kinds(events_between(kGround, kBall)), std::vector<ContactKind>{ContactKind::Begin});
}

TEST_F(PhysicsTest, AnInactiveOwnerIsNotSimulated) {
  place(kBall, {0, 10, 0}, sphere_desc(0.5f));
  world.set_body(kBall, BodySettings{});
  world.set_owner_active(kBall, false);
  step(10);
  EXPECT_FLOAT_EQ(position_of(kBall).y, 10.0f);
  // Gravity must not build up speed meanwhile either, or the ball would leap away on being
  // activated.
  EXPECT_FLOAT_EQ(world.velocity(kBall).y, 0.0f);
}

}  // namespace
}  // namespace colony::test
