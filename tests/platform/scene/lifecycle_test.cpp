/*
 * Checks which lifecycle and per-frame callbacks a component receives, and in what order, as its
 * object is made, switched on and off, and destroyed. The probes write each callback as object
 * name, dot and step into one journal, the test world runs frames of a chosen length, and each
 * test that runs components compares the journal with the sequence or counts it expects. Callbacks
 * caused by a switch are expected at once, while start, the steps and destruction need a frame to
 * run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scene/scene.h"
#include "probes.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Lifecycle : public ::testing::Test {
 protected:
  // The journal is a function-local static, so entries left by an earlier test in the same process
  // would upset the exact comparisons.
  void SetUp() override { journal().clear(); }
  // The added dot ends the name: asking for A looks for "A." and passes over objects whose longer
  // names merely begin with A.
  std::vector<std::string> of(const std::string& name) const { return journal().starting_with(name + "."); }
  TestWorld world;
};

TEST_F(Lifecycle, CreationRunsWhenTheObjectFirstBecomesActive) {
  GameObject& shown = world.object("Shown");
  world.add<Probe>(shown);
  EXPECT_THAT(of("Shown"), ElementsAre("Shown.awake", "Shown.on_enable"));

  GameObject& hidden = world.object("Hidden");
  hidden.set_active(false);
  world.add<Probe>(hidden);
  GameObject& parent = world.object("Parent");
  parent.set_active(false);
  GameObject& child = world.object("Child", &parent);
  world.add<Probe>(child);
  // Frames pass while both are off, so a start or step that ignored the object's own flag or its
  // parent's would show up here.
  world.frames(2);
  EXPECT_THAT(of("Hidden"), IsEmpty());
  EXPECT_THAT(of("Child"), IsEmpty());

  hidden.set_active(true);
  EXPECT_THAT(of("Hidden"), ElementsAre("Hidden.awake", "Hidden.on_enable"));
  // The child's own flag was on all along; switching its parent is enough to wake it, within this
  // call.
  parent.set_active(true);
  EXPECT_THAT(of("Child"), ElementsAre("Child.awake", "Child.on_enable"));

  // Creation happens once: a second activation only enables.
  hidden.set_active(false);
  hidden.set_active(true);
  world.frames(1);
  // The off and on switches came before any frame ran with the object active, so start, which
  // waits for a frame, is last and sees only the final state.
  EXPECT_THAT(of("Hidden"),
              ElementsAre("Hidden.awake", "Hidden.on_enable", "Hidden.on_disable", "Hidden.on_enable", "Hidden.start"));
}

TEST_F(Lifecycle, StartRunsOnceBeforeTheFirstStepOfAnyKind) {
  world.add<Stepper>(world.object("A"));
  world.frames(2);  // 1/60 s frames: the first physics step is due in the second frame
  EXPECT_THAT(of("A"), ElementsAre("A.awake", "A.on_enable", "A.start", "A.update", "A.late_update", "A.fixed_update",
                                   "A.update", "A.late_update"));
}

TEST_F(Lifecycle, AComponentAddedDuringAnUpdateStartsNextFrame) {
  Stepper& maker = world.add<Stepper>(world.object("Maker"));
  GameObject& made = world.object("Made");
  maker.on_update = [&made](Stepper&) {
    // The hook runs in every update of Maker, so without this check the second frame would add
    // another Stepper and its entries would spoil the list below.
    if (made.components().empty()) made.add_component<Stepper>();
  };
  // Frames too short for a physics step.
  world.frames(1, 0.005f);
  // Waking and enabling happen inside add_component, but start is held back even though the
  // frame's late updates were still to come.
  EXPECT_THAT(of("Made"), ElementsAre("Made.awake", "Made.on_enable"));
  world.frames(1, 0.005f);
  EXPECT_THAT(of("Made"), ElementsAre("Made.awake", "Made.on_enable", "Made.start", "Made.update", "Made.late_update"));
}

TEST_F(Lifecycle, ASceneLoadRunsEveryCreationStepBeforeAnyStart) {
  world.load_text(R"({"format": 1, "objects": [
    {"name": "A", "components": [{"type": "SceneStepper"}],
     "children": [{"name": "B", "components": [{"type": "SceneStepper"}]}]},
    {"name": "Later", "active": false, "components": [{"type": "ScenePassiveProbe"}]},
    {"name": "C", "components": [{"type": "ScenePassiveProbe"}, {"type": "SceneStepper", "enabled": false}]}
  ]})");
  // Scene order, and nothing started yet.
  EXPECT_THAT(journal().entries(),
              ElementsAre("A.awake", "A.on_enable", "B.awake", "B.on_enable", "C.awake", "C.on_enable", "C.awake"));
  journal().clear();
  world.frames(1);
  // C has two components but starts once: the passive probe starts, while the disabled stepper was
  // only woken, which is the last C.awake in the load list with no on_enable after it. Being
  // disabled, it also gets no update.
  EXPECT_THAT(journal().entries(),
              ElementsAre("A.start", "B.start", "C.start", "A.update", "B.update", "A.late_update", "B.late_update"));
  journal().clear();
  world.scene().find("Later")->set_active(true);
  EXPECT_THAT(journal().entries(), ElementsAre("Later.awake", "Later.on_enable"));
}

// One way to stop a component's steps and its exact reverse. Both functions take the parent, the
// object and the component so that each case can switch a different one of them; the lambdas
// capture nothing, so plain function pointers hold them.
struct Blocker {
  const char* name;
  void (*block)(GameObject& parent, GameObject& object, Component& component);
  void (*unblock)(GameObject& parent, GameObject& object, Component& component);
};

TEST_F(Lifecycle, StepsRunOnlyWhileEnabledAndActiveInTheScene) {
  const Blocker blockers[] = {
      {"component disabled", [](GameObject&, GameObject&, Component& c) { c.set_enabled(false); },
       [](GameObject&, GameObject&, Component& c) { c.set_enabled(true); }},
      {"object inactive", [](GameObject&, GameObject& o, Component&) { o.set_active(false); },
       [](GameObject&, GameObject& o, Component&) { o.set_active(true); }},
      {"parent inactive", [](GameObject& p, GameObject&, Component&) { p.set_active(false); },
       [](GameObject& p, GameObject&, Component&) { p.set_active(true); }},
  };
  for (const Blocker& blocker : blockers) {
    SCOPED_TRACE(blocker.name);
    journal().clear();
    GameObject& parent = world.object("Parent");
    GameObject& object = world.object("S", &parent);
    Stepper& stepper = world.add<Stepper>(object);
    world.frames(3);
    blocker.block(parent, object, stepper);
    EXPECT_FALSE(stepper.is_active_and_enabled());
    // Counted after the switch, so the on_disable it caused is already included and the five
    // blocked frames must add nothing at all.
    const size_t before = journal().entries().size();
    world.frames(5);
    EXPECT_EQ(journal().entries().size(), before) << "a step ran while blocked";
    blocker.unblock(parent, object, stepper);
    world.frames(3);
    // Three frames before the block and three after it give 6; the five blocked frames are not
    // made up for later. Enabling counts 2, once at creation and once on unblocking, but start
    // stays at 1.
    EXPECT_EQ(journal().count("S.update"), 6u);
    EXPECT_EQ(journal().count("S.late_update"), 6u);
    EXPECT_EQ(journal().count("S.on_disable"), 1u);
    EXPECT_EQ(journal().count("S.on_enable"), 2u);
    EXPECT_EQ(journal().count("S.start"), 1u);
    // The next case makes objects with the same names, so this tree has to be gone first or its
    // stepper would add to the S counts. The entries of its destruction are dropped by the clear
    // at the top of the loop.
    world.scene().destroy(parent);
    world.frames(1);
  }
}

TEST_F(Lifecycle, EnableDisableAndDestroyCallbacks) {
  GameObject& object = world.object("A");
  Probe& probe = world.add<Probe>(object);
  probe.set_enabled(false);
  probe.set_enabled(false);  // no change, no call
  probe.set_enabled(true);
  object.set_active(false);
  probe.set_enabled(false);  // already off through its object: no second on_disable
  object.set_active(true);   // the component stays disabled
  probe.set_enabled(true);
  world.scene().destroy(object);
  EXPECT_EQ(journal().count("A.on_destroy"), 0u) << "destruction waits for the end of the frame";
  world.frames(1);
  // The destroy request was made before the only frame, yet start still runs in that frame;
  // on_disable and on_destroy follow when it ends.
  EXPECT_THAT(of("A"), ElementsAre("A.awake", "A.on_enable", "A.on_disable", "A.on_enable", "A.on_disable",
                                   "A.on_enable", "A.start", "A.on_disable", "A.on_destroy"));
}

TEST_F(Lifecycle, AComponentThatNeverWokeGetsNoDestroyCall) {
  GameObject& object = world.object("Never");
  object.set_active(false);
  world.add<Probe>(object);
  world.scene().destroy(object);
  world.frames(1);
  // Not even on_disable is written, since the probe was never enabled either.
  EXPECT_THAT(of("Never"), IsEmpty());
}

TEST_F(Lifecycle, OnlyOverriddenStepsAreListed) {
  struct LateOnly : Probe {
    void late_update() override {}
  };
  struct InheritsSteps : Stepper {};
  // Probe overrides awake, start and the enable, disable and destroy callbacks, but none of these
  // is a per-frame step, so its mask is empty.
  EXPECT_EQ(step_mask_of<Probe>(), 0);
  EXPECT_EQ(step_mask_of<LateOnly>(), kStepLateUpdate);
  EXPECT_EQ(step_mask_of<Stepper>(), kStepUpdate | kStepFixedUpdate | kStepLateUpdate);
  // Overrides inherited from a base count too.
  EXPECT_EQ(step_mask_of<InheritsSteps>(), kStepUpdate | kStepFixedUpdate | kStepLateUpdate);
}

TEST_F(Lifecycle, DeactivationMidStepSkipsTheRestOfTheFrameButNotTheRunningStep) {
  GameObject& a = world.object("A");
  GameObject& b = world.object("B");
  Stepper& switcher = world.add<Stepper>(a);
  world.add<Stepper>(b);
  world.frames(1, 0.005f);  // frames too short for a physics step
  journal().clear();
  // Both switches call on_disable on the spot, so A.on_disable is written in the middle of A's own
  // update, and the last line of the hook shows that the update still runs to its end. Neither
  // object then gets a late_update.
  switcher.on_update = [&](Stepper&) {
    b.set_active(false);
    a.set_active(false);
    journal().add("A.update goes on");
  };
  world.frames(1, 0.005f);
  EXPECT_THAT(journal().entries(), ElementsAre("A.update", "B.on_disable", "A.on_disable", "A.update goes on"))
      << "B was switched off before its turn";
}

TEST_F(Lifecycle, DeactivationInAPhysicsStepSkipsTheUpdatesOfThatFrame) {
  GameObject& a = world.object("A");
  GameObject& b = world.object("B");
  Stepper& first = world.add<Stepper>(a);
  world.add<Stepper>(b);
  world.frames(1);
  // The hook is set after a default frame of 1/60 s, which is too short for a physics step; the
  // 0.02 s frame that follows makes exactly one due. A was made first, so it switches B off before
  // B's turn in that same step.
  first.on_fixed_update = [&](Stepper&) { b.set_active(false); };
  journal().clear();
  world.frames(1, 0.02f);
  EXPECT_EQ(journal().count("A.fixed_update"), 1u);
  EXPECT_EQ(journal().count("B.fixed_update"), 0u);
  EXPECT_EQ(journal().count("B.update"), 0u);
  EXPECT_EQ(journal().count("A.update"), 1u);
}

}  // namespace
}  // namespace colony::test
