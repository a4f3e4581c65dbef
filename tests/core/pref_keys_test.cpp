/*
 * Checks the preference constants against the raw key store beneath them: what is written through
 * a constant is read back by its literal text, and the other way round. Two tables pair the
 * constants with texts typed out again here, so a changed spelling shows as a mismatch. Stored
 * values need a live TestWorld, which a test creates before touching a key; building an unlock key
 * and looking up a strength need none. The last test covers a static value that outlives its
 * world.
 */
#include "core/pref_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/prefs/pref_store.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace colony {
namespace {

// The text is an independent copy, not taken from the constant, so the two can disagree. The
// pointer refers to a constant that lives for the whole program.
struct IntKey {
  const IntPref* pref;
  const char* text;
};
struct FloatKey {
  const FloatPref* pref;
  const char* text;
};

// The exact texts the saved data of every install already carries.
const std::vector<IntKey> kIntKeys{
    {&prefs::Lvl, "Lvl"},
    {&prefs::Lock, "Lock"},
    {&prefs::coins, "coins"},
    {&prefs::selectplayer, "selectplayer"},
    {&prefs::Unlockall, "Unlockall"},
    {&prefs::PolicyKey, "PolicyKey"},
    {&prefs::InterstitualAdSwitch, "Interstitual Ad Switch"},
    {&prefs::RewardAdSwitch, "Reward Ad Switch"},
};
// Kept apart from the integer keys because the stored type matters: a value written as one type
// reads as 0 through the other.
const std::vector<FloatKey> kFloatKeys{
    {&prefs::sound, "sound"},
    {&prefs::music, "music"},
    {&prefs::Fire_Strength, "Fire_Strength"},
    {&prefs::Electric_Strength, "Electric_Strength"},
};

TEST(PrefKeys, FirstRunReadsZeroForEveryKey) {
  test::TestWorld world;
  for (const IntKey& k : kIntKeys) EXPECT_EQ(k.pref->get(), 0) << k.text;
  for (const FloatKey& k : kFloatKeys) EXPECT_EQ(k.pref->get(), 0.0f) << k.text;
  for (int character : {0, 1, 2}) EXPECT_EQ(prefs::unlocked(character), 0) << character;
}

TEST(PrefKeys, EachKeyIsStoredUnderItsExactTextAndType) {
  test::TestWorld world;
  // Starts above 0, the value an unwritten key gives, so a write that went astray cannot pass for
  // a success.
  int32_t value = 11;
  for (const IntKey& k : kIntKeys) {
    k.pref->set(value);
    EXPECT_EQ(Prefs::get_int(k.text), value) << k.text;
    // Written as an integer, so a float read of the same key finds nothing.
    EXPECT_EQ(Prefs::get_float(k.text), 0.0f) << k.text;
    ++value;
  }
  float f = 0.25f;
  for (const FloatKey& k : kFloatKeys) {
    k.pref->set(f);
    EXPECT_EQ(Prefs::get_float(k.text), f) << k.text;
    EXPECT_EQ(Prefs::get_int(k.text), 0) << k.text;
    // Steps of an eighth are exact in binary, so the plain equality checks need no tolerance.
    f += 0.125f;
  }
  // Every key kept its own value: no two constants share a text.
  value = 11;
  // Runs through the same order with the same start value. Had two constants shared a key, the
  // later write would have replaced the earlier one's number.
  for (const IntKey& k : kIntKeys) EXPECT_EQ(k.pref->get(), value++) << k.text;
}

TEST(PrefKeys, KeysAreCaseSensitive) {
  test::TestWorld world;
  Prefs::set_int("lvl", 4);
  Prefs::set_int("Coins", 900);
  EXPECT_EQ(prefs::Lvl.get(), 0);
  EXPECT_EQ(prefs::coins.get(), 0);
}

TEST(PrefKeys, ValuesAreUsedUnchecked) {
  test::TestWorld world;
  // A negative amount and both ends of the 32-bit range come back as written, so code that reads a
  // key must cope with such values itself.
  for (const int32_t v : {-400, INT32_MAX, INT32_MIN}) {
    prefs::coins.set(v);
    EXPECT_EQ(prefs::coins.get(), v);
  }
  prefs::music.set(3.5f);
  EXPECT_EQ(prefs::music.get(), 3.5f);
}

TEST(PrefKeys, ValuesLastAcrossRunsOfTheApp) {
  test::TempFolder folder;
  EngineOptions options;
  // Both worlds are given the same file. The inner scope ends the first world before the second
  // opens, so the values can only come from the disk.
  options.prefs_path = folder.path() / "prefs.sqlite";
  {
    test::TestWorld first(options);
    prefs::Lock.set(3);
    prefs::sound.set(0.3f);
    prefs::set_unlocked(2, 1);
  }
  test::TestWorld second(options);
  EXPECT_EQ(prefs::Lock.get(), 3);
  EXPECT_EQ(prefs::sound.get(), 0.3f);
  EXPECT_EQ(prefs::unlocked(2), 1);
}

TEST(PrefKeys, UnlockKeyIsTheIndexInDecimalWithoutLeadingZeros) {
  struct Case {
    int character;
    const char* key;
  };
  // 10 shows that an index of two digits is written out in full.
  for (const Case& c : std::vector<Case>{{0, "unlock0"}, {1, "unlock1"}, {2, "unlock2"}, {10, "unlock10"}})
    EXPECT_EQ(prefs::unlock_key(c.character), c.key);

  test::TestWorld world;
  prefs::set_unlocked(1, 1);
  EXPECT_EQ(Prefs::get_int("unlock1"), 1);
  EXPECT_EQ(prefs::unlocked(1), 1);
  EXPECT_EQ(prefs::unlocked(2), 0);
  // Written through the raw store and read through the helper, which shows that both use the same
  // key.
  Prefs::set_int("unlock2", 1);
  EXPECT_EQ(prefs::unlocked(2), 1);
}

TEST(PrefKeys, StrengthTableMatchesOnlyExactStoredValues) {
  struct Case {
    float stored;
    float damage;
  };
  const std::vector<Case> table{{0.0f, 30},   {0.12f, 60},  {0.24f, 90},  {0.36f, 120}, {0.48f, 150},
                                {0.62f, 180}, {0.74f, 210}, {0.88f, 240}, {0.96f, 270}, {1.0f, 300}};
  // The second argument is what comes back when nothing matches. -1 is no damage in the table, so
  // a missed row cannot look like a hit.
  for (const Case& c : table) EXPECT_EQ(prefs::strength_damage(c.stored, -1.0f), c.damage) << c.stored;
  // Anything else leaves the strength as it was: 0.60 is not in the table, nor a near miss.
  for (const float other : {0.6f, 0.1200001f, 0.5f, 2.0f, -1.0f})
    EXPECT_EQ(prefs::strength_damage(other, 77.0f), 77.0f) << other;
}

TEST(PrefKeys, UnwrittenStrengthKeysGiveThirty) {
  test::TestWorld world;
  // Joins the two rules: an unwritten key reads 0, and 0 is the table's first row. The fallback of
  // 0 would show if that row were missing.
  EXPECT_EQ(prefs::strength_damage(prefs::Fire_Strength.get(), 0.0f), 30.0f);
  EXPECT_EQ(prefs::strength_damage(prefs::Electric_Strength.get(), 0.0f), 30.0f);
}

TEST(HandOver, MenuPanelBelongsToTheRunNotToTheEngine) {
  // The value is static and shared with the other tests in this program, so it is saved here and
  // put back at the end.
  const int32_t before = HandOver::countMenu;
  {
    test::TestWorld world;
    HandOver::countMenu = 5;
  }
  test::TestWorld world;
  EXPECT_EQ(HandOver::countMenu, 5);
  HandOver::countMenu = before;
}

}  // namespace
}  // namespace colony
