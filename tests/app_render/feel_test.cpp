// What the desktop program shows of play's feel, read from its screenshots (run under
// xvfb-run -a): a world-space bar near the camera stays small and under the HUD, the
// joystick's knob shows keyboard steering, a slider's knob stays under the finger that
// drags it, F3 keeps the debug overlay up until pressed again, and a hurt player's
// creature reddens the screen's edges.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <glm/glm.hpp>

#include "app/run_program.h"

namespace colony::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;

class Feel : public ::testing::Test {
 protected:
  Feel() : folder_(make_temp_folder("colony-feel")) {
    write_file(folder_ + "/build.json", R"({"scenes": ["scenes/only.json"]})");
    fs::create_directories(folder_ + "/scenes");
    fs::copy_file(fs::path(COLONY_SOURCE_DIR) / "tests/app_render/data/feel.json", folder_ + "/scenes/only.json");
  }
  ~Feel() override { fs::remove_all(folder_); }

  // Runs the program with `events` (the script's event list) and loads the screenshot
  // taken at `at` seconds.
  void shoot(const std::string& events, double at) {
    const std::string script = folder_ + "/script.json", png = folder_ + "/shot.png";
    write_file(script, R"({"events": [)" + events + "]}");
    fs::remove(png);
    const std::vector<std::string> args{"--assets",     folder_,
                                        "--prefs",      folder_ + "/prefs.sqlite",
                                        "--width",      std::to_string(kWidth),
                                        "--height",     std::to_string(kHeight),
                                        "--script",     script,
                                        "--screenshot", png,
                                        "--at",         std::to_string(at)};
    const ProgramResult r = run_colony(args);
    ASSERT_EQ(r.status, 0) << r.err;
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &width_, &height_, &channels, 3);
    ASSERT_NE(data, nullptr) << "no picture at " << png;
    rgb_.assign(data, data + static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
    stbi_image_free(data);
    ASSERT_EQ(width_, kWidth);
  }
  // Pixels from the bottom left, colours 0 to 1.
  glm::vec3 at(int x, int y) const {
    const size_t i = (static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
    return glm::vec3(rgb_[i], rgb_[i + 1], rgb_[i + 2]) / 255.0f;
  }

 private:
  std::string folder_;
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> rgb_;
};

bool magenta(glm::vec3 c) { return c.x > 0.7f && c.z > 0.7f && c.y < 0.3f; }
bool yellowish(glm::vec3 c) { return c.x > 0.7f && c.y > 0.55f && c.z < 0.35f; }
bool whitish(glm::vec3 c) { return c.x > 0.7f && c.y > 0.7f && c.z > 0.7f; }

TEST_F(Feel, ABarNearTheCameraStaysSmallAndUnderTheHud) {
  shoot("", 0.4);
  // 1.5 ahead, 1.2 wide would be about 500 pixels: it is kept to 110, centred. The
  // HUD's yellow square (x 635 to 675) covers its right part.
  int bar = 0;
  for (int x = 0; x < kWidth; ++x) bar += magenta(at(x, kHeight / 2 + 2));
  EXPECT_GT(bar, 60);
  EXPECT_LT(bar, 80) << "the bar is " << bar << " pixels wide where the HUD leaves it";
  EXPECT_TRUE(yellowish(at(655, kHeight / 2 + 2))) << "the bar is drawn over the HUD";
}

TEST_F(Feel, TheJoysticksKnobShowsTheKeyboardSteering) {
  shoot("", 0.4);
  EXPECT_TRUE(whitish(at(170, 170))) << "no knob at rest in the middle";
  shoot(R"({"t": 0.1, "key_down": "W"}, {"t": 0.15, "key_down": "D"})", 0.4);
  // Up and right: the knob sits toward the top right, a radius (120) from the centre.
  EXPECT_FALSE(whitish(at(170, 170))) << "the knob stayed in the middle";
  EXPECT_TRUE(whitish(at(170 + 85, 170 + 85))) << "the knob is not up and to the right";
}

TEST_F(Feel, ASlidersKnobStaysUnderTheFingerThatDragsIt) {
  // The slider spans x 690 to 990 at y 100; the finger holds it at x 760 (near its left
  // end, where the old mapping put the knob 8 pixels to the right of the finger).
  shoot(R"({"t": 0.1, "touch_down": [760, 100]}, {"t": 0.2, "touch_move": [752, 100]})", 0.5);
  int first = -1, last = -1;
  for (int x = 680; x < 1000; ++x)
    if (whitish(at(x, 108))) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0) << "no knob";
  EXPECT_NEAR(0.5 * (first + last), 752.0, 2.0) << "knob from " << first << " to " << last;
}

TEST_F(Feel, F3KeepsTheDebugOverlayUpUntilPressedAgain) {
  // The overlay is a dark box at the top left.
  auto overlay = [&] {
    const glm::vec3 c = at(600, kHeight - 14);
    return c.x + c.y + c.z < 0.6f;
  };
  shoot(R"({"t": 0.1, "key_down": "F3"}, {"t": 0.15, "key_up": "F3"})", 0.5);
  EXPECT_TRUE(overlay()) << "released, F3's overlay went away";
  shoot(R"({"t": 0.1, "key_down": "F3"}, {"t": 0.15, "key_up": "F3"}, {"t": 0.3, "key_down": "F3"},
           {"t": 0.35, "key_up": "F3"})",
        0.5);
  EXPECT_FALSE(overlay()) << "a second press leaves the overlay up";
}

TEST_F(Feel, AHurtPlayerReddensTheScreensEdgesAndItsCreatureFlashes) {
  shoot("", 0.5);
  const glm::vec3 edge = at(4, kHeight / 2), middle = at(kWidth / 2 - 200, kHeight / 2 + 150);
  // The creature's body, on the right of the middle.
  float body = 0.0f;
  for (int x = 860; x < 920; ++x) body = std::max(body, at(x, 325).x);
  shoot(R"({"t": 0.2, "click": "HUD/Hurt"})", 0.5);
  EXPECT_GT(at(4, kHeight / 2).x, edge.x + 0.2f) << "no red edge after a hurt";
  EXPECT_NEAR(at(kWidth / 2 - 200, kHeight / 2 + 150).x, middle.x, 0.02f) << "the middle reddens too";
  float flashed = 0.0f;
  for (int x = 860; x < 920; ++x) flashed = std::max(flashed, at(x, 325).x);
  EXPECT_GT(flashed, body + 0.2f) << "the creature does not flash";
}

}  // namespace
}  // namespace colony::testing
