/*
 * Tests a button that acts while it is held, by sending pointer events to the UI system and
 * reading the calls recorded by a probe on the Target object. A press calls its handler at once,
 * and the release handler runs when the last finger leaves or when the hold is broken off from
 * outside. A click is separate and needs the finger to lift over the button. Changing the scene is
 * the exception, as it drops the hold without a release call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "support/temp_folder.h"
#include "ui_fixture.h"

namespace colony::test {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A hold-to-act button at (0, 0, 80, 40) inside a panel: press and release say so,
// a click pings.
json hold_button(bool interactable = true) {
  // The three handlers leave different entries, "string press", "string release" and "ping", so
  // one list shows both which ran and in what order.
  return ui_object("Panel", 0, 0, 200, 200, {},
                   {ui_object("Attack", 0, 0, 80, 40,
                              {{{"type", "Button"},
                                {"interactable", interactable},
                                {"on_press", {handler("take_string", "press")}},
                                {"on_release", {handler("take_string", "release")}},
                                {"on_click", {handler("ping")}}}})});
}

class ButtonHold : public ::testing::Test {
 protected:
  UiSystem& ui() { return world.scene().system<UiSystem>(); }
  // Looked up anew on each use, so a scene must have been loaded first; the result is dereferenced
  // without a null check.
  std::vector<std::string>& calls() { return world.scene().find("Target")->get_component<UiProbe>()->calls; }
  GameObject& button() { return *world.scene().find("Menu/Panel/Attack"); }

  TestWorld world;
};

TEST_F(ButtonHold, PressAndReleaseRunTheirHandlersAroundTheClick) {
  world.load_text(ui_scene({hold_button()}));
  ui().pointer_down(0, {10, 10});
  EXPECT_THAT(calls(), ElementsAre("string press")) << "at once, not at the release";
  EXPECT_TRUE(button().get_component<Button>()->pressed());
  ui().pointer_move(0, {20, 20});
  ui().pointer_up(0, {20, 20});
  // The lift is at (20, 20), still inside the 80 by 40 button, so it counts as a click, and the
  // release handler comes before it.
  EXPECT_THAT(calls(), ElementsAre("string press", "string release", "ping"));
  EXPECT_FALSE(button().get_component<Button>()->pressed());

  calls().clear();
  ui().pointer_down(0, {10, 10});
  ui().pointer_move(0, {500, 500});
  ui().pointer_up(0, {500, 500});
  EXPECT_THAT(calls(), ElementsAre("string press", "string release")) << "let go elsewhere: no click";
}

TEST_F(ButtonHold, TwoFingersHoldItOnceUntilTheLastLetsGo) {
  world.load_text(ui_scene({hold_button()}));
  ui().pointer_down(0, {10, 10});
  ui().pointer_down(1, {30, 30});
  ui().pointer_up(0, {10, 10});
  // Each finger that lifts over the button makes its own click, but the press is not repeated for
  // the second finger and the release waits until none is left.
  EXPECT_THAT(calls(), ElementsAre("string press", "ping")) << "still held by the second finger";
  ui().pointer_up(1, {30, 30});
  EXPECT_THAT(calls(), ElementsAre("string press", "ping", "string release", "ping"));
}

TEST_F(ButtonHold, ANonInteractableButtonTakesNoHold) {
  world.load_text(ui_scene({hold_button(false)}));
  // The false result tells the caller that the UI did not take this pointer.
  EXPECT_FALSE(ui().pointer_down(0, {10, 10}));
  ui().pointer_up(0, {10, 10});
  EXPECT_THAT(calls(), IsEmpty());
}

TEST(ButtonHoldEnds, AHoldEndsWhenTheButtonGoesAway) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; everything
    // they need comes in as arguments.
    void (*end)(TestWorld& world, GameObject& button);
  };
  const Case cases[] = {
      {"button hidden", [](TestWorld&, GameObject& b) { b.set_active(false); }},
      {"panel hidden", [](TestWorld&, GameObject& b) { b.parent()->set_active(false); }},
      {"component disabled", [](TestWorld&, GameObject& b) { b.get_component<Button>()->set_enabled(false); }},
      {"made non-interactable", [](TestWorld&, GameObject& b) { b.get_component<Button>()->set_interactable(false); }},
      {"button destroyed",
       [](TestWorld& w, GameObject& b) {
         w.scene().destroy(b);
         w.frames(1);
       }},
      {"input let go", [](TestWorld& w, GameObject&) { w.scene().system<UiSystem>().cancel_all(); }},
  };
  for (const Case& c : cases) {
    // A new world for each case, since every case leaves the button or the input in a different
    // state.
    TestWorld world;
    world.load_text(ui_scene({hold_button()}));
    UiSystem& ui = world.scene().system<UiSystem>();
    const std::vector<std::string>& calls = world.scene().find("Target")->get_component<UiProbe>()->calls;
    ui.pointer_down(0, {10, 10});
    c.end(world, *world.scene().find("Menu/Panel/Attack"));
    // Checked before the finger lifts: the release must come from the ending itself, and without a
    // click.
    EXPECT_THAT(calls, ElementsAre("string press", "string release")) << c.name;
    // Shown and usable again under the same finger: its lift is no release and no click.
    if (GameObject* b = world.scene().find("Menu/Panel/Attack")) {
      b->parent()->set_active(true);
      b->set_active(true);
      b->get_component<Button>()->set_enabled(true);
      b->get_component<Button>()->set_interactable(true);
    }
    // The finger has been down all along. Moving it over the restored button must not begin a new
    // hold, or the lift would add entries.
    ui.pointer_move(0, {12, 12});
    ui.pointer_up(0, {12, 12});
    EXPECT_THAT(calls, ElementsAre("string press", "string release")) << c.name << ": nothing at the lift";
  }
}

TEST(ButtonHoldScenes, ASceneChangeDropsAHoldWithoutCallingTheGame) {
  TempFolder assets;
  assets.write("build.json", R"({"scenes": ["menu.json", "empty.json"]})");
  assets.write("menu.json", ui_scene({hold_button()}));
  assets.write("empty.json", R"({"format": 1, "objects": [{"name": "Other"}]})");
  TestWorld world(assets.path());
  world.engine().load_scene(0);
  GameObject& target = *world.scene().find("Target");
  // Keeps the probe alive through the scene change, so that target stays valid and its list can be
  // read afterwards.
  world.scene().mark_survive(target);
  world.scene().system<UiSystem>().pointer_down(0, {10, 10});
  world.engine().load_scene(1);
  world.frames(1);
  world.scene().system<UiSystem>().pointer_up(0, {10, 10});
  EXPECT_THAT(target.get_component<UiProbe>()->calls, ElementsAre("string press"));
  // Shows that the release handler was not attempted and then reported as a failure; an unchanged
  // call list alone would not tell the difference.
  EXPECT_EQ(world.log().count("on_release"), 0u) << world.log().text();
}

}  // namespace
}  // namespace colony::test
