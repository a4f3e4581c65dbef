// The desktop program as a player gets it (run under xvfb-run -a): what the screenshot
// of a small scene shows, a click and a tap reaching a button's operation, and the
// program's answer when there is no display.
#include <unistd.h>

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

// The UI's reference screen, where UI units are pixels and the rects below are where
// the scenes put them; other sizes scale the UI (tests/platform/ui).
constexpr int kWidth = 1280, kHeight = 720;

// An assets folder holding one scene, copied from this folder's data.
class Assets {
 public:
  explicit Assets(const std::string& scene) : folder_(make_temp_folder("colony-desktop")) {
    write_file(folder_ + "/build.json", R"({"scenes": ["scenes/only.json"]})");
    fs::create_directories(folder_ + "/scenes");
    fs::copy_file(fs::path(COLONY_SOURCE_DIR) / "tests/app_render/data" / scene, folder_ + "/scenes/only.json");
  }
  ~Assets() { fs::remove_all(folder_); }
  Assets(const Assets&) = delete;
  Assets& operator=(const Assets&) = delete;
  const std::string& folder() const { return folder_; }
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

std::vector<std::string> desktop_arguments(const Assets& assets, std::vector<std::string> more) {
  std::vector<std::string> args{"--assets", assets.folder(),        "--prefs",  assets.file("prefs.sqlite"),
                                "--width",  std::to_string(kWidth), "--height", std::to_string(kHeight)};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A PNG read back, addressed like the UI: pixels from the bottom left, colours 0 to 1.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  static Picture load(const std::string& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (data) {
      p.rgb.assign(data, data + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
      stbi_image_free(data);
    }
    return p;
  }
  glm::vec3 at(int x, int y) const {
    const size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return glm::vec3(rgb[i], rgb[i + 1], rgb[i + 2]) / 255.0f;
  }
};

float brightness(glm::vec3 c) { return (c.x + c.y + c.z) / 3.0f; }
float saturation(glm::vec3 c) {
  const float hi = std::max({c.x, c.y, c.z}), lo = std::min({c.x, c.y, c.z});
  return hi > 0 ? (hi - lo) / hi : 0;
}
bool bluish(glm::vec3 c) { return c.z > c.x + 0.2f && c.z > c.y; }
bool greenish(glm::vec3 c) { return c.y > c.x + 0.1f && c.y > c.z + 0.1f; }
bool reddish(glm::vec3 c) { return c.x > c.y + 0.15f && c.x > c.z + 0.15f; }
bool yellowish(glm::vec3 c) { return c.x > 0.7f && c.y > 0.55f && c.z < 0.35f; }

// The mean colour of a square around a point, steadier than one pixel.
glm::vec3 patch(const Picture& p, int cx, int cy, int half = 4) {
  glm::vec3 sum(0.0f);
  int n = 0;
  for (int y = cy - half; y <= cy + half; ++y)
    for (int x = cx - half; x <= cx + half; ++x, ++n) sum += p.at(x, y);
  return sum / static_cast<float>(n);
}

std::string describe(glm::vec3 c) {
  std::ostringstream out;
  out << "(" << c.x << ", " << c.y << ", " << c.z << ")";
  return out.str();
}

TEST(DesktopProgram, ScreenshotShowsSkyGroundCreatureAndTheSceneUi) {
  Assets assets("picture.json");
  const std::string script = assets.file("hold.json");
  // "Held" is pressed through the mouse and kept down while the picture is taken.
  write_file(script, R"({"events": [{"t": 0.0, "press": "HUD/Held"}]})");
  const std::string png = assets.file("shot.png");
  const ProgramResult r =
      run_colony(desktop_arguments(assets, {"--script", script, "--screenshot", png, "--at", "0.5"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture p = Picture::load(png);
  ASSERT_EQ(p.width, kWidth) << "no picture at " << png;
  ASSERT_EQ(p.height, kHeight);

  // The sky darkens toward the top; the ground fills the bottom.
  const glm::vec3 top = patch(p, kWidth / 2, kHeight - 8), higher_sky = patch(p, kWidth / 2, kHeight - 70);
  EXPECT_TRUE(bluish(top)) << "top of the picture is not sky: " << describe(top);
  EXPECT_LT(brightness(top), brightness(higher_sky)) << "the sky is no gradient";
  for (int x : {40, kWidth / 2, kWidth - 200}) {
    const glm::vec3 ground = patch(p, x, 12);
    EXPECT_TRUE(greenish(ground)) << "bottom at x " << x << " is not ground: " << describe(ground);
  }

  int creature = 0;
  for (int y = kHeight / 2 - 50; y < kHeight / 2 + 40; ++y)
    for (int x = kWidth / 2 - 60; x < kWidth / 2 + 60; ++x) creature += reddish(p.at(x, y));
  EXPECT_GT(creature, 300) << "no red creature in the middle";

  // "Go" sits 80 px in from the right and 50 px up, as its rect transform says.
  EXPECT_TRUE(yellowish(patch(p, kWidth - 80, 45))) << "no button at the rect: " << describe(patch(p, kWidth - 80, 45));
  EXPECT_FALSE(yellowish(patch(p, kWidth - 80, 110))) << "the button reaches above its rect";

  // Three buttons of one colour: as it is, held down, and not interactable.
  const glm::vec3 normal = patch(p, 70, kHeight - 40), held = patch(p, 70, kHeight - 100),
                  off = patch(p, 70, kHeight - 160);
  EXPECT_TRUE(greenish(normal)) << describe(normal);
  EXPECT_LT(brightness(held), brightness(normal) - 0.05f) << "a held button looks " << describe(held);
  EXPECT_LT(saturation(off), saturation(normal) - 0.2f) << "a button that cannot be pressed looks " << describe(off);
  // Their white captions (the right 40 px): full white on the normal one, faded on the other.
  auto brightest = [&](int y_centre) {
    float most = 0;
    for (int y = y_centre - 20; y < y_centre + 20; ++y)
      for (int x = 82; x < 118; ++x) most = std::max(most, brightness(p.at(x, y)));
    return most;
  };
  EXPECT_GT(brightest(kHeight - 40), 0.95f) << "no white caption on the normal button";
  EXPECT_LT(brightest(kHeight - 160), 0.9f) << "the caption of a button that cannot be pressed is not faded";

  // The health image is filled to a quarter from the left.
  const int bar_left = kWidth / 2 - 100, bar_y = kHeight - 30;
  EXPECT_GT(brightness(patch(p, bar_left + 25, bar_y, 2)), 0.85f);
  EXPECT_LT(brightness(patch(p, bar_left + 100, bar_y, 2)), 0.8f) << "the image is drawn past its fill";
}

// The trace's pref lines for one key, in order.
std::vector<std::string> pref_values(const std::string& trace, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream lines(trace);
  std::string line;
  const std::string wanted = "\"key\":\"" + key + "\"";
  while (std::getline(lines, line)) {
    if (line.find("\"event\":\"pref\"") == std::string::npos || line.find(wanted) == std::string::npos) continue;
    const size_t at = line.find("\"value\":");
    if (at == std::string::npos) continue;
    const size_t end = line.find_first_of(",}", at);
    values.push_back(line.substr(at + 8, end - at - 8));
  }
  return values;
}

TEST(DesktopProgram, AClickAndATapPressButtonsThroughTheWindowsEvents) {
  Assets assets("click.json");
  const std::string script = assets.file("clicks.json");
  // The click goes in as SDL mouse events at the button's centre; the tap as finger
  // events at pixels (120, 70), inside "Tap" (x 50 to 150, y 30 to 90).
  write_file(script, R"({"events": [
    {"t": 0.3, "click": "HUD/Coins"},
    {"t": 0.6, "touch_down": [120, 70]},
    {"t": 0.7, "touch_up": [120, 70]},
    {"t": 0.9, "touch_down": [300, 300]},
    {"t": 1.0, "touch_up": [300, 300]},
    {"t": 1.3, "quit": true}
  ]})");
  const std::string trace = assets.file("trace.jsonl");
  const ProgramResult r = run_colony(desktop_arguments(assets, {"--script", script, "--trace", trace}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(trace);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The touch at (300, 300) lands on no control and pays nothing.
  EXPECT_EQ(pref_values(text, "coins"), (std::vector<std::string>{"30", "60"})) << text;
  EXPECT_NE(text.find(R"("event":"exit")"), std::string::npos);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The terms dialog of a first run, as the desktop lays it out on a 1280 x 720 window: a
// 560 x 300 box in the middle (x 360 to 920, y 210 to 510), Accept 24 to 84 px above its
// bottom edge, and nothing of the scene's UI to press while it is up.
constexpr int kAcceptX = kWidth / 2, kAcceptY = 210 + 54;
// Inside the box, left of its title and body text.
constexpr int kBoxX = 380, kBoxY = 480;

TEST(DesktopProgram, AFirstRunShowsTheTermsUntilAcceptIsTouchedAndNotAgain) {
  Assets assets("consent.json");
  const std::string png = assets.file("terms.png");
  ASSERT_EQ(run_colony(desktop_arguments(assets, {"--screenshot", png, "--at", "0.3"})).status, 0);
  Picture p = Picture::load(png);
  ASSERT_EQ(p.width, kWidth) << "no picture at " << png;
  const glm::vec3 box = patch(p, kBoxX, kBoxY), accept = patch(p, kAcceptX, kAcceptY);
  EXPECT_GT(brightness(box), 0.9f) << "no light dialog box: " << describe(box);
  EXPECT_LT(saturation(box), 0.1f) << describe(box);
  EXPECT_TRUE(greenish(accept)) << "no accept control: " << describe(accept);

  // The coin button at the top left is pressed before and after the dialog is accepted:
  // only the second press reaches it.
  const std::string script = assets.file("accept.json");
  std::ostringstream events;
  events << R"({"events": [{"t": 0.3, "click": "HUD/Coins"},)"
         << R"({"t": 0.6, "touch_down": [)" << kAcceptX << ", " << kAcceptY << "]},"
         << R"({"t": 0.7, "touch_up": [)" << kAcceptX << ", " << kAcceptY << "]},"
         << R"({"t": 1.0, "click": "HUD/Coins"}, {"t": 1.4, "quit": true}]})";
  write_file(script, events.str());
  const std::string trace = assets.file("trace.jsonl");
  const ProgramResult r = run_colony(desktop_arguments(assets, {"--script", script, "--trace", trace}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = read_file(trace);
  EXPECT_EQ(pref_values(text, "PolicyKey"), std::vector<std::string>{"1"}) << text;
  EXPECT_EQ(pref_values(text, "coins"), std::vector<std::string>{"30"}) << text;

  // Answered: the next start shows the sky where the box was.
  ASSERT_EQ(run_colony(desktop_arguments(assets, {"--screenshot", png, "--at", "0.3"})).status, 0);
  p = Picture::load(png);
  EXPECT_TRUE(bluish(patch(p, kBoxX, kBoxY))) << "the dialog came back: " << describe(patch(p, kBoxX, kBoxY));
}

TEST(DesktopProgram, WithoutADisplaySaysSoInOneLineAndSuggestsHeadless) {
  Assets assets("click.json");
  const char* saved[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  std::vector<std::pair<std::string, std::string>> restore;
  for (const char* name : saved) {
    if (const char* value = std::getenv(name)) restore.emplace_back(name, value);
    unsetenv(name);
  }
  const ProgramResult r = run_colony(desktop_arguments(assets, {}));
  for (const auto& [name, value] : restore) setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(DesktopProgram, F12WritesAScreenshotIntoTheWorkingFolder) {
  Assets assets("picture.json");
  const std::string script = assets.file("f12.json");
  write_file(script,
             R"({"events": [{"t": 0.2, "key_down": "F12"}, {"t": 0.5, "key_up": "F12"}, {"t": 1.5, "quit": true}]})");
  const fs::path shots = assets.file("shots");
  fs::create_directories(shots);
  const fs::path here = fs::current_path();
  fs::current_path(shots);
  const ProgramResult r = run_colony(desktop_arguments(assets, {"--script", script}));
  fs::current_path(here);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<fs::path> written;
  for (const auto& entry : fs::directory_iterator(shots)) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u) << r.out;
  EXPECT_EQ(written[0].extension(), ".png");
  EXPECT_EQ(Picture::load(written[0].string()).width, kWidth);
}

}  // namespace
}  // namespace colony::testing
