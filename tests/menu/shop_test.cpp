// The character shop of the menu: prices, ownership, buying with its message, choosing,
// and the camera that glides to the shown character.

#include <gtest/gtest.h>

#include <cmath>

#include "menu/manuscript.h"
#include "menu_fixture.h"

namespace colony {
namespace {

// Stored state for one character and what the shop must show for it. The price is 400 times the
// character's index, also for an owned character, where the price box is hidden.
struct OwnershipCase {
  const char* name;
  int character;
  int coins;
  int unlock_key;  // value stored under "unlock" + character; -1 leaves it absent
  int unlock_all;
  const char* price;
  bool owned;
};

void PrintTo(const OwnershipCase& c, std::ostream* os) { *os << c.name; }

class Ownership : public MenuTest, public ::testing::WithParamInterface<OwnershipCase> {};

// Owned means character 0, or the character's own key exactly 1, or Unlockall exactly 1; a 2 in
// either key does not count. An owned character shows Next, and one for sale shows Buy and the
// price box.
TEST_P(Ownership, ShowsPriceBalanceAndTheControlsOfTheShownCharacter) {
  const OwnershipCase& c = GetParam();
  prefs::coins.set(c.coins);
  if (c.unlock_key >= 0) prefs::set_unlocked(c.character, c.unlock_key);
  prefs::Unlockall.set(c.unlock_all);
  manuscript& shop = open_menu();
  // The menu starts on character 0, so one countplus per index reaches the character.
  for (int i = 0; i < c.character; ++i) shop.countplus();
  world.frames(1);

  EXPECT_EQ(text_of("Canvas/Shop/PriceBox/Price"), c.price);
  EXPECT_EQ(text_of("Canvas/Shop/Coins"), std::to_string(c.coins));
  EXPECT_EQ(shown("Canvas/Shop/Buy"), !c.owned);
  EXPECT_EQ(shown("Canvas/Shop/PriceBox"), !c.owned);
  EXPECT_EQ(shown("Canvas/Shop/Next"), c.owned);
  // The arrows end at the first and the last of the three characters, 0 and 2.
  EXPECT_EQ(shown("Canvas/Shop/Left"), c.character != 0);
  EXPECT_EQ(shown("Canvas/Shop/Right"), c.character != 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(shown("Stage/Model" + std::to_string(i)), i == c.character) << i;
}

INSTANTIATE_TEST_SUITE_P(Characters, Ownership,
                         ::testing::Values(OwnershipCase{"first_run_character_0", 0, 0, -1, 0, "0", true},
                                           OwnershipCase{"character_1_for_sale", 1, 399, -1, 0, "400", false},
                                           OwnershipCase{"character_2_for_sale", 2, 800, -1, 0, "800", false},
                                           OwnershipCase{"character_1_bought", 1, 0, 1, 0, "400", true},
                                           OwnershipCase{"only_1_counts_as_bought", 2, 0, 2, 0, "800", false},
                                           OwnershipCase{"unlockall_without_own_key", 2, 0, -1, 1, "800", true},
                                           OwnershipCase{"unlockall_must_be_exactly_1", 1, 0, -1, 2, "400", false},
                                           OwnershipCase{"unlock0_has_no_effect", 0, 0, 0, 0, "0", true},
                                           OwnershipCase{"negative_balance_shown_unchanged", 1, -5, -1, 0, "400",
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

// `bought` tells whether this one attempt goes through, whatever was owned before; a payment
// leaves coins minus 400 times the index, as in 1000 - 400 = 600.
struct PurchaseCase {
  const char* name;
  int character;
  int coins;
  bool owned_before;
  bool bought;
  int coins_after;
};

void PrintTo(const PurchaseCase& c, std::ostream* os) { *os << c.name; }

class Purchase : public MenuTest, public ::testing::WithParamInterface<PurchaseCase> {};

// Having exactly the price is enough: 800 coins buy character 2, 799 do not. A refused purchase
// leaves coins and ownership untouched and shows the message.
TEST_P(Purchase, PaysFourHundredTimesTheIndexOrShowsTheMessage) {
  const PurchaseCase& c = GetParam();
  prefs::coins.set(c.coins);
  if (c.owned_before) prefs::set_unlocked(c.character, 1);
  manuscript& shop = open_menu();
  for (int i = 0; i < c.character; ++i) shop.countplus();
  world.frames(1);

  shop.buyPlayer();
  EXPECT_EQ(prefs::coins.get(), c.coins_after);
  // The conditional binds more loosely than ||, so this reads as (bought or owned before) ? 1 : 0.
  EXPECT_EQ(prefs::unlocked(c.character), c.bought || c.owned_before ? 1 : 0);
  EXPECT_EQ(shown("Canvas/Shop/NotEnoughCoins"), !c.bought);
  // Buying does not choose.
  EXPECT_EQ(prefs::selectplayer.get(), 0);

  // The coins and the message are checked straight after the call; the shop's controls are checked
  // after the next frame has refreshed them.
  world.frames(1);
  const bool owned = c.bought || c.owned_before;
  EXPECT_EQ(shown("Canvas/Shop/Next"), owned);
  EXPECT_EQ(shown("Canvas/Shop/Buy"), !owned);
  EXPECT_EQ(shown("Canvas/Shop/PriceBox"), !owned);
  EXPECT_EQ(text_of("Canvas/Shop/Coins"), std::to_string(c.coins_after));
}

INSTANTIATE_TEST_SUITE_P(
    Balances, Purchase,
    ::testing::Values(PurchaseCase{"exactly_400_buys_character_1", 1, 400, false, true, 0},
                      PurchaseCase{"399_does_not_buy_character_1", 1, 399, false, false, 399},
                      PurchaseCase{"799_does_not_buy_character_2", 2, 799, false, false, 799},
                      PurchaseCase{"800_buys_character_2", 2, 800, false, true, 0},
                      PurchaseCase{"change_is_kept", 1, 1000, false, true, 600},
                      // Only the hidden buy control keeps an owned character from being paid for again.
                      PurchaseCase{"the_operation_does_not_test_ownership", 1, 400, true, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Counted from the first attempt, the attempts come at 0, 1.5 and 2.55 s and their hides fall due
// at 2, 3.5 and 4.55 s. No attempt cancels an earlier hide, so the message of the third is visible
// for only about 1 s.
TEST_F(MenuTest, EachFailedPurchaseHidesTheMessageTwoSecondsLaterOnItsOwnSchedule) {
  prefs::coins.set(399);
  manuscript& shop = open_menu();
  shop.countplus();
  world.frames(1);

  shop.buyPlayer();
  world.seconds(1.5f);
  shop.buyPlayer();  // the message is already up; a second hide is arranged
  ASSERT_TRUE(shown("Canvas/Shop/NotEnoughCoins"));
  world.seconds(0.4f);
  EXPECT_TRUE(shown("Canvas/Shop/NotEnoughCoins")) << "1.9 s after the first attempt";
  world.seconds(0.15f);
  EXPECT_FALSE(shown("Canvas/Shop/NotEnoughCoins")) << "2.05 s after the first attempt";

  // A third attempt shows it again; the second attempt's hide (3.5 s) takes it down early.
  world.seconds(0.5f);
  shop.buyPlayer();
  EXPECT_TRUE(shown("Canvas/Shop/NotEnoughCoins"));
  world.seconds(1.0f);
  EXPECT_FALSE(shown("Canvas/Shop/NotEnoughCoins")) << "3.55 s after the first attempt";
  EXPECT_EQ(prefs::coins.get(), 399);
}

// Choosing writes selectplayer, which buying leaves alone, and sets the panel index to 5,
// Canvas/Levels.
TEST_F(MenuTest, SelectStoresTheShownCharacterAndMovesOnToPanelFive) {
  manuscript& shop = open_menu();
  shop.countplus();
  shop.countplus();
  shop.Select();
  EXPECT_EQ(prefs::selectplayer.get(), 2);
  EXPECT_EQ(manuscript::countMenu, manuscript::kSelectPanel);
  world.frames(1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shown(kPanels[i]), i == 5) << kPanels[i];
}

TEST_F(MenuTest, TheArrowsStepOneCharacterAtATime) {
  manuscript& shop = open_menu();
  shop.countplus();
  shop.countplus();
  shop.countminus();
  EXPECT_EQ(shop.Player_Counter, 1);
  world.frames(1);
  EXPECT_TRUE(shown("Stage/Model1"));
  EXPECT_TRUE(shown("Canvas/Shop/Left"));
  EXPECT_TRUE(shown("Canvas/Shop/Right"));
  shop.countminus();
  world.frames(1);
  EXPECT_EQ(shop.Player_Counter, 0);
  EXPECT_TRUE(shown("Stage/Model0"));
  EXPECT_FALSE(shown("Canvas/Shop/Left"));
}

// The shown character belongs to the menu object and starts at 0 with each load, while the chosen
// one is kept in the preferences.
TEST_F(MenuTest, ReturningToTheMenuShowsCharacterZeroWhileTheChoiceStays) {
  manuscript& shop = open_menu();
  shop.countplus();
  shop.countplus();
  shop.Select();
  world.frames(1);

  manuscript& again = open_menu();
  EXPECT_EQ(again.Player_Counter, 0);
  EXPECT_EQ(prefs::selectplayer.get(), 2);
  EXPECT_TRUE(shown("Stage/Model0"));
  EXPECT_FALSE(shown("Stage/Model2"));
  EXPECT_FALSE(shown("Canvas/Shop/Left"));
}

// Each coinincrement adds 30, so two give 60. UnlockAll sets only its own key: character 1 becomes
// owned while unlocked(1) stays 0.
TEST_F(MenuTest, CoinsAndUnlockingEverythingFromTheirControls) {
  manuscript& shop = open_menu();
  shop.coinincrement();
  shop.coinincrement();
  EXPECT_EQ(prefs::coins.get(), 60);
  shop.countplus();
  world.frames(1);
  EXPECT_TRUE(shown("Canvas/Shop/Buy"));
  shop.UnlockAll();
  EXPECT_EQ(prefs::Unlockall.get(), 1);
  world.frames(1);
  EXPECT_TRUE(shown("Canvas/Shop/Next"));
  EXPECT_EQ(prefs::unlocked(1), 0);
}

float distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

// The 0.5 s frame separates the two rules: the anchor's turn grows with frame time, 30 degrees per
// second giving 15 degrees, but the camera's share stays a quarter.
TEST_F(MenuTest, TheCameraGlidesAFixedShareEachFrameToTheTurningAnchorOfTheShownCharacter) {
  manuscript& shop = open_menu();
  Transform& camera = object("MenuCamera").transform();
  Transform& anchor0 = object("Stage/Anchor0").transform();
  Transform& anchor1 = object("Stage/Anchor1").transform();
  const Vec3 model1 = object("Stage/Model1").transform().position();
  const float radius = distance(anchor1.position(), model1);
  // The turn is about the model's vertical axis: its chord lies in the horizontal plane.
  const Vec3 offset = anchor1.position() - model1;
  // Only the x and z parts change in the turn, so the chord below needs the horizontal radius and
  // not the full one.
  const float horizontal_radius = glm::length(Vec2(offset.x, offset.z));
  // Taken after open_menu, because anchor 0 is the shown character's during that first frame and
  // may turn in it.
  const Vec3 anchor0_after_start = anchor0.position();

  shop.countplus();
  // One long frame: the anchor turns by speed x frame time, the camera moves a quarter
  // (cam_smooth 1 / cam_divide 4) of the way whatever the frame's length.
  const Vec3 before = camera.position();
  const Vec3 anchor_before = anchor1.position();
  world.frames(1, 0.5f);
  const Vec3 target = anchor1.position();
  EXPECT_NEAR(distance(target, model1), radius, 1e-3f);
  // A turn by an angle a moves a point by 2 r sin(a / 2): for 15 degrees that is about 0.26 of the
  // horizontal radius.
  EXPECT_NEAR(distance(target, anchor_before), 2.0f * horizontal_radius * std::sin(glm::radians(30.0f * 0.5f) / 2.0f),
              1e-3f);
  // The camera aims at where the anchor stands after this frame's turn, so the turn has to come
  // before the glide.
  const Vec3 expected = before + (target - before) * 0.25f;
  EXPECT_NEAR(camera.position().x, expected.x, 1e-4f);
  EXPECT_NEAR(camera.position().y, expected.y, 1e-4f);
  EXPECT_NEAR(camera.position().z, expected.z, 1e-4f);

  // Then it trails the circling anchor by about three of the anchor's steps per frame.
  world.frames(120);
  // With an anchor step s per frame, a steady lag L satisfies L = 0.75 * (L + s), which gives L =
  // 3 * s.
  EXPECT_LT(distance(camera.position(), anchor1.position()), 0.15f);
  EXPECT_NEAR(distance(anchor1.position(), model1), radius, 1e-3f);
  // Only the shown character's anchor turns.
  EXPECT_LT(distance(anchor0.position(), anchor0_after_start), 1e-5f);
}

}  // namespace
}  // namespace colony
