/*
 * Feeds made-up mouse, touch, keyboard, controller and script events into the InputModule of a
 * TestWorld and checks what game code then reads through the static Input functions. Events are
 * sent first, a frame is run, and then axes, keys and touches are read; hiding or showing a
 * control is the exception and is checked without a frame in between. Tests that need on-screen
 * controls load a small HUD built as JSON, and their touch coordinates depend on its layout. The
 * remaining tests run with no scene loaded, so only the raw events matter there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/assets/asset_error.h"
#include "platform/input/input.h"
#include "platform/input/input_module.h"
#include "platform/input/joystick.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using nlohmann::json;

// With anchors and pivot at zero, (x, y) is the rect's corner nearest the origin, so a control's
// centre is (x + size/2, y + size/2): "Run" at (1000, 0) with size 100 is touched at (1050, 50).
// The control comes second in "components", and tests that edit the JSON rely on its index 1.
json hud_object(const std::string& name, float x, float y, float size, json control) {
  return {{"name", name},
          {"components",
           {{{"type", "RectTransform"},
             {"anchor_min", {0, 0}},
             {"anchor_max", {0, 0}},
             {"pivot", {0, 0}},
             {"anchored_position", {x, y}},
             {"size", {size, size}}},
            control}}};
}

// A joystick centred on (100, 100) with a reach of 100 pixels, and two key buttons.
std::string hud_scene(bool joystick_active = true) {
  // The 200-unit rect gives the reach of 100, so a dead zone of 0.1 covers offsets shorter than 10
  // pixels.
  json stick = hud_object("Stick", 0, 0, 200, {{"type", "Joystick"}, {"dead_zone", 0.1}});
  stick["active"] = joystick_active;
  json hud = {{"name", "Hud"},
              {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}},
              {"children",
               {stick, hud_object("Run", 1000, 0, 100, {{"type", "KeyButton"}, {"key", "LeftShift"}}),
                hud_object("Drop", 1100, 0, 100, {{"type", "KeyButton"}, {"key", "Space"}})}}};
  // The HUD is object 0, with Stick, Run and Drop as children 0, 1 and 2. Changing this order
  // breaks the JSON place expected by the unknown key test.
  return json{{"format", 1}, {"objects", {hud}}}.dump();
}

// googletest builds a new fixture for each test, so each one starts with its own world.
class InputLayer : public ::testing::Test {
 protected:
  InputModule& input() { return *world.engine().module<InputModule>(); }
  Vec2 axes() const { return {Input::axis("Horizontal"), Input::axis("Vertical")}; }
  void frame() { world.frames(1); }

  TestWorld world;
};

// The expected axes are the drag offset divided by the reach of 100, shortened to length 1 when
// longer. (60, 80) has length 100 and passes unchanged as (0.6, 0.8).
TEST_F(InputLayer, JoystickDragGivesTheAxes) {
  world.load_text(hud_scene());
  struct Case {
    Vec2 offset;
    Vec2 axes;
  };
  // (50, 0) gives exactly 0.5, so values past the dead zone are not stretched to start from zero.
  // (5, 5) is about 7.1 pixels long, or 0.07 of the reach, and reads as 0.
  const Case cases[] = {
      {{100, 0}, {1, 0}},       {{50, 0}, {0.5f, 0}}, {{0, -100}, {0, -1}},
      {{60, 80}, {0.6f, 0.8f}}, {{300, 0}, {1, 0}},  // held at the rim
      {{5, 5}, {0, 0}},                              // inside the dead zone
  };
  for (const Case& c : cases) {
    input().mouse_down({100, 100});
    input().mouse_move(Vec2(100, 100) + c.offset);
    frame();
    EXPECT_NEAR(Input::axis("Horizontal"), c.axes.x, 1e-5f) << c.offset.x << ", " << c.offset.y;
    EXPECT_NEAR(Input::axis("Vertical"), c.axes.y, 1e-5f) << c.offset.x << ", " << c.offset.y;
    EXPECT_EQ(Input::free_drag_delta(), Vec2(0.0f)) << "a press on the joystick is not a free drag";
    // Letting go and running a frame also resets the stick, so the next case starts from a fresh
    // press at the centre.
    input().mouse_up(Vec2(100, 100) + c.offset);
    frame();
    EXPECT_EQ(axes(), Vec2(0.0f)) << "the knob springs back";
  }
}

// The joystick is laid out in UI units like the rest of the HUD: at 1920x1080 its rect
// and its reach are 1.5 times as large, in pixels, and a radius field scales with them.
TEST_F(InputLayer, TheJoystickScalesWithTheScreen) {
  world.load_text(hud_scene());
  world.engine().set_screen_size(1920, 1080);
  auto* stick = world.scene().find("Hud/Stick")->get_component<Joystick>();
  // No frame has run since the resize, so the radius has to follow the new screen size by itself.
  EXPECT_FLOAT_EQ(stick->radius(), 150.0f);
  input().mouse_down({150, 150});  // the centre of the scaled rect
  // 75 pixels out of a reach of 150 gives 0.5. The later move to x = 450 is 300 pixels out, twice
  // the reach, and is held at 1.
  input().mouse_move({225, 150});
  frame();
  EXPECT_NEAR(Input::axis("Horizontal"), 0.5f, 1e-5f);
  input().mouse_move({450, 150});
  frame();
  EXPECT_NEAR(Input::axis("Horizontal"), 1.0f, 1e-5f);
  EXPECT_EQ(stick->knob_offset(), Vec2(150, 0)) << "held at the scaled rim";
  input().mouse_up({450, 150});
  frame();

  world.add<Joystick>(world.object("Fixed", world.scene().find("Hud"))).set_radius(40);
  EXPECT_FLOAT_EQ(world.scene().find("Hud/Fixed")->get_component<Joystick>()->radius(), 40.0f)
      << "no rect: the field is pixels";
  // Once the object has a rect, the same field value of 40 counts as UI units: 40 * 1.5 = 60
  // pixels.
  world.add<RectTransform>(*world.scene().find("Hud/Fixed"));
  EXPECT_FLOAT_EQ(world.scene().find("Hud/Fixed")->get_component<Joystick>()->radius(), 60.0f);
}

// Sources are summed and then clamped for each axis separately, which is why the keys can give (1,
// 1), longer than the joystick alone allows.
TEST_F(InputLayer, KeyboardAndControllerAddToTheJoystickClamped) {
  world.load_text(hud_scene());
  input().key_down(Key::D);
  input().key_down(Key::Right);
  input().key_down(Key::Up);
  frame();
  EXPECT_EQ(axes(), Vec2(1, 1)) << "both right keys still read 1";
  input().key_up(Key::D);
  input().key_up(Key::Right);
  input().key_up(Key::Up);
  input().controller_left_stick({-0.5f, 0.1f});  // the dead zone is radial: a small y passes with a large x
  input().mouse_down({100, 100});
  // The joystick adds (70 - 100) / 100 = -0.3 to the controller's -0.5, giving -0.8.
  input().mouse_move({70, 100});
  frame();
  EXPECT_NEAR(Input::axis("Horizontal"), -0.8f, 1e-5f);
  EXPECT_NEAR(Input::axis("Vertical"), 0.1f, 1e-5f);
  // This stick position is about 0.14 long and falls inside the controller's dead zone, so only
  // the joystick's -0.3 is left. The same y of 0.1 counted before because x made the whole vector
  // long enough.
  input().controller_left_stick({0.1f, 0.1f});
  frame();
  EXPECT_NEAR(Input::axis("Horizontal"), -0.3f, 1e-5f) << "a resting stick reads 0";
  EXPECT_THROW(Input::axis("Jump"), std::invalid_argument);
}

// Input scripts hold each axis at a value until they change it.
TEST_F(InputLayer, ScriptedAxesHoldTheirValues) {
  // No HUD is loaded here, so having no joystick at all does not silence the axes; only a hidden
  // one does.
  input().scripted_axis("Horizontal", -0.5f);
  input().scripted_axis("Vertical", 0.25f);
  frame();
  EXPECT_EQ(axes(), Vec2(-0.5f, 0.25f));
  frame();
  EXPECT_EQ(axes(), Vec2(-0.5f, 0.25f));
  input().scripted_axis("Horizontal", 0.0f);
  frame();
  EXPECT_EQ(axes(), Vec2(0.0f, 0.25f));
  EXPECT_THROW(input().scripted_axis("Sideways", 1.0f), std::invalid_argument);
}

// Vertical adds 1 from the controller and 0.5 from the script, clamped to 1. Hiding the joystick
// masks these sources without clearing them, so showing it again brings back (-1, 1) with no new
// events.
TEST_F(InputLayer, AHiddenJoystickSilencesEveryAxis) {
  world.load_text(hud_scene());
  GameObject& stick = *world.scene().find("Hud/Stick");
  input().key_down(Key::A);
  input().controller_left_stick({0, 1});
  input().scripted_axis("Vertical", 0.5f);
  frame();
  EXPECT_EQ(axes(), Vec2(-1, 1));
  stick.set_active(false);
  EXPECT_EQ(axes(), Vec2(0, 0)) << "at once, within the frame";
  frame();
  EXPECT_EQ(axes(), Vec2(0, 0));
  stick.set_active(true);
  EXPECT_EQ(axes(), Vec2(-1, 1));
}

// Here the joystick is inactive when the scene loads, so the silence cannot depend on a change
// from shown to hidden. The folder is declared before the world so that it is destroyed after it.
TEST(InputLayerLoad, AJoystickHiddenFromTheStartSilencesTheAxes) {
  TempFolder assets;
  assets.write("build.json", R"({"scenes": ["game.json"]})");
  assets.write("game.json", hud_scene(false));
  TestWorld world(assets.path());
  world.engine().load_scene(0);
  world.engine().module<InputModule>()->key_down(Key::W);
  world.frames(1);
  EXPECT_EQ(Input::axis("Vertical"), 0.0f);
  world.scene().find("Hud/Stick")->set_active(true);
  EXPECT_EQ(Input::axis("Vertical"), 1.0f);
}

TEST_F(InputLayer, AKeyIsPressedOnlyInTheFrameItWentDown) {
  input().key_down(Key::Escape);
  frame();
  EXPECT_TRUE(Input::key_pressed(Key::Escape));
  EXPECT_TRUE(Input::key_held(Key::Escape));
  input().key_down(Key::Escape);  // key repeat
  frame();
  EXPECT_FALSE(Input::key_pressed(Key::Escape));
  EXPECT_TRUE(Input::key_held(Key::Escape));
  input().key_up(Key::Escape);
  input().key_down(Key::Space);
  input().key_up(Key::Space);  // a tap inside one frame still counts
  frame();
  EXPECT_FALSE(Input::key_held(Key::Escape));
  EXPECT_TRUE(Input::key_pressed(Key::Space));
  EXPECT_TRUE(Input::key_held(Key::Space)) << "held for the frame it was pressed in";
  frame();
  EXPECT_FALSE(Input::key_pressed(Key::Space));
  EXPECT_FALSE(Input::key_held(Key::Space));
  // Escape was let go earlier, so the start button makes a new press and not a repeat.
  input().controller_button(ControllerButton::Start, true);
  frame();
  EXPECT_TRUE(Input::key_pressed(Key::Escape)) << "the controller's start button";
}

TEST_F(InputLayer, OnScreenKeyButtonsHoldTheirKeyWhileTouched) {
  world.load_text(hud_scene());
  input().touch_down(3, {1050, 50});
  frame();
  EXPECT_TRUE(Input::key_pressed(Key::LeftShift));
  EXPECT_TRUE(Input::key_held(Key::LeftShift));
  EXPECT_FALSE(Input::key_held(Key::Space));
  // Still inside Run's rect, which spans 1000 to 1100 in x and 0 to 100 in y.
  input().touch_move(3, {1060, 40});
  frame();
  EXPECT_FALSE(Input::key_pressed(Key::LeftShift));
  EXPECT_TRUE(Input::key_held(Key::LeftShift));
  // Keyboard and screen hold the same key: it goes up when both let go.
  input().key_down(Key::LeftShift);
  input().touch_up(3, {1060, 40});
  frame();
  EXPECT_TRUE(Input::key_held(Key::LeftShift));
  input().key_up(Key::LeftShift);
  frame();
  EXPECT_FALSE(Input::key_held(Key::LeftShift));

  input().touch_down(4, {1150, 50});
  frame();
  EXPECT_TRUE(Input::key_held(Key::Space));
  // A second frame moves past the one where the press itself counts as held, so the key now
  // depends on the finger alone. That finger is never lifted; hiding the button is what frees the
  // key.
  frame();
  world.scene().find("Hud/Drop")->set_active(false);
  EXPECT_FALSE(Input::key_held(Key::Space)) << "hiding the button lets go of its key";
}

TEST_F(InputLayer, ScriptedFingersPressControlsAtTheirCentre) {
  world.load_text(hud_scene());
  input().press_control("Hud/Run");
  frame();
  frame();
  EXPECT_TRUE(Input::key_held(Key::LeftShift)) << "held across frames";
  EXPECT_EQ(Input::touch_count(), 1) << "as a finger would";
  input().release_control("Hud/Run");
  input().click_control("Hud/Drop");
  frame();
  EXPECT_FALSE(Input::key_held(Key::LeftShift));
  EXPECT_TRUE(Input::key_pressed(Key::Space)) << "a click is a press and release in one frame";
  EXPECT_TRUE(Input::key_held(Key::Space)) << "and the press counts for that frame";
  frame();
  EXPECT_FALSE(Input::key_held(Key::Space));

  // Bad control paths do not throw: the problems are collected and read after the frame, and
  // taking them empties the list. Their control numbers are 0 and 1 even though three control
  // calls were made earlier in the test, so the count does not run from its start.
  world.scene().find("Hud/Drop")->set_active(false);
  input().press_control("Hud/Nowhere");
  input().click_control("Hud/Drop");
  frame();
  const std::vector<InputModule::ScriptProblem> problems = input().take_script_problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].text, "Hud/Nowhere: no such object");
  EXPECT_EQ(problems[0].control, 0u);
  EXPECT_EQ(problems[1].text, "Hud/Drop: not shown");
  EXPECT_EQ(problems[1].control, 1u);
  EXPECT_TRUE(input().take_script_problems().empty());
}

// Touch indices are positions in the current list, not finger ids: finger 1 is touch 0. Its two
// moves add up to one delta, (20, -10) + (10, 5) = (30, -5), and the joystick finger's 50 pixels
// stay out of the free drag.
TEST_F(InputLayer, TouchesOutsideControlsAreFreeDrags) {
  world.load_text(hud_scene());
  input().touch_down(1, {600, 300});
  input().touch_down(2, {100, 100});  // on the joystick
  frame();
  ASSERT_EQ(Input::touch_count(), 2);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Began);
  input().touch_move(1, {620, 290});
  input().touch_move(1, {630, 295});
  input().touch_move(2, {150, 100});
  frame();
  EXPECT_EQ(Input::free_drag_delta(), Vec2(30, -5));
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::touch(0).delta, Vec2(30, -5));
  EXPECT_NEAR(Input::axis("Horizontal"), 0.5f, 1e-5f);
  input().touch_up(1, {630, 295});
  frame();
  EXPECT_EQ(Input::free_drag_delta(), Vec2(0.0f));
  ASSERT_EQ(Input::touch_count(), 2) << "a lifted finger is still seen in its frame";
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touch(1).phase, TouchPhase::Stationary);
  frame();
  EXPECT_EQ(Input::touch_count(), 1);
  EXPECT_THROW(Input::touch(1), std::out_of_range);
}

// Reusing id 1 must not merge the two contacts. For one frame both are listed, the ended one first
// at its old position; then it drops out and the new one moves to index 0.
TEST_F(InputLayer, AFingerLiftedAndPutDownInOneFrameIsANewTouch) {
  input().touch_down(1, {100, 600});
  frame();
  input().touch_up(1, {100, 600});
  input().touch_down(1, {300, 500});
  input().touch_move(1, {310, 505});
  frame();
  ASSERT_EQ(Input::touch_count(), 2);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touch(0).position, Vec2(100, 600));
  EXPECT_EQ(Input::touch(1).phase, TouchPhase::Began);
  EXPECT_EQ(Input::touch(1).position, Vec2(310, 505)) << "the move goes to the finger that is down";
  frame();
  ASSERT_EQ(Input::touch_count(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Stationary);
}

// The window losing focus lets go of keys, key buttons and held buttons, and clicks nothing.
TEST_F(InputLayer, ReleaseAllLetsGoWithoutClicking) {
  json hold = hud_object("Attack", 600, 0, 100, {{"type", "Button"}});
  hold["components"][1]["on_press"] = {{{"target", "Hud/Said"}, {"component", "Button"}, {"operation", "click"}}};
  // Press and release both click "Said", so its count reads 1 while held and 2 once released,
  // while a real click would show up separately on "Clicked".
  hold["components"][1]["on_release"] = hold["components"][1]["on_press"];
  hold["components"][1]["on_click"] = {{{"target", "Hud/Clicked"}, {"component", "Button"}, {"operation", "click"}}};
  json scene = json::parse(hud_scene());
  scene["objects"][0]["children"].push_back(hold);
  scene["objects"][0]["children"].push_back(hud_object("Said", 0, 600, 10, {{"type", "Button"}}));
  scene["objects"][0]["children"].push_back(hud_object("Clicked", 20, 600, 10, {{"type", "Button"}}));
  world.load_text(scene.dump());
  int said = 0, clicked = 0;
  world.scene().find("Hud/Said")->get_component<Button>()->add_listener([&] { ++said; });
  world.scene().find("Hud/Clicked")->get_component<Button>()->add_listener([&] { ++clicked; });

  input().key_down(Key::W);
  input().touch_down(1, {1050, 50});  // Run: LeftShift
  input().touch_down(2, {650, 50});   // Attack
  input().touch_down(3, {150, 100});  // the joystick
  frame();
  EXPECT_TRUE(Input::key_held(Key::LeftShift));
  EXPECT_EQ(said, 1);
  input().release_all();
  frame();
  EXPECT_FALSE(Input::key_held(Key::LeftShift));
  EXPECT_FALSE(Input::key_held(Key::W));
  EXPECT_EQ(axes(), Vec2(0.0f));
  EXPECT_EQ(said, 2) << "the hold heard its release";
  EXPECT_EQ(clicked, 0);
  // Finger 2 was already let go by release_all, so this lift must neither repeat the release nor
  // count as a click.
  input().touch_up(2, {650, 50});  // the real lift after focus came back
  frame();
  EXPECT_EQ(said, 2);
  EXPECT_EQ(clicked, 0);
}

TEST(InputLayerLoad, AnUnknownKeyNameIsRejectedAtItsPlace) {
  TestWorld world;
  json scene = json::parse(hud_scene());
  // Child 1 is Run and component 1 its KeyButton, which gives the place checked below.
  scene["objects"][0]["children"][1]["components"][1]["key"] = "Shift";
  try {
    world.load_text(scene.dump(), "hud.json");
    // Reached only if the bad scene loads; without it the test would pass silently when nothing is
    // thrown.
    ADD_FAILURE() << "loaded";
  } catch (const AssetError& e) {
    EXPECT_EQ(e.place(), "/objects/0/children/1/components/1/key");
    EXPECT_THAT(e.what(), ::testing::HasSubstr("not \"Shift\""));
  }
}

}  // namespace
}  // namespace colony::test
