// Draws small scenes in a real window (run under xvfb-run -a) and checks what lands on screen.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/render/camera_matrices.h"
#include "app/render/renderer.h"
#include "app/render/screenshot.h"
#include "app/render/window.h"

#include "x11_window.h"

namespace colony::render {
namespace {

constexpr glm::ivec2 kSize{640, 360};
constexpr glm::vec4 kGround{0.3f, 0.6f, 0.25f, 1};
constexpr glm::vec4 kCreature{0.85f, 0.2f, 0.12f, 1};
constexpr glm::vec4 kBox{0.2f, 0.35f, 0.9f, 1};
constexpr glm::vec4 kButton{0.95f, 0.7f, 0.1f, 1};

// A screenshot read back from its PNG, addressed like the UI: origin at the bottom left.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  glm::vec3 at(int x, int y) const {
    const std::size_t i = (std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 3;
    return glm::vec3(rgb[i], rgb[i + 1], rgb[i + 2]) / 255.0f;
  }
  glm::vec3 at(glm::vec2 p) const { return at(int(p.x), int(p.y)); }
};

// Hue and saturation without brightness, so lit and shaded faces of one colour compare equal.
glm::vec3 chroma(glm::vec3 c) { return c / std::max(c.r + c.g + c.b, 1e-3f); }
bool same_hue(glm::vec3 pixel, glm::vec4 color, float tolerance = 0.06f) {
  return glm::distance(chroma(pixel), chroma(glm::vec3(color))) < tolerance && pixel.r + pixel.g + pixel.b > 0.05f;
}
float brightness(glm::vec3 c) { return (c.r + c.g + c.b) / 3; }

glm::quat looking(glm::vec3 from, glm::vec3 to) {
  return glm::quatLookAtLH(glm::normalize(to - from), glm::vec3(0, 1, 0));
}

MeshInstance ground_plane() { return {MeshKind::Plane, glm::scale(glm::mat4(1), glm::vec3(10, 1, 10)), kGround}; }

MeshInstance box_at(glm::vec3 position, glm::vec4 color, float size = 1) {
  return {MeshKind::Box, glm::scale(glm::translate(glm::mat4(1), position), glm::vec3(size)), color};
}

class RenderTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    window_ = Window::create("render test", kSize.x, kSize.y, &window_error_).release();
    if (window_) renderer_ = new Renderer();
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(window_, nullptr) << "no window for the render tests (" << window_error_
                                << "); run them under a display, e.g. xvfb-run -a";
  }

  // Draws the frame and whatever paint() puts on the UI, then reads the picture back.
  template <typename Paint>
  Picture capture(const RenderFrame& frame, Paint paint) {
    std::vector<SDL_Event> events;
    window_->poll(events);
    const glm::ivec2 size = window_->size();
    renderer_->draw(frame, size);
    window_->begin_ui();
    paint(window_->ui());
    window_->end_ui();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("colony_render_test_" + std::to_string(getpid()) + ".png")).string();
    std::string error;
    EXPECT_TRUE(write_screenshot_png(path, size, &error)) << error;
    window_->present();
    Picture picture;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    EXPECT_NE(data, nullptr) << "could not read back " << path;
    if (data) {
      picture.rgb.assign(data, data + std::size_t(picture.width) * std::size_t(picture.height) * 3);
      stbi_image_free(data);
    }
    std::filesystem::remove(path);
    EXPECT_EQ(picture.width, size.x);
    EXPECT_EQ(picture.height, size.y);
    return picture;
  }
  Picture capture(const RenderFrame& frame) {
    return capture(frame, [](UiPainter&) {});
  }

  static Window* window_;
  static Renderer* renderer_;
  static std::string window_error_;
};

Window* RenderTest::window_ = nullptr;
Renderer* RenderTest::renderer_ = nullptr;
std::string RenderTest::window_error_;

TEST_F(RenderTest, DrawsSkyGroundCreatureAndButton) {
  RenderFrame frame;
  frame.camera.position = {0, 2, -7};
  frame.camera.rotation = looking(frame.camera.position, {0, 0.4f, 0});
  frame.meshes = {ground_plane(), box_at({-3, 0.5f, 1}, kBox)};
  Creature creature;
  creature.size = 2.5f;
  creature.color = kCreature;
  creature.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));  // side on
  frame.creatures = {creature};
  const UiRect button{{20, 20}, {220, 80}};
  const Picture picture =
      capture(frame, [&](UiPainter& ui) { ui.button(button, kButton, UiPainter::ButtonLook::Normal); });
  ASSERT_FALSE(picture.rgb.empty());
  const int w = picture.width, h = picture.height;

  for (int x = 0; x < w; x += 40) {
    const glm::vec3 sky = picture.at(x, h - 1);
    const glm::vec3 low = glm::min(frame.sky.top, frame.sky.horizon) - 0.03f;
    const glm::vec3 high = glm::max(frame.sky.top, frame.sky.horizon) + 0.03f;
    EXPECT_TRUE(glm::all(glm::greaterThanEqual(sky, low)) && glm::all(glm::lessThanEqual(sky, high)))
        << "top row at x " << x << " is not sky: " << sky.r << " " << sky.g << " " << sky.b;
  }
  EXPECT_TRUE(same_hue(picture.at(w / 2, 2), kGround)) << "bottom centre is not ground";

  int creature_pixels = 0;
  for (int y = h / 2 - 20; y < h / 2 + 20; ++y)
    for (int x = w / 2 - 20; x < w / 2 + 20; ++x) creature_pixels += same_hue(picture.at(x, y), kCreature, 0.08f);
  EXPECT_GT(creature_pixels, 40 * 40 / 3) << "the middle does not show the creature";

  const glm::vec3 face = picture.at((button.min + button.max) * 0.5f);
  EXPECT_LT(glm::distance(face, glm::vec3(kButton)), 0.02f)
      << "button centre " << face.r << " " << face.g << " " << face.b;
  EXPECT_FALSE(same_hue(picture.at(button.max + glm::vec2(30, 30)), kButton)) << "the button spills out of its rect";

  std::set<int> colours;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3 * 97)
    colours.insert(picture.rgb[i] / 16 * 256 + picture.rgb[i + 1] / 16 * 16 + picture.rgb[i + 2] / 16);
  EXPECT_GT(colours.size(), 12u) << "the picture is nearly blank";
}

// x right, y up, z forward: the screen must not come out mirrored or turned.
TEST_F(RenderTest, PutsWorldDirectionsWhereALeftHandedCameraSeesThem) {
  const struct {
    const char* what;
    float camera_yaw;
    glm::vec3 box;
    glm::vec2 expected;  // fraction of the screen from the bottom left
  } cases[] = {
      {"right", 0, {6, 0, 10}, {0.79f, 0.5f}},
      {"left", 0, {-6, 0, 10}, {0.21f, 0.5f}},
      {"up", 0, {0, 4, 10}, {0.5f, 0.85f}},
      {"ahead after turning right", 90, {10, 0, 0}, {0.5f, 0.5f}},
      {"left after turning right", 90, {10, 0, 6}, {0.21f, 0.5f}},
  };
  for (const auto& c : cases) {
    RenderFrame frame;
    frame.camera.rotation = glm::angleAxis(glm::radians(c.camera_yaw), glm::vec3(0, 1, 0));
    frame.meshes = {box_at(c.box, kBox, 1.5f)};
    const Picture picture = capture(frame);
    ASSERT_FALSE(picture.rgb.empty());
    const glm::vec2 at = c.expected * glm::vec2(picture.width, picture.height);
    EXPECT_TRUE(same_hue(picture.at(at), kBox)) << c.what;
    if (glm::distance(c.expected, glm::vec2(0.5f)) > 0.1f) {
      const glm::vec2 mirrored{float(picture.width) - at.x, float(picture.height) - at.y};
      EXPECT_FALSE(same_hue(picture.at(mirrored), kBox)) << c.what << " also shows on the opposite side";
    }
    const auto projected = world_to_screen(frame.camera, {picture.width, picture.height}, c.box);
    ASSERT_TRUE(projected.has_value()) << c.what;
    EXPECT_TRUE(same_hue(picture.at(*projected), kBox)) << c.what << ": world_to_screen disagrees with the picture";
  }
}

TEST_F(RenderTest, ShadowsFallAwayFromTheLight) {
  RenderFrame frame;
  frame.camera.position = {0, 20, 0};
  frame.camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));  // straight down
  frame.light.direction = glm::normalize(glm::vec3(1, -1, 0));
  frame.meshes = {ground_plane(), box_at({0, 3, 0}, kBox, 1.5f)};
  const Picture picture = capture(frame);
  ASSERT_FALSE(picture.rgb.empty());
  const glm::ivec2 size{picture.width, picture.height};
  // Light going toward +x from 3 up drops the box's shadow 3 along +x.
  const glm::vec3 shadowed = picture.at(*world_to_screen(frame.camera, size, {3, 0, 0}));
  const glm::vec3 lit = picture.at(*world_to_screen(frame.camera, size, {-3, 0, 0}));
  EXPECT_TRUE(same_hue(shadowed, kGround));
  EXPECT_TRUE(same_hue(lit, kGround));
  EXPECT_LT(brightness(shadowed), brightness(lit) * 0.7f);
}

// The shadow map follows the view: a caster above and beside what is seen, outside the
// picture itself, still darkens the ground it shades in view, and a shadow near the edge of
// a wide view is there as well as one in the middle.
TEST_F(RenderTest, CastersOutOfViewAndShadowsAtTheViewsEdgeStillShow) {
  RenderFrame frame;
  frame.camera.position = {0, 20, 0};
  frame.camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));  // straight down
  frame.light.direction = glm::normalize(glm::vec3(1, -1, 0));
  const glm::vec3 out_of_view{-15, 8, 0};  // its shadow lands 8 along +x, at x = -7
  const glm::vec3 at_the_edge{14, 1.5f, 6};
  frame.meshes = {ground_plane(), box_at(out_of_view, kBox, 2), box_at(at_the_edge, kBox, 1)};
  const Picture picture = capture(frame);
  ASSERT_FALSE(picture.rgb.empty());
  const glm::ivec2 size{picture.width, picture.height};
  const auto box_on_screen = world_to_screen(frame.camera, size, out_of_view);
  ASSERT_TRUE(box_on_screen.has_value());
  ASSERT_LT(box_on_screen->x, 0) << "the caster should be outside the picture";
  const glm::vec3 shaded = picture.at(*world_to_screen(frame.camera, size, {-7, 0, 0}));
  const glm::vec3 lit = picture.at(*world_to_screen(frame.camera, size, {-7, 0, 5}));
  EXPECT_LT(brightness(shaded), brightness(lit) * 0.7f) << "no shadow from the caster out of view";
  // The small box 1.5 up throws its shadow 1.5 along +x.
  const glm::vec3 edge_shaded = picture.at(*world_to_screen(frame.camera, size, {15.5f, 0, 6}));
  const glm::vec3 edge_lit = picture.at(*world_to_screen(frame.camera, size, {15.5f, 0, 3}));
  EXPECT_LT(brightness(edge_shaded), brightness(edge_lit) * 0.7f) << "no shadow at the view's edge";
}

// Only a ground's faces turned away from the light go into the shadow map: a steep ridge
// must still shade the ground behind it, and a gentle slope must not shade itself.
TEST_F(RenderTest, ASteepRidgeShadesTheGroundBehindItAndAGentleSlopeNothing) {
  HeightField field;
  field.cell = 0.5f;
  field.columns = field.rows = 61;
  field.origin = {-15, 0, -15};
  field.color = kGround;
  for (int r = 0; r < field.rows; ++r) {
    for (int c = 0; c < field.columns; ++c) {
      const float x = field.origin.x + float(c) * field.cell;
      // A gentle rise toward a crest at x = -4, then a cliff down to the flat.
      float h = 0;
      if (x > -12 && x <= -4) h = (x + 12) * 0.5f;
      field.heights.push_back(h);
    }
  }
  RenderFrame frame;
  frame.camera.position = {0, 25, 0};
  frame.camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
  frame.light.direction = glm::normalize(glm::vec3(1, -1, 0));  // 45 degrees down, toward +x
  frame.heightfields = {field};
  const Picture picture = capture(frame);
  ASSERT_FALSE(picture.rgb.empty());
  const glm::ivec2 size{picture.width, picture.height};
  // The crest 4 high at x = -4 shades the flat up to x = 0.
  const glm::vec3 behind = picture.at(*world_to_screen(frame.camera, size, {-2, 0, 0}));
  const glm::vec3 beyond = picture.at(*world_to_screen(frame.camera, size, {4, 0, 0}));
  EXPECT_TRUE(same_hue(behind, kGround));
  EXPECT_LT(brightness(behind), brightness(beyond) * 0.7f) << "the ridge casts no shadow";
  // The slope faces the light more than the flat does: brighter all along, unless it shades itself.
  for (const glm::vec3 on_slope : {glm::vec3(-10, 1, 0), glm::vec3(-7, 2.5f, 3), glm::vec3(-4.6f, 3.7f, -3)})
    EXPECT_GT(brightness(picture.at(*world_to_screen(frame.camera, size, on_slope))), brightness(beyond))
        << "the gentle slope is shaded at x " << on_slope.x;
}

// Far ground is drawn coarser; where tiles of different detail meet, no sky may show
// through the seam. A bumpy field under a magenta sky: every pixel below where its sides
// leave the view must be ground.
TEST_F(RenderTest, GroundOfMixedDetailShowsNoSkyThroughItsSeams) {
  HeightField field;
  field.cell = 1;
  field.columns = field.rows = 241;
  field.origin = {-120, 0, -120};
  field.color = kGround;
  for (int r = 0; r < field.rows; ++r)
    for (int c = 0; c < field.columns; ++c)
      field.heights.push_back(0.04f * std::sin(float(c) * 1.3f) * std::sin(float(r) * 0.9f) +
                              0.015f * float((c * 7 + r * 13) % 5));
  RenderFrame frame;
  frame.camera.position = {0, 6, -110};
  frame.camera.rotation = looking(frame.camera.position, {0, 0, -80});
  frame.sky.top = frame.sky.horizon = {1, 0, 1};
  frame.heightfields = {field};
  for (const glm::vec3 sun : {glm::vec3(-0.4f, -1, 0.3f), glm::vec3(0.6f, -0.5f, -0.2f)}) {
    frame.light.direction = sun;
    const Picture picture = capture(frame);
    ASSERT_FALSE(picture.rgb.empty());
    // 110 units on, the field's sides are about to come into view.
    const glm::vec2 far_edge = *world_to_screen(frame.camera, {picture.width, picture.height}, {0, 0, 0});
    int sky = 0;
    for (int y = 0; y < int(far_edge.y) - 4; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const glm::vec3 p = picture.at(x, y);
        sky += p.r > 0.8f && p.b > 0.8f && p.g < 0.3f;
      }
    EXPECT_EQ(sky, 0) << "sky shows through the ground in " << sky << " pixels";
  }
}

// Below 1 the world is drawn smaller and scaled up to fill the window in the same places;
// the UI, drawn after it, keeps the window's own pixels.
TEST_F(RenderTest, ASmallerRenderScaleFillsTheWindowAndLeavesTheUiSharp) {
  struct Restore {
    ~Restore() { renderer_->set_render_scale(1); }
  } restore;
  RenderFrame frame;
  frame.camera.position = {0, 2, -7};
  frame.camera.rotation = looking(frame.camera.position, {0, 0.4f, 0});
  frame.meshes = {ground_plane(), box_at({2, 0.5f, 0}, kBox)};
  const UiRect button{{40, 40}, {240, 100}};
  auto paint = [&](UiPainter& ui) { ui.button(button, kButton, UiPainter::ButtonLook::Normal); };
  const Picture full = capture(frame, paint);
  // Black in both buffers, so nothing of the full-scale picture is left to show.
  for (int i = 0; i < 2; ++i) {
    renderer_->clear({0, 0, 0}, window_->size());
    window_->present();
  }
  renderer_->set_render_scale(0.5f);
  EXPECT_FLOAT_EQ(renderer_->render_scale(), 0.5f);
  const Picture half = capture(frame, paint);
  ASSERT_FALSE(full.rgb.empty());
  ASSERT_FALSE(half.rgb.empty());
  const int w = half.width, h = half.height;
  const glm::vec2 box = *world_to_screen(frame.camera, {w, h}, {2, 0.5f, 0});
  EXPECT_TRUE(same_hue(half.at(box), kBox)) << "the box is not where the camera sees it";
  EXPECT_TRUE(same_hue(half.at(w - 2, 2), kGround)) << "the bottom right corner is not ground";
  EXPECT_LT(glm::distance(half.at(w - 2, h - 2), full.at(w - 2, h - 2)), 0.05f) << "the top right is not sky";
  // Across the button's left edge the pixels are the full-scale ones, not blurred.
  const int y = int((button.min.y + button.max.y) * 0.5f);
  for (int x = int(button.min.x) - 3; x < int(button.min.x) + 6; ++x)
    EXPECT_LT(glm::distance(half.at(x, y), full.at(x, y)), 0.08f) << "the UI is scaled at x " << x;

  const struct {
    float asked, held;
  } cases[] = {{0.1f, Renderer::kSmallestRenderScale}, {2, 1}, {std::nanf(""), 1}, {0.75f, 0.75f}};
  for (const auto& c : cases) {
    renderer_->set_render_scale(c.asked);
    EXPECT_FLOAT_EQ(renderer_->render_scale(), c.held) << "asked " << c.asked;
  }
}

TEST(RenderScale, OnlyASoftwareRasteriserOnFewCoresStartsBelowFullScale) {
  const struct {
    const char* renderer;
    unsigned cores;
    bool smaller;
  } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", 4, true},
               {"llvmpipe (LLVM 15.0.6, 256 bits)", 16, false},
               {"softpipe", 2, true},
               {"Google SwiftShader", 1, true},
               {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 4, false},
               {"NVIDIA GeForce GTX 1060/PCIe/SSE2", 2, false}};
  for (const auto& c : cases) {
    const float scale = default_render_scale(c.renderer, c.cores);
    if (c.smaller) {
      EXPECT_LT(scale, 1) << c.renderer << " on " << c.cores << " cores";
      EXPECT_GE(scale, Renderer::kSmallestRenderScale) << c.renderer;
    } else {
      EXPECT_EQ(scale, 1) << c.renderer << " on " << c.cores << " cores";
    }
  }
}

// A faded thing in front lets what is behind it show through about as much as it is faded,
// and an opaque one hides it.
TEST_F(RenderTest, AFadedThingShowsWhatIsBehindItThroughAScreenDoor) {
  for (const float alpha : {0.5f, 1.0f}) {
    RenderFrame frame;
    frame.meshes = {box_at({0, 0, 12}, kBox, 4), box_at({0, 0, 6}, {kCreature.r, kCreature.g, kCreature.b, alpha}, 2)};
    const Picture picture = capture(frame);
    ASSERT_FALSE(picture.rgb.empty());
    const glm::vec2 centre = *world_to_screen(frame.camera, {picture.width, picture.height}, {0, 0, 6});
    int behind = 0, front = 0;
    for (int y = int(centre.y) - 15; y < int(centre.y) + 15; ++y) {
      for (int x = int(centre.x) - 15; x < int(centre.x) + 15; ++x) {
        behind += same_hue(picture.at(x, y), kBox);
        front += same_hue(picture.at(x, y), kCreature, 0.08f);
      }
    }
    if (alpha < 1) {
      EXPECT_GT(behind, 900 / 4) << "too little shows through";
      EXPECT_GT(front, 900 / 4) << "the faded box is gone";
    } else {
      EXPECT_EQ(behind, 0) << "an opaque box lets what is behind it through";
    }
  }
}

TEST_F(RenderTest, FogTurnsFarThingsToTheFogColour) {
  RenderFrame frame;
  frame.fog.start = 10;
  frame.fog.end = 50;
  frame.fog.color = {0.9f, 0.9f, 0.9f};
  frame.meshes = {box_at({-2, 0, 5}, kBox, 2), box_at({12, 0, 80}, kBox, 20)};
  const Picture picture = capture(frame);
  ASSERT_FALSE(picture.rgb.empty());
  const glm::ivec2 size{picture.width, picture.height};
  EXPECT_TRUE(same_hue(picture.at(*world_to_screen(frame.camera, size, {-2, 0, 5})), kBox));
  const glm::vec3 far = picture.at(*world_to_screen(frame.camera, size, {12, 0, 80}));
  EXPECT_LT(glm::distance(far, frame.fog.color), 0.03f);
}

TEST_F(RenderTest, BarsFillFromTheLeftAsTheCameraSeesThem) {
  const glm::vec4 bar_color{0.1f, 0.9f, 0.2f, 1};
  for (float yaw : {0.0f, 180.0f}) {
    RenderFrame frame;
    frame.camera.rotation = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
    const glm::vec3 ahead = frame.camera.rotation * glm::vec3(0, 0, 4);
    frame.bars = {{ahead, 2, 0.5f, 0.5f, bar_color}};
    const Picture picture = capture(frame);
    ASSERT_FALSE(picture.rgb.empty());
    const glm::vec3 right = frame.camera.rotation * glm::vec3(1, 0, 0);
    const glm::ivec2 size{picture.width, picture.height};
    EXPECT_TRUE(same_hue(picture.at(*world_to_screen(frame.camera, size, ahead - right * 0.5f)), bar_color)) << yaw;
    const glm::vec3 empty = picture.at(*world_to_screen(frame.camera, size, ahead + right * 0.5f));
    EXPECT_FALSE(same_hue(empty, bar_color)) << yaw << ": the fill reaches the right half";
    EXPECT_LT(brightness(empty), 0.4f) << yaw << ": the empty part should show the dark backing";
  }
}

TEST_F(RenderTest, UiPainterFillsAndAlignsInBottomLeftPixels) {
  const glm::vec4 ink{1, 0.1f, 0.8f, 1};
  const UiRect across{{40, 40}, {240, 80}}, upward{{300, 40}, {340, 240}}, label{{40, 150}, {280, 200}};
  const Picture picture = capture(RenderFrame{}, [&](UiPainter& ui) {
    ui.image(across, ink, 0.25f, true);
    ui.image(upward, ink, 0.25f, false);
    ui.text(label, "Right", 32, ink, TextAlign::Right);
  });
  ASSERT_FALSE(picture.rgb.empty());
  auto inked = [&](glm::vec2 p) { return glm::distance(picture.at(p), glm::vec3(ink)) < 0.05f; };
  EXPECT_TRUE(inked({60, 60}));    // first quarter from the left
  EXPECT_FALSE(inked({120, 60}));  // past the fill
  EXPECT_TRUE(inked({320, 60}));   // first quarter from the bottom
  EXPECT_FALSE(inked({320, 150}));

  int left = 0, right = 0;
  for (int y = 150; y < 200; ++y)
    for (int x = 40; x < 280; ++x) (x < 160 ? left : right) += same_hue(picture.at(x, y), ink, 0.1f);
  EXPECT_GT(right, 50) << "no text drawn";
  EXPECT_EQ(left, 0) << "right-aligned text reaches the left half";
}

// Text sizes are UI units: with the UI scaled (a bigger window) the glyphs grow with it,
// and each frame starts back at scale 1.
TEST_F(RenderTest, TextSizeFollowsTheUiScale) {
  const glm::vec4 ink{1, 0.1f, 0.8f, 1};
  const UiRect plain{{20, 150}, {300, 350}}, scaled{{320, 150}, {600, 350}};
  float scale_seen = 0;
  const Picture picture = capture(RenderFrame{}, [&](UiPainter& ui) {
    scale_seen = ui.scale();
    ui.text(plain, "Hg", 24, ink, TextAlign::Center);
    ui.set_scale(2);
    ui.text(scaled, "Hg", 24, ink, TextAlign::Center);
  });
  ASSERT_FALSE(picture.rgb.empty());
  EXPECT_FLOAT_EQ(scale_seen, 1.0f);
  auto inked_rows = [&](const UiRect& r) {
    int rows = 0;
    for (int y = int(r.min.y); y < int(r.max.y); ++y) {
      bool any = false;
      for (int x = int(r.min.x); x < int(r.max.x) && !any; ++x) any = same_hue(picture.at(x, y), ink, 0.1f);
      rows += any;
    }
    return rows;
  };
  const int small = inked_rows(plain), large = inked_rows(scaled);
  ASSERT_GT(small, 8) << "no text drawn";
  EXPECT_NEAR(float(large) / float(small), 2.0f, 0.35f) << small << " rows at scale 1, " << large << " at scale 2";
}

// White text on a white panel (a caption over a pale sky, at its worst) still shows: light
// text is drawn over a dark shadow. Dark text needs none and gets none.
TEST_F(RenderTest, LightTextCarriesADarkShadowAndDarkTextNone) {
  const glm::vec4 white{1, 1, 1, 1}, ink{0.1f, 0.1f, 0.1f, 1};
  const UiRect light{{40, 200}, {300, 260}}, dark{{340, 200}, {600, 260}};
  const Picture picture = capture(RenderFrame{}, [&](UiPainter& ui) {
    ui.panel(light, white);
    ui.panel(dark, white);
    ui.text(light, "Find your Queen", 32, white, TextAlign::Center);
    ui.text(dark, "Find your Queen", 32, ink, TextAlign::Center);
  });
  ASSERT_FALSE(picture.rgb.empty());
  auto count = [&](const UiRect& r, auto&& wanted) {
    int n = 0;
    for (int y = int(r.min.y); y < int(r.max.y); ++y)
      for (int x = int(r.min.x); x < int(r.max.x); ++x) n += wanted(picture.at(x, y));
    return n;
  };
  const int shaded = count(light, [](glm::vec3 c) { return brightness(c) < 0.7f; });
  EXPECT_GT(shaded, 100) << "white text on white left no trace";
  // The dark caption's pixels are all as dark as its ink or as light as the panel, with
  // only antialiasing between: no grey halo offset from the glyphs.
  const int inked = count(dark, [](glm::vec3 c) { return brightness(c) < 0.3f; });
  const int halo = count(dark, [](glm::vec3 c) { return brightness(c) >= 0.3f && brightness(c) < 0.7f; });
  EXPECT_GT(inked, 100);
  EXPECT_LT(halo, inked) << "dark text drew a shadow";
}

TEST_F(RenderTest, ScreenshotNamesTheFileItCouldNotWrite) {
  std::string error;
  EXPECT_FALSE(write_screenshot_png("/nonexistent-folder/shot.png", {4, 4}, &error));
  EXPECT_NE(error.find("/nonexistent-folder/shot.png"), std::string::npos) << error;
  EXPECT_FALSE(write_screenshot_png("shot.png", {0, 4}, &error));
  EXPECT_NE(error.find("size must be positive"), std::string::npos) << error;
}

// F11 after the window was made smaller: the picture is laid out for the size the window
// really has, full screen and back, not for one the window system never gave it.
TEST(WindowTest, FullScreenAfterAResizeHasTheSizeItReports) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto window = Window::create("full screen test", 1280, 720, &error);
  ASSERT_NE(window, nullptr) << error;
  std::vector<SDL_Event> events;
  auto settle = [&] {
    for (int i = 0; i < 20; ++i) {
      window->poll(events);
      SDL_Delay(10);
    }
  };
  SDL_SetWindowSize(window->sdl_window(), 800, 600);
  settle();
  ASSERT_EQ(window->size(), glm::ivec2(800, 600));
  SDL_Rect display;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();

  window->toggle_fullscreen();
  settle();
  EXPECT_TRUE(window->fullscreen());
  EXPECT_EQ(window->size(), glm::ivec2(display.w, display.h));
  EXPECT_EQ(window_system_size(window->sdl_window()), window->size()) << "what SDL reports is what the window has";

  window->toggle_fullscreen();
  settle();
  EXPECT_FALSE(window->fullscreen());
  EXPECT_EQ(window->size(), glm::ivec2(800, 600)) << "back to the size it had";
  EXPECT_EQ(window_system_size(window->sdl_window()), window->size());
}

TEST(WindowDeathTest, ReportsAMissingDisplay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DISPLAY", ":65000", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        std::string error;
        auto window = Window::create("no display", 320, 200, &error);
        std::fprintf(stderr, "%s", error.c_str());
        std::exit(window == nullptr && !error.empty() ? 3 : 4);
      },
      testing::ExitedWithCode(3), "display");
}

}  // namespace
}  // namespace colony::render
