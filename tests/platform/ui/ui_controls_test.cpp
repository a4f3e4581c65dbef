/*
 * Drives the UI controls with scripted pointer events and checks which handlers ran, and in what
 * order. Most tests build a scene from ui_object and handler, load it as JSON text, then press at
 * points worked out from the rectangles they gave. Each handler that runs appends a line to the
 * calls list of the UiProbe it targets, and the test compares that list. Loading adds to the scene
 * instead of replacing it, so a test can load a second text whose handlers reach the probe of the
 * first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"
#include "ui_fixture.h"

namespace colony::test {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class UiControls : public ::testing::Test {
 protected:
  UiSystem& ui() { return world.scene().system<UiSystem>(); }
  // Needs a loaded scene with an object named "Target", as ui_scene makes; the result of find is
  // dereferenced unchecked.
  UiProbe& probe() { return *world.scene().find("Target")->get_component<UiProbe>(); }
  GameObject& at(const std::string& path) { return *world.scene().find(path); }
  // Press and release at one point with no move between, so both fall on the same control and its
  // handlers run.
  void click_at(Vec2 p, int pointer = 0) {
    ui().pointer_down(pointer, p);
    ui().pointer_up(pointer, p);
  }

  TestWorld world;
};

TEST_F(UiControls, FillAmountIsClampedOnWriteAndOnLoad) {
  struct Case {
    float written;
    float read;
  };
  // Both sides outside the range, a value inside it, and the two limits themselves, which must
  // come back unchanged.
  const Case cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.35f, 0.35f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
  GameObject& bar = world.object("Bar");
  Image& image = world.add<Image>(bar);
  for (const Case& c : cases) {
    image.set_fill_amount(c.written);
    EXPECT_FLOAT_EQ(image.fill_amount(), c.read) << "written " << c.written;
  }
  // The loader must clamp too: 1.7 in the scene text reads back as 1, just as it does through
  // set_fill_amount.
  world.load_text(
      R"({"format": 1, "objects": [{"name": "Loaded", "components": [{"type": "Image", "fill_amount": 1.7}]}]})");
  EXPECT_FLOAT_EQ(at("Loaded").get_component<Image>()->fill_amount(), 1.0f);
}

TEST_F(UiControls, PressAtAButtonCallsItsOperationWithItsArgument) {
  struct Case {
    const char* operation;
    json argument;
    const char* call;
  };
  // A null argument makes handler() leave the key out. The whole number 2 is accepted for a float
  // operation, and std::to_string prints floats with six decimals, hence "2.000000".
  const std::vector<Case> cases = {{"ping", nullptr, "ping"},
                                   {"take_int", 3, "int 3"},
                                   {"take_float", 0.25, "float 0.250000"},
                                   {"take_float", 2, "float 2.000000"},
                                   {"take_bool", true, "bool true"},
                                   {"take_string", "levels", "string levels"}};
  std::vector<json> buttons;
  // Buttons are 80 wide and start 100 apart, so they never overlap: button 2 spans x 200 to 280,
  // and its press at (240, 20) lands in its middle.
  for (size_t i = 0; i < cases.size(); ++i)
    buttons.push_back(
        ui_object(std::string("B").append(std::to_string(i)), 100.0f * static_cast<float>(i), 0, 80, 40,
                  {{{"type", "Button"}, {"on_click", {handler(cases[i].operation, cases[i].argument)}}}}));
  world.load_text(ui_scene(buttons));
  for (size_t i = 0; i < cases.size(); ++i) {
    // Without this the exact comparison below would also see the calls of the earlier buttons.
    probe().calls.clear();
    click_at({100.0f * static_cast<float>(i) + 40.0f, 20.0f});
    EXPECT_THAT(probe().calls, ElementsAre(cases[i].call)) << cases[i].operation;
  }
}

TEST_F(UiControls, HandlersRunAtTheReleaseAndOnlyOverTheSameButton) {
  world.load_text(ui_scene({ui_object("Ok", 0, 0, 80, 40, {{{"type", "Button"}, {"on_click", {handler("ping")}}}})}));
  // The return value tells that a control caught the press; no handler has run yet.
  EXPECT_TRUE(ui().pointer_down(0, {10, 10}));
  EXPECT_THAT(probe().calls, IsEmpty());
  // (300, 300) is far outside the 80 by 40 button, so this release must drop the press.
  ui().pointer_move(0, {300, 300});
  ui().pointer_up(0, {300, 300});
  EXPECT_THAT(probe().calls, IsEmpty()) << "released away from the button";
  // The second press leaves the button too, but is back inside it at (20, 20) when released. Only
  // the place of the release counts, not the path to it.
  ui().pointer_down(0, {10, 10});
  ui().pointer_move(0, {300, 300});
  ui().pointer_move(0, {20, 20});
  ui().pointer_up(0, {20, 20});
  EXPECT_THAT(probe().calls, ElementsAre("ping")) << "dragged away and back";
}

TEST_F(UiControls, HiddenOrNonInteractableButtonsDoNotCatchPresses) {
  struct Case {
    const char* name;
    // Applied to the button after loading; the lambdas capture nothing, so they convert to a plain
    // function pointer.
    void (*spoil)(GameObject& button);
  };
  // The first case changes nothing. It proves that the layout and the press points work, so that
  // the refusals of the others mean something.
  const Case cases[] = {
      {"usable", [](GameObject&) {}},
      {"not interactable", [](GameObject& b) { b.get_component<Button>()->set_interactable(false); }},
      {"object inactive", [](GameObject& b) { b.set_active(false); }},
      {"panel inactive", [](GameObject& b) { b.parent()->set_active(false); }},
      {"component disabled", [](GameObject& b) { b.get_component<Button>()->set_enabled(false); }},
  };
  // Each button gets a panel of its own, because one case switches off the parent and would
  // otherwise take the other buttons with it.
  std::vector<json> panels;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const float x = 100.0f * static_cast<float>(i);
    panels.push_back(
        ui_object("Panel" + std::to_string(i), x, 0, 100, 100, {},
                  {ui_object("Button", 0, 0, 80, 40,
                             {{{"type", "Button"}, {"on_click", {handler("take_string", cases[i].name)}}}})}));
  }
  world.load_text(ui_scene(panels));
  for (size_t i = 0; i < std::size(cases); ++i) cases[i].spoil(at("Menu/Panel" + std::to_string(i) + "/Button"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Vec2 p{100.0f * static_cast<float>(i) + 10.0f, 10.0f};
    const bool caught = ui().pointer_down(0, p);
    // Sent even when nothing caught the press, so that pointer 0 is up again before the next case.
    ui().pointer_up(0, p);
    // Only case 0 may catch. This also shows that a panel with just a RectTransform lets the press
    // fall through.
    EXPECT_EQ(caught, i == 0) << cases[i].name;
  }
  EXPECT_THAT(probe().calls, ElementsAre("string usable"));
}

TEST_F(UiControls, LaterSiblingsAndHigherCanvasesAreOnTop) {
  world.load_text(
      ui_scene({ui_object("Under", 0, 0, 100, 100, {{{"type", "Button"}, {"on_click", {handler("take_int", 1)}}}}),
                ui_object("Over", 50, 0, 100, 100, {{{"type", "Button"}, {"on_click", {handler("take_int", 2)}}}})}));
  // A second canvas drawn above the first, loaded separately so both share one probe.
  json overlay = {
      {"format", 1},
      {"objects",
       {{{"name", "Overlay"},
         {"components", {{{"type", "Canvas"}, {"sort_order", 5}}, {{"type", "RectTransform"}}}},
         {"children",
          {ui_object("Top", 120, 0, 100, 100, {{{"type", "Button"}, {"on_click", {handler("take_int", 3)}}}})}}}}}};
  world.load_text(overlay.dump());
  // Along x, Under covers 0 to 100, Over 50 to 150 and Top 120 to 220. So 25 is on Under alone, 75
  // is on Under and Over and goes to the later sibling, and 130 is on Over and Top and goes to the
  // canvas with sort_order 5 over the one with 0.
  click_at({25, 50});
  click_at({75, 50});
  click_at({130, 50});
  EXPECT_THAT(probe().calls, ElementsAre("int 1", "int 2", "int 3"));
  EXPECT_EQ(ui().hit_test({500, 500}), nullptr);
}

TEST_F(UiControls, SliderDragCallsHandlersWithTheValueButSetValueDoesNot) {
  world.load_text(ui_scene({ui_object(
      "Music", 100, 100, 200, 20,
      {{{"type", "Slider"}, {"value", 1.0}, {"on_value_changed", {handler("take_float"), handler("take_int", 7)}}}})}));
  Slider& slider = *at("Menu/Music").get_component<Slider>();
  // The loaded value is 1, so this is a real change, and still no handler may run.
  slider.set_value(0.2f);
  EXPECT_FLOAT_EQ(slider.value(), 0.2f);
  slider.set_value(3.0f);
  EXPECT_FLOAT_EQ(slider.value(), 1.0f) << "clamped to the range";
  EXPECT_THAT(probe().calls, IsEmpty());

  // The travel is 180 long, so x = 155 gives (155 - 110) / 180 = 0.25. The press alone already
  // sets the value and calls the handlers.
  ui().pointer_down(0, {155, 110});  // a quarter along the knob's travel (110 to 290)
  ui().pointer_move(0, {400, 110});  // past the right end
  ui().pointer_move(0, {410, 110});  // still at the end: no change, no call
  ui().pointer_up(0, {410, 110});
  EXPECT_FLOAT_EQ(slider.value(), 1.0f);
  // Two changes with two handlers each, in list order. take_float has no argument of its own and
  // receives the slider's value, while take_int keeps its fixed 7.
  EXPECT_THAT(probe().calls, ElementsAre("float 0.250000", "int 7", "float 1.000000", "int 7"));
}

TEST_F(UiControls, AMissingTargetEndsOnlyThatHandler) {
  // Loaded before the button, because a handler whose target resolves to no object makes the load
  // fail.
  world.load_text(R"({"format": 1, "objects": [{"name": "Doomed", "components": [{"type": "UiProbe"}]}]})");
  world.load_text(ui_scene(
      {ui_object("Ok", 0, 0, 80, 40,
                 {{{"type", "Button"}, {"on_click", {handler("ping", nullptr, "Doomed"), handler("take_int", 5)}}}})}));
  world.scene().destroy(at("Doomed"));
  world.frames(1);
  // Drops what loading and destroying may have logged, so the count below covers the click alone.
  world.log().clear();
  click_at({10, 10});
  // The handler of the destroyed object comes first in the list, so this shows that the list goes
  // on after it and that the failure is logged once.
  EXPECT_THAT(probe().calls, ElementsAre("int 5"));
  EXPECT_EQ(world.log().count("on_click"), 1u) << world.log().text();
}

TEST_F(UiControls, PressButtonByPathGoesThroughTheHitTest) {
  // Cover is a later sibling and so lies above Play. At 30 by 30 it hides only a corner and leaves
  // Play's middle, (40, 20), free; it has no handlers, yet it can still block a press.
  world.load_text(
      ui_scene({ui_object("Play", 0, 0, 80, 40, {{{"type", "Button"}, {"on_click", {handler("ping")}}}}),
                ui_object("Cover", 0, 0, 30, 30, {{{"type", "Button"}}}),
                ui_object("Locked", 200, 0, 80, 40,
                          {{{"type", "Button"}, {"interactable", false}, {"on_click", {handler("ping")}}}})}));
  std::string problem;
  EXPECT_TRUE(ui().press_button("Menu/Play", &problem)) << problem;
  EXPECT_THAT(probe().calls, ElementsAre("ping"));
  EXPECT_FALSE(ui().press_button("Menu/Locked", &problem));
  EXPECT_THAT(problem, ::testing::HasSubstr("not interactable"));
  EXPECT_FALSE(ui().press_button("Menu/Nowhere", &problem));
  EXPECT_THAT(problem, ::testing::HasSubstr("no such object"));
  // Now as large as Play and at the same position, so no point of Play can be reached.
  at("Menu/Cover").get_component<RectTransform>()->set_size({80, 40});
  EXPECT_FALSE(ui().press_button("Menu/Play", &problem));
  EXPECT_THAT(problem, ::testing::HasSubstr("covered by Menu/Cover"));
  // Still the single call of the first press: none of the refused presses ran a handler.
  EXPECT_THAT(probe().calls, ElementsAre("ping"));
}

TEST_F(UiControls, HandlersInATemplateCopyPointAtTheCopy) {
  // The template carries its own Canvas and probe, so this scene has no "Target" and probe() can't
  // be used here. The handler's target "#Card/Probe" is the probe inside the template itself.
  json scene = {{"format", 1},
                {"templates",
                 {{{"name", "Card"},
                   {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}},
                   {"children",
                    {{{"name", "Probe"}, {"components", {{{"type", "UiProbe"}}}}},
                     ui_object("Pick", 0, 0, 80, 40,
                               {{{"type", "Button"}, {"on_click", {handler("ping", nullptr, "#Card/Probe")}}}})}}}}}};
  world.load_text(scene.dump());
  GameObject& copy = world.scene().instantiate(*world.scene().find_template("Card"), Vec3(0.0f), kIdentityRotation);
  click_at({10, 10});
  // The handler must have been redirected to the matching object of the copy; had it kept the
  // loaded target, the call would show up in the template's probe instead.
  EXPECT_THAT(copy.find("Probe")->get_component<UiProbe>()->calls, ElementsAre("ping"));
  EXPECT_THAT(world.scene().find("#Card/Probe")->get_component<UiProbe>()->calls, IsEmpty());
}

}  // namespace
}  // namespace colony::test
