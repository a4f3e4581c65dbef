/*
 * Checks how the scene passes one physics contact to the components of the two objects involved.
 * Each test places Toucher components on objects in a TestWorld, calls deliver_contact directly
 * without any physics, and compares the journal with the expected calls in order. The journal is
 * shared by the whole program, so each test and each case clears it before it starts. A Toucher
 * can also fail or hide an object in the middle of a delivery, which shows what the remaining
 * components still receive.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/scene/scene.h"
#include "probes.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using ::testing::ElementsAre;

// Writes "<object>.<handler>(<other>)"; `careless` uses an empty reference first.
class Toucher : public Component {
 public:
  bool careless = false;
  Ref<GameObject> nothing;
  // Runs after the entry is written, so the touch that hides an object is itself in the journal.
  std::function<void(GameObject& self, GameObject& other)> then;
  void on_contact_begin(GameObject& other) override { note("begin", other); }
  void on_contact_stay(GameObject& other) override { note("stay", other); }
  void on_trigger_begin(GameObject& other) override { note("trigger", other); }
  static void reflect(TypeBuilder<Toucher>&) {}

 private:
  void note(const char* handler, GameObject& other) {
    // Comes before the journal entry, so a careless Toucher leaves no line at all and its absence
    // shows that the handler was cut short.
    if (careless) (void)nothing->name();
    journal().add(game_object().name() + "." + handler + "(" + other.name() + ")");
    if (then) then(game_object(), other);
  }
};

}  // namespace
COLONY_REGISTER_COMPONENT(Toucher)
namespace {

TEST(Contacts, ReachEveryComponentOfBothObjectsWithTheOther) {
  journal().clear();
  TestWorld world;
  GameObject& ant = world.object("Ant");
  GameObject& wall = world.object("Wall");
  world.add<Toucher>(ant);
  Toucher& sleepy = world.add<Toucher>(ant);
  sleepy.set_enabled(false);  // handlers reach disabled components too
  world.add<Toucher>(wall);
  const struct {
    ContactType kind;
    const char* name;
  } kinds[] = {{ContactType::Begin, "begin"}, {ContactType::Stay, "stay"}, {ContactType::TriggerBegin, "trigger"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    journal().clear();
    world.scene().deliver_contact(kind.kind, ant, wall);
    const std::string k = kind.name;
    // The first object's components come first, in the order they were added, then the second's.
    // For Begin that is "Ant.begin(Wall)" twice, the second from the disabled one, then
    // "Wall.begin(Ant)".
    EXPECT_THAT(journal().entries(), ElementsAre("Ant." + k + "(Wall)", "Ant." + k + "(Wall)", "Wall." + k + "(Ant)"));
  }
}

TEST(Contacts, AMissingReferenceInAHandlerEndsThatHandlerOnly) {
  journal().clear();
  TestWorld world;
  GameObject& ant = world.object("Ant");
  GameObject& food = world.object("Food");
  world.add<Toucher>(ant).careless = true;
  world.add<Toucher>(ant);
  world.add<Toucher>(food);
  world.scene().deliver_contact(ContactType::Begin, ant, food);
  // Ant has two Touchers but one entry: the careless one ended early, while the other and Food's
  // were still called.
  EXPECT_THAT(journal().entries(), ElementsAre("Ant.begin(Food)", "Food.begin(Ant)"));
  EXPECT_EQ(world.log().count("Toucher.on_contact_begin on Ant ended"), 1u) << world.log().text();
}

TEST(Contacts, AnObjectHiddenByAnEarlierHandlerGetsNoMoreContacts) {
  // A creature that dies on its first touch of fire is deactivated; a second touch in the
  // same physics step must not reach it, nor reach the fire as a touch of it.
  struct Case {
    const char* name;
    bool hide_self;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"the other object", false, {"Ant.begin(Fire)"}},
      {"its own object", true, {"Ant.begin(Fire)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal().clear();
    TestWorld world;
    GameObject& ant = world.object("Ant");
    GameObject& fire = world.object("Fire");
    // The first of three Touchers hides one object. Whichever it is, the other Toucher on Ant and
    // the one on Fire must hear nothing more of this contact.
    world.add<Toucher>(ant).then = [&c](GameObject& self, GameObject& other) {
      (c.hide_self ? self : other).set_active(false);
    };
    world.add<Toucher>(ant);
    world.add<Toucher>(fire);
    world.scene().deliver_contact(ContactType::Begin, ant, fire);
    // A separate delivery with one object now inactive; it must add nothing to the single Begin
    // entry.
    world.scene().deliver_contact(ContactType::Stay, ant, fire);
    EXPECT_THAT(journal().entries(), ::testing::ElementsAreArray(c.seen));
    (c.hide_self ? ant : fire).set_active(true);
    // Fire is passed first this time, so its Toucher is called before Ant's hides an object again.
    // The journal was not cleared, and a count of 1 also shows that the earlier Stay did not get
    // through.
    world.scene().deliver_contact(ContactType::Stay, fire, ant);
    EXPECT_EQ(journal().count("Fire.stay(Ant)"), 1u) << "back in play";
  }
}

}  // namespace
}  // namespace colony::test
