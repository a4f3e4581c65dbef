// The damage calls of the four creatures, and the shared fields that other
// components and scene files reach by name.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "combat/enemy_script.h"
#include "combat/floating_enemy.h"
#include "companions/team.h"
#include "core/damageable.h"
#include "platform/scene/registry.h"
#include "platform/ui/image.h"
#include "player/player_control.h"
#include "support/test_world.h"

namespace colony {
namespace {

// One creature as the damage tests see it.
struct Subject {
  // Both functions capture the component by reference, so a Subject is usable only while its
  // object exists. They hide the differing names (Health and health, Power and power) from the
  // tests.
  std::function<float()> health;
  std::function<void(float)> damage;
};

// One row of the parameter table. The name becomes part of the test's name, and make() builds the
// creature on an object the test supplies.
struct Creature {
  const char* name;
  // Adds the component with its bar, health and maximum.
  std::function<Subject(GameObject&, Image*, float health, float max)> make;
};

// The pointer to member lets one helper serve four unrelated types whose bar fields are named
// differently. A null image leaves an empty reference, which is how a creature without a bar is
// made.
template <class T>
void with_bar(T& c, Ref<Image> T::*bar, Image* image) {
  c.*bar = image ? Ref<Image>(image) : Ref<Image>();
}

// A creature added here goes through all the tests of DamageCallTest; the registration table
// further down is separate and needs its own row.
const std::vector<Creature> kCreatures{
    {"Player_control",
     [](GameObject& o, Image* bar, float health, float max) {
       auto& c = o.add_component<Player_control>();
       with_bar(c, &Player_control::Phealthbar, bar);
       c.Health = health;
       c.maxhealth = max;
       return Subject{[&c] { return c.Health; }, [&c](float d) { c.Power(d); }};
     }},
    {"Team",
     [](GameObject& o, Image* bar, float health, float max) {
       auto& c = o.add_component<Team>();
       with_bar(c, &Team::Phealthbar, bar);
       c.Health = health;
       c.Maxhealth = max;
       return Subject{[&c] { return c.Health; }, [&c](float d) { c.Power(d); }};
     }},
    {"Enemy_Script",
     [](GameObject& o, Image* bar, float health, float max) {
       auto& c = o.add_component<Enemy_Script>();
       with_bar(c, &Enemy_Script::healthbar, bar);
       c.health = health;
       c.maxhealth = max;
       return Subject{[&c] { return c.health; }, [&c](float d) { c.power(d); }};
     }},
    {"floating_enemy",
     [](GameObject& o, Image* bar, float health, float max) {
       // Its maximum is the health it has when it is created.
       o.set_active(false);
       // Added to an inactive object, the component is not set up until set_active(true), and by
       // then health holds the maximum. Only afterwards is the current health written: for 20 of
       // 100 it starts up with 100 and then drops to 20. Setting 20 first would make 20 the
       // maximum.
       auto& c = o.add_component<floating_enemy>();
       with_bar(c, &floating_enemy::healthbar, bar);
       c.health = max;
       o.set_active(true);
       c.health = health;
       return Subject{[&c] { return c.health; }, [&c](float d) { c.power(d); }};
     }},
};

// The test library finds this by argument lookup and prints the name in failure messages, where it
// would otherwise dump the struct's bytes.
void PrintTo(const Creature& c, std::ostream* os) { *os << c.name; }

// world_ is declared first because the bar and the creature are objects inside it and are created
// from it.
class DamageCallTest : public ::testing::TestWithParam<Creature> {
 protected:
  test::TestWorld world_;
  Image& bar_ = world_.object("Bar").add_component<Image>();
  GameObject& creature_ = world_.object("Creature");
};

// The state before the call, the damage, and the health and bar fill expected after it. The fill
// is the health over the maximum, held between 0 and 1.
struct DamageCase {
  float health, max, damage;
  float health_after, fill_after;
};

TEST_P(DamageCallTest, SubtractsTheDamageAndShowsTheNewShareOfTheMaximum) {
  const std::vector<DamageCase> cases{
      {20, 100, 30, -10, 0.0f},    // not clamped; the bar shows empty
      {50, 100, 0, 50, 0.5f},      // nothing changes but the bar is refreshed
      {50, 100, -20, 70, 0.7f},    // a negative damage heals
      {100, 100, -50, 150, 1.0f},  // above the maximum the bar shows full
      {200, 200, 20, 180, 0.9f},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.health << "/" << c.max << " - " << c.damage);
    // A fresh object for each row, so that no creature from an earlier row takes the damage; the
    // bar is shared.
    GameObject& object = world_.object("Creature");
    const Subject s = GetParam().make(object, &bar_, c.health, c.max);
    // The bar starts full so that a call which forgot to update it would show: the row with damage
    // 0 must still bring it to 0.5.
    bar_.set_fill_amount(1.0f);
    s.damage(c.damage);
    EXPECT_FLOAT_EQ(s.health(), c.health_after);
    EXPECT_FLOAT_EQ(bar_.fill_amount(), c.fill_after);
  }
}

// No frame runs between the two calls, so each must take effect at once: 100 - 30 - 40 = 30. A
// call that only remembered the latest damage would end at 60.
TEST_P(DamageCallTest, TwoCallsInOneFrameBothCount) {
  const Subject s = GetParam().make(creature_, &bar_, 100, 100);
  s.damage(30);
  s.damage(40);
  EXPECT_FLOAT_EQ(s.health(), 30);
  EXPECT_FLOAT_EQ(bar_.fill_amount(), 0.3f);
}

TEST_P(DamageCallTest, WithoutABarHealthStillFallsAndTheCallEnds) {
  const Subject s = GetParam().make(creature_, nullptr, 100, 100);
  // The health is lowered before the bar is touched, so the exception from the empty reference
  // leaves 75 behind and not 100. Swapping those two steps in a creature would fail here.
  EXPECT_THROW(s.damage(25), MissingReference);
  EXPECT_FLOAT_EQ(s.health(), 75);
}

// A ray or contact reaches the creature's damage call through the shared contract, on
// the object it hit; a collider on a child reaches it only by looking upwards.
TEST_P(DamageCallTest, TheSharedContractReachesTheCreaturesOwnDamageCall) {
  const Subject s = GetParam().make(creature_, &bar_, 80, 100);
  GameObject& limb = world_.object("Limb");
  limb.set_parent(&creature_);

  // damageable_on looks at the given object alone, so the limb yields nothing, while
  // damageable_on_or_above climbs the parents and finds the very same record. An object with no
  // creature above it gives null.
  Damageable* record = damageable_on(creature_);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(damageable_on(limb), nullptr);
  EXPECT_EQ(damageable_on_or_above(limb), record);
  EXPECT_EQ(damageable_on_or_above(world_.object("Rock")), nullptr);

  // Damage goes in through the interface and is read back through both the component's field and
  // the interface, which must agree: 80 - 30 = 50.
  record->apply_damage(30);
  EXPECT_FLOAT_EQ(s.health(), 50);
  EXPECT_FLOAT_EQ(record->current_health(), 50);
  EXPECT_FLOAT_EQ(record->maximum_health(), 100);
  EXPECT_EQ(record->health_bar().get(), &bar_);
  EXPECT_FLOAT_EQ(bar_.fill_amount(), 0.5f);
}

// The names form the last part of each test's name, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Creatures, DamageCallTest, ::testing::ValuesIn(kCreatures),
                         [](const auto& info) { return std::string(info.param.name); });

// What scene files set and other components call, by name.
TEST(HealthRecord, EveryCreatureRegistersItsSharedFieldsAndDamageCall) {
  // The type, field and call names are repeated here as plain text because that is how scene files
  // refer to them. Renaming a C++ member along with its registration would break those files but
  // still compile.
  struct Expected {
    const char* type;
    std::vector<const char*> fields;
    const char* damage_call;
  };
  const std::vector<Expected> table{
      {"Player_control", {"Health", "maxhealth", "Phealthbar"}, "Power"},
      {"Team", {"Health", "Maxhealth", "Phealthbar", "Player", "IsWith_Player"}, "Power"},
      {"Enemy_Script", {"health", "maxhealth", "healthbar", "attack_distance", "Enemy", "Enemy_insight"}, "power"},
      {"floating_enemy", {"health", "healthbar"}, "power"},
  };
  for (const Expected& e : table) {
    const ComponentType* type = ComponentRegistry::instance().find(e.type);
    // Stops the test before the lookups below go through a null type.
    ASSERT_NE(type, nullptr) << e.type;
    for (const char* field : e.fields) EXPECT_NE(type->field(field), nullptr) << e.type << "." << field;
    const OperationInfo* call = type->operation(e.damage_call);
    ASSERT_NE(call, nullptr) << e.type << "." << e.damage_call;
    // The call must be registered as taking a float, since callers that reach it by name pass the
    // damage as one.
    EXPECT_EQ(call->argument, ArgumentKind::Float) << e.type;
  }
  // The flying enemy's maximum is its own business.
  EXPECT_EQ(ComponentRegistry::instance().find("floating_enemy")->field("maxhealth"), nullptr);
}

TEST(HealthRecord, ASceneSetsTheRecordAndADamageCallByNameLands) {
  test::TestWorld world;
  // The three creatures share one bar, so each damage call overwrites the fill left by the one
  // before, and every check has to follow its own call directly.
  world.load_text(R"({"format": 1, "objects": [
      {"name": "Bar", "components": [{"type": "Image"}]},
      {"name": "Queen", "tag": "Queen",
       "components": [{"type": "Team", "Health": 40, "Maxhealth": 80, "Phealthbar": "Bar", "IsWith_Player": true}]},
      {"name": "Ant", "tag": "enemy",
       "components": [{"type": "Enemy_Script", "health": 60, "maxhealth": 120, "healthbar": "Bar",
                       "attack_distance": 12}],
       "children": [{"name": "Canvas"}]},
      {"name": "Wasp", "components": [{"type": "floating_enemy", "health": 90, "healthbar": "Bar"}]}]})");
  GameObject* queen = world.scene().find("Queen");
  GameObject* ant = world.scene().find("Ant");
  GameObject* wasp = world.scene().find("Wasp");
  ASSERT_TRUE(queen && ant && wasp);
  Image& bar = *world.scene().find("Bar")->get_component<Image>();

  Team& team = *queen->get_component<Team>();
  EXPECT_TRUE(team.IsWith_Player);
  // 40 - 20 = 20, a quarter of the maximum 80.
  ComponentRegistry::instance().find("Team")->operation("Power")->call(team, 20.0f);
  EXPECT_FLOAT_EQ(team.Health, 20);
  EXPECT_FLOAT_EQ(bar.fill_amount(), 0.25f);

  Enemy_Script& enemy = *ant->get_component<Enemy_Script>();
  EXPECT_FLOAT_EQ(enemy.attack_distance, 12);
  EXPECT_TRUE(enemy.firerate);  // armed when it is created
  // 60 - 30 = 30 of 120, again a quarter.
  ComponentRegistry::instance().find("Enemy_Script")->operation("power")->call(enemy, 30.0f);
  EXPECT_FLOAT_EQ(enemy.health, 30);
  EXPECT_FLOAT_EQ(bar.fill_amount(), 0.25f);

  floating_enemy& flyer = *wasp->get_component<floating_enemy>();
  // The scene gives only a health of 90, which the creature takes as its maximum on creation. 72
  // damage then leaves 18 of 90, a fill of 0.2.
  EXPECT_FLOAT_EQ(flyer.max_health(), 90);
  ComponentRegistry::instance().find("floating_enemy")->operation("power")->call(flyer, 72.0f);
  EXPECT_FLOAT_EQ(bar.fill_amount(), 0.2f);
}

TEST(HealthRecord, TheFlyingEnemysMaximumCannotBeSetByTheScene) {
  test::TestWorld world;
  // The exception is caught by hand because its text matters: it must name both the scene file and
  // the refused field, so that whoever wrote the scene can find the entry.
  try {
    world.load_text(R"({"format": 1, "objects": [
        {"name": "Wasp", "components": [{"type": "floating_enemy", "health": 90, "maxhealth": 200}]}]})",
                    "wasp.json");
    // Records the failure and returns from the test; it does not throw, so the handler below does
    // not swallow it.
    FAIL() << "a private field was accepted";
  } catch (const std::exception& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("wasp.json"), std::string::npos) << what;
    EXPECT_NE(what.find("maxhealth"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace colony
