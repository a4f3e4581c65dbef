/*
 * Checks what a reference reports once its object is destroyed, inactive or replaced, when a
 * requested destruction takes effect, and how far a missing reference used inside a component's
 * step reaches. Destruction is requested on the scene and carried out at the end of a frame, so
 * the tests run a frame before they expect a reference to be empty. For faults, the tests read
 * both the journal or counters, to see which calls ran, and the world's log, to see what was
 * reported.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/scene/scene.h"
#include "probes.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class References : public ::testing::Test {
 protected:
  void SetUp() override { journal().clear(); }
  TestWorld world;
};

TEST_F(References, ADestroyedObjectIsGoneOnlyAtTheEndOfItsFrame) {
  GameObject& killer = world.object("Killer");
  GameObject& victim = world.object("Victim");
  victim.set_tag("Prey");
  GameObject& limb = world.object("Limb", &victim);
  Probe& victim_probe = world.add<Probe>(victim);
  world.add<Probe>(limb);
  GameObject& watcher = world.object("Watcher");
  world.frames(1);
  // Four objects exist here: Killer, Victim, Limb and Watcher. Victim takes Limb with it, so two
  // are left at the end.
  const size_t count = world.scene().object_count();

  Ref<GameObject> to_victim(victim);
  Ref<GameObject> to_limb(limb);
  Ref<Probe> to_probe(victim_probe);
  // Added only after the first frame, so the kill happens in the second one, when the probes on
  // Victim and Limb have already started.
  Stepper& kill = world.add<Stepper>(killer);
  kill.on_update = [&](Stepper&) {
    if (to_victim) world.scene().destroy(*to_victim);
  };
  bool seen_in_late_update = false;
  bool found_by_tag_in_late_update = false;
  // Late updates come after all updates of a frame, so this hook looks at the victim when its
  // destruction has been requested but not yet carried out.
  world.add<Stepper>(watcher).on_late_update = [&](Stepper&) {
    seen_in_late_update = static_cast<bool>(to_victim) && static_cast<bool>(to_probe);
    found_by_tag_in_late_update = world.scene().find_with_tag("Prey") != nullptr;
  };
  world.frames(1);
  EXPECT_TRUE(seen_in_late_update);
  EXPECT_TRUE(found_by_tag_in_late_update);
  EXPECT_FALSE(to_victim);
  EXPECT_FALSE(to_limb) << "descendants go with their ancestor";
  EXPECT_FALSE(to_probe);
  EXPECT_EQ(to_victim.get(), nullptr);
  EXPECT_EQ(world.scene().find_with_tag("Prey"), nullptr);
  EXPECT_EQ(world.scene().object_count(), count - 2);
  // Destroy was never called on Limb itself, yet it gets the full ending, on_disable before
  // on_destroy, through its ancestor.
  EXPECT_THAT(journal().starting_with("Limb."),
              ElementsAre("Limb.awake", "Limb.on_enable", "Limb.start", "Limb.on_disable", "Limb.on_destroy"));
}

TEST_F(References, AHandleStaysValidWhileItsObjectIsInactive) {
  GameObject& object = world.object("Sleeper");
  Ref<GameObject> ref(object);
  object.set_active(false);
  world.frames(2);
  // Being inactive does not count as being gone: the reference still gives the same address and
  // can be used.
  EXPECT_EQ(ref.get(), &object);
  EXPECT_EQ(ref->name(), "Sleeper");
}

TEST_F(References, AHandleDoesNotFollowANewObjectInTheSameSlot) {
  GameObject& first = world.object("First");
  Ref<GameObject> ref(first);
  world.scene().destroy(first);
  world.frames(1);
  world.object("Second");  // may reuse the freed slot
  // The reference must stay empty whether or not Second took over the slot. Testing it is
  // harmless, while deref throws, and here the exception reaches the test because no component
  // step surrounds the call.
  EXPECT_FALSE(ref);
  EXPECT_THROW(ref.deref(), MissingReference);
}

TEST_F(References, DestroyingAComponentLeavesItsObject) {
  GameObject& object = world.object("Host");
  Stepper& stepper = world.add<Stepper>(object);
  Ref<Stepper> ref(stepper);
  world.frames(1);
  world.scene().destroy(stepper);
  world.frames(1);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(object.components().empty());
  // The count is taken after the component has gone, so any later rise could only come from a step
  // still called on it.
  const size_t updates = journal().count("Host.update");
  world.frames(2);
  EXPECT_EQ(journal().count("Host.update"), updates);
  EXPECT_EQ(journal().count("Host.on_destroy"), 1u);
}

// A step that uses a reference that is not there.
struct Fault {
  const char* name;
  // A std::function rather than a plain pointer, because some cases capture: one holds the dead
  // reference by value, another the empty list by reference.
  std::function<void(GameObject& self)> use;
};

// Counts on both sides of the fault, so reached without finished proves that the call was cut
// short at the fault and not skipped.
class Careless : public Component {
 public:
  std::function<void(GameObject&)> fault;
  int reached = 0;
  int finished = 0;
  void update() override {
    ++reached;
    fault(game_object());
    ++finished;
  }
  static void reflect(TypeBuilder<Careless>&) {}
};

// Serves twice: on an object of its own it shows that other components still update, and its
// absence from the faulty object is what the missing component case runs into.
class Counter : public Component {
 public:
  int updates = 0;
  void update() override { ++updates; }
};

}  // namespace
COLONY_REGISTER_COMPONENT(Careless)
namespace {

TEST_F(References, AMissingReferenceEndsOnlyThatCallAndLogsOneLine) {
  std::vector<int> empty_list;
  GameObject& doomed = world.object("Doomed");
  // The frame below carries out the destruction, so this reference is already dead before any case
  // uses it.
  const Ref<GameObject> gone(doomed);
  world.scene().destroy(doomed);
  world.frames(1);
  const Fault faults[] = {
      {"empty reference",
       [](GameObject&) {
         Ref<GameObject> nothing;
         (void)nothing->name();
       }},
      {"reference to a destroyed object", [gone](GameObject&) { (void)gone->name(); }},
      {"index outside a list", [&empty_list](GameObject&) { (void)colony::element(empty_list, 0); }},
      {"missing component", [](GameObject& self) { (void)self.require_component<Counter>().updates; }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    world.log().clear();
    GameObject& object = world.object("Careless");
    Careless& careless = world.add<Careless>(object);
    careless.fault = fault.use;
    // Made after the faulty component, so its update comes later in the frame and would be lost if
    // the fault ended the whole step.
    Counter& after = world.add<Counter>(world.object("After"));
    world.frames(3);
    EXPECT_EQ(careless.reached, 3) << "the next frame calls it again";
    EXPECT_EQ(careless.finished, 0);
    EXPECT_EQ(after.updates, 3) << "other components go on";
    // Three frames with one fault each give three lines. This has to be an ASSERT, since the next
    // check reads the third line by index.
    ASSERT_EQ(world.log().lines().size(), 3u) << world.log().text();
    EXPECT_THAT(world.log().lines()[2], ::testing::HasSubstr("Careless.update on Careless ended"));
    // A faulty component left alive would keep adding its own lines to the log of the next case
    // and break the count of three.
    world.scene().destroy(object);
    world.scene().destroy(after.game_object());
    world.frames(1);
  }
}

TEST_F(References, AMissingReferenceInAnyStepIsContained) {
  // Each case faults in one step; every other step of the same component still runs.
  class Faulty : public Component {
   public:
    std::string fault_in;
    Ref<GameObject> nothing;
    // The fault comes before the journal entry, so the chosen step leaves no entry while the
    // others each write their name.
    void step(const char* name) {
      if (fault_in == name) (void)nothing->name();
      journal().add(name);
    }
    void awake() override { step("awake"); }
    void on_enable() override { step("on_enable"); }
    void start() override { step("start"); }
    void fixed_update() override { step("fixed_update"); }
    void update() override { step("update"); }
    void late_update() override { step("late_update"); }
    void on_disable() override { step("on_disable"); }
    void on_destroy() override { step("on_destroy"); }
    void later() { step("deferred"); }
  };
  const std::vector<std::string> all = {"awake",       "on_enable", "start",      "fixed_update", "update",
                                        "late_update", "deferred",  "on_disable", "on_destroy"};
  for (const std::string& step : all) {
    SCOPED_TRACE(step);
    journal().clear();
    world.log().clear();
    GameObject& object = world.object("F");
    // Kept inactive until fault_in is set, because awake and on_enable would otherwise run inside
    // add, before the fault is chosen.
    object.set_active(false);
    Faulty& faulty = world.add<Faulty>(object);
    faulty.fault_in = step;
    object.set_active(true);
    // Due after 0.01 s, so it runs within the two 0.02 s frames below, before the object is
    // destroyed. Its name, not that of the method, is what the log line is expected to carry.
    faulty.invoke("deferred", 0.01f, &Faulty::later);
    world.frames(2, 0.02f);
    world.scene().destroy(object);
    world.frames(1, 0.02f);
    std::vector<std::string> expected;
    // Everything but the faulty step is expected, even when awake is the one that faults: the
    // component is still enabled, started and stepped, and still gets its on_destroy.
    for (const std::string& s : all)
      if (s != step) expected.push_back(s);
    // Steps that run in several frames are reduced to one entry, and both lists are then sorted,
    // so the comparison is about which steps ran and not about their order or number.
    std::vector<std::string> seen;
    for (const std::string& e : journal().entries())
      if (std::find(seen.begin(), seen.end(), e) == seen.end()) seen.push_back(e);
    std::vector<std::string> sorted_seen = seen, sorted_expected = expected;
    std::sort(sorted_seen.begin(), sorted_seen.end());
    std::sort(sorted_expected.begin(), sorted_expected.end());
    EXPECT_EQ(sorted_seen, sorted_expected);
    // The per-frame steps are called in all three frames, two before the destroy request and one
    // in which it is pending, so they fault three times; the other callbacks run once.
    const size_t expected_lines = (step == "fixed_update" || step == "update" || step == "late_update") ? 3u : 1u;
    EXPECT_EQ(world.log().count("missing reference"), expected_lines) << world.log().text();
    EXPECT_EQ(world.log().count("." + step + " on F ended"), expected_lines) << world.log().text();
  }
}

TEST_F(References, TimedDestructionCountsGameTime) {
  GameObject& object = world.object("Shortlived");
  Ref<GameObject> ref(object);
  world.scene().destroy(object, 1.0f);
  // At 1/60 s a frame, 59 frames make about 0.98 s and the 60th completes the second.
  world.frames(59);
  EXPECT_TRUE(ref);
  world.frames(1);
  EXPECT_FALSE(ref);

  GameObject& paused = world.object("Paused");
  Ref<GameObject> paused_ref(paused);
  world.scene().destroy(paused, 0.5f);
  world.frames(10);
  world.set_time_scale(0.0f);
  world.frames(600);
  EXPECT_TRUE(paused_ref) << "time stands still at time scale 0";
  world.set_time_scale(1.0f);
  // Half a second is 30 frames: 10 ran before the pause and 19 run here, so one is still missing.
  // The 600 frames at time scale 0 counted for nothing.
  world.frames(19);
  EXPECT_TRUE(paused_ref);
  world.frames(1);
  EXPECT_FALSE(paused_ref);
}

TEST_F(References, DestroyingTwiceOrDestroyingAChildWithItsParentIsHarmless) {
  GameObject& parent = world.object("P");
  GameObject& child = world.object("C", &parent);
  world.add<Probe>(child);
  world.scene().destroy(child);
  world.scene().destroy(parent);
  world.scene().destroy(parent);
  world.frames(1);
  // The child is due twice, by its own request and through its parent, and the parent was
  // requested twice, yet the callback runs once.
  EXPECT_EQ(journal().count("C.on_destroy"), 1u);
  EXPECT_EQ(world.scene().object_count(), 0u);
  EXPECT_THAT(world.scene().roots(), IsEmpty());
}

}  // namespace
}  // namespace colony::test
