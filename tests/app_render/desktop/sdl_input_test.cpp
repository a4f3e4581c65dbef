// SDL's events as the game reads them: keys, the mouse and fingers in pixels from the
// bottom left of the drawable, and a game controller's sticks and buttons. No window:
// the events are made here.
#include <gtest/gtest.h>

#include <set>

#include "app/sdl_input.h"
#include "platform/input/input.h"
#include "platform/input/input_module.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

// A window of 640x360 points drawn at 1280x720 pixels, as on a high-density screen.
constexpr glm::ivec2 kPoints{640, 360};
// Twice the points on both axes, so a position that was never scaled up to pixels fails the checks
// below.
constexpr glm::ivec2 kPixels{1280, 720};

SDL_Event key(Uint32 type, SDL_Scancode code, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// The position is in window points from the top left, as SDL reports it. A `which` of 0 stands for
// a real mouse; SDL_TOUCH_MOUSEID marks an event SDL made up from a finger.
SDL_Event mouse_button(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// Finger positions are fractions of the window, 0 to 1 from the top left, so they scale by the
// drawable's size alone and not by the points.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event axis(Uint8 which, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = which;
  e.caxis.value = value;
  return e;
}

SDL_Event button(Uint32 type, Uint8 which) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.button = which;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  // All events of one call go in before a single frame runs, so they share that frame. Each
  // further call moves on a frame, which is why a press must be checked before the next send.
  void send(std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& e : events) sdl.handle(e, input(), kPoints, kPixels);
    world.frames(1);
  }
  InputModule& input() { return *world.engine().module<InputModule>(); }

  TestWorld world;
  // Kept across sends within a test, so a finger's later motion or release meets the same object
  // that took its press.
  SdlInput sdl;
};

TEST_F(SdlInputTest, KeysHoldAxesAndVirtualKeysAndRepeatsAreNoNewPress) {
  send({key(SDL_KEYDOWN, SDL_SCANCODE_W), key(SDL_KEYDOWN, SDL_SCANCODE_LEFT), key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT)});
  EXPECT_EQ(Input::axis("Vertical"), 1.0f);
  EXPECT_EQ(Input::axis("Horizontal"), -1.0f);
  EXPECT_TRUE(Input::key_pressed(Key::LeftShift));
  // The key is still down from the first send, so held stays true while pressed has to lapse with
  // the new frame.
  send({key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, /*repeat=*/true)});
  EXPECT_TRUE(Input::key_held(Key::LeftShift));
  EXPECT_FALSE(Input::key_pressed(Key::LeftShift)) << "a key repeat counted as a press";
  send({key(SDL_KEYUP, SDL_SCANCODE_W), key(SDL_KEYUP, SDL_SCANCODE_LSHIFT), key(SDL_KEYDOWN, SDL_SCANCODE_SPACE)});
  EXPECT_EQ(Input::axis("Vertical"), 0.0f);
  EXPECT_FALSE(Input::key_held(Key::LeftShift));
  EXPECT_TRUE(Input::key_pressed(Key::Space));
  EXPECT_EQ(key_for_scancode(SDL_SCANCODE_Z), std::nullopt);
  EXPECT_EQ(key_for_scancode(scancode_for_key(Key::Escape)), Key::Escape);
}

TEST_F(SdlInputTest, TheMouseAndFingersLandInDrawablePixelsFromTheBottomLeft) {
  // (10, 20) in points is (20, 40) in pixels from the top; flipped, y is 720 - 40 = 680.
  send({mouse_button(SDL_MOUSEBUTTONDOWN, 10, 20)});
  ASSERT_EQ(Input::touch_count(), 1);
  EXPECT_EQ(Input::touch(0).id, kMouseTouchId);
  EXPECT_EQ(Input::touch(0).position, Vec2(20, 680));
  EXPECT_EQ(Input::pointer_position(), Vec2(20, 680));
  // Released so that the count of two below is fingers only.
  send({mouse_button(SDL_MOUSEBUTTONUP, 10, 20)});

  // The second id needs more than 32 bits: cut down to an int it would be 0, so ids must be
  // assigned rather than cast.
  send({finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f), finger(SDL_FINGERDOWN, 1LL << 40, 0.5f, 0.5f)});
  ASSERT_EQ(Input::touch_count(), 2);
  std::set<int> ids;
  for (int i = 0; i < Input::touch_count(); ++i) ids.insert(Input::touch(i).id);
  EXPECT_EQ(ids.size(), 2u);
  for (int id : ids) {
    EXPECT_GE(id, 0);
    EXPECT_LT(id, kFirstScriptTouchId) << "a finger's id could meet an input script's";
  }
  // 0.25 of 1280 is 320, and y flips to (1 - 0.75) * 720 = 180.
  EXPECT_EQ(Input::touch(0).position, Vec2(320, 180));
  EXPECT_EQ(Input::touch(1).position, Vec2(640, 360));
  send({finger(SDL_FINGERMOTION, 77, 0.3f, 0.75f)});
  // A move of 0.05 of the width is 0.05 * 1280 = 64 pixels; the tolerance covers float rounding.
  EXPECT_NEAR(Input::touch(0).delta.x, 64.0f, 1e-3f);
  send({finger(SDL_FINGERUP, 77, 0.3f, 0.75f), finger(SDL_FINGERUP, 1LL << 40, 0.5f, 0.5f)});
  // One frame beyond the release, so a touch still listed in its ending frame is not counted.
  world.frames(1);
  EXPECT_EQ(Input::touch_count(), 0);

  // SDL's mouse echo of a finger would be a second press.
  send({mouse_button(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_TOUCH_MOUSEID)});
  EXPECT_EQ(Input::touch_count(), 0);
}

TEST_F(SdlInputTest, AControllerSteersWithItsSticksAndHoldsKeysWithItsButtons) {
  // SDL's stick y grows downward, so -32767 is a full push away and must come out as +1.
  send({axis(SDL_CONTROLLER_AXIS_LEFTX, 32767), axis(SDL_CONTROLLER_AXIS_LEFTY, -32767)});
  EXPECT_EQ(Input::axis("Horizontal"), 1.0f);
  EXPECT_EQ(Input::axis("Vertical"), 1.0f) << "pushing the stick away walks forward";
  // 3000 of 32767 is about 0.09 of the full throw, and must read as exactly zero rather than as a
  // small drift.
  send({axis(SDL_CONTROLLER_AXIS_LEFTX, 3000), axis(SDL_CONTROLLER_AXIS_LEFTY, 0)});
  EXPECT_EQ(Input::axis("Horizontal"), 0.0f) << "inside the dead zone";
  // 16384 / 32767 is just over 0.5, and turns negative as y flips. Half a throw must stay near
  // half.
  send({axis(SDL_CONTROLLER_AXIS_RIGHTX, -32767), axis(SDL_CONTROLLER_AXIS_RIGHTY, 16384)});
  EXPECT_NEAR(Input::right_stick().x, -1.0f, 1e-4f);
  EXPECT_NEAR(Input::right_stick().y, -0.5f, 1e-3f);

  struct Case {
    Uint8 button;
    Key key;
  };
  for (const Case c : {Case{SDL_CONTROLLER_BUTTON_A, Key::Space}, Case{SDL_CONTROLLER_BUTTON_X, Key::LeftShift},
                       Case{SDL_CONTROLLER_BUTTON_START, Key::Escape}}) {
    send({button(SDL_CONTROLLERBUTTONDOWN, c.button)});
    EXPECT_TRUE(Input::key_pressed(c.key)) << key_name(c.key);
    // Releasing before the next case also keeps one button's key from carrying over into it.
    send({button(SDL_CONTROLLERBUTTONUP, c.button)});
    EXPECT_FALSE(Input::key_held(c.key)) << key_name(c.key);
  }
}

}  // namespace
}  // namespace colony::test
