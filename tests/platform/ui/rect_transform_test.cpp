/*
 * Checks how UI rectangles are computed from anchors, pivot, position and size, and how they react
 * to the parent, the screen size and the kind of canvas. On a screen canvas the sizes are in UI
 * units, which a scale turns into whole pixels; a world canvas keeps its own units without
 * scaling. Writing a transform position works backwards and gives the anchored position. The scale
 * tests also put hit testing next to the drawn rectangle, because both must agree on the same
 * pixels.
 */
#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"
#include "ui_fixture.h"

namespace colony::test {
namespace {

class RectLayout : public ::testing::Test {
 protected:
  RectLayout() {
    canvas_object = &world.object("Canvas");
    world.add<Canvas>(*canvas_object);
    world.add<RectTransform>(*canvas_object);
  }
  // Without a parent the object goes directly under the canvas, so its anchors refer to the whole
  // 1280x720 screen.
  RectTransform& ui(const std::string& name, GameObject* parent = nullptr) {
    GameObject& o = world.object(name, parent ? parent : canvas_object);
    return world.add<RectTransform>(o);
  }

  TestWorld world;  // a 1280x720 screen
  GameObject* canvas_object = nullptr;
};

TEST_F(RectLayout, AnchorsPivotsAndSizesGiveTheRect) {
  // Along each axis the size is the distance between the anchors plus the size field. The pivot
  // point lies at the anchor plus the position, and the corner is that point minus pivot times
  // size. For "top right inset", x is 1280 - 10 - 100 = 1170.
  struct Case {
    const char* name;
    Vec2 anchor_min, anchor_max, pivot, position, size;
    ScreenRect rect;
  };
  // For the stretched row the width is 1280 - 20 = 1260 and x is 640 - 630 = 10. In the half pixel
  // row y is 360 - 15.5 = 344.5, which becomes 345. In the fractional row x is 624.7 and the width
  // 30.6, giving 625 and 31; rounding the right edge, 655.3, would have given a width of 30.
  const Case cases[] = {
      {"bottom left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335, 100, 50}},
      {"top right inset", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1170, 660, 100, 50}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 1260, 700}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 40}, {0, 680, 1280, 40}},
      {"half pixel corners round up",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.3f, 0},
       {31, 31},
       {625, 345, 31, 31}},
      {"fractional size rounds on its own",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {30.6f, 9.4f},
       {625, 355, 31, 9}},
      {"negative size is empty", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {-10, 4}, {5, 5, 0, 4}},
  };
  for (const Case& c : cases) {
    RectTransform& r = ui(c.name);
    r.set_anchor_min(c.anchor_min);
    r.set_anchor_max(c.anchor_max);
    r.set_pivot(c.pivot);
    r.set_anchored_position(c.position);
    r.set_size(c.size);
    const ScreenRect got = r.rect();
    EXPECT_EQ(got, c.rect) << c.name << ": got " << got.x << ", " << got.y << ", " << got.width << ", " << got.height;
  }
}

TEST_F(RectLayout, ChildrenAreLaidOutInTheirParentsRect) {
  RectTransform& panel = ui("Panel");
  panel.set_anchors({0, 0});
  panel.set_pivot({0, 0});
  panel.set_anchored_position({100, 100});
  panel.set_size({200, 100});
  RectTransform& corner = ui("Corner", &panel.game_object());
  corner.set_anchors({1, 0});
  corner.set_pivot({1, 0});
  corner.set_size({50, 20});
  // The anchor is the panel's lower right corner, at x = 100 + 200 = 300, and the pivot is the
  // child's own, so the child starts at 300 - 50 = 250.
  EXPECT_EQ(corner.rect(), (ScreenRect{250, 100, 50, 20}));

  panel.set_anchored_position({300, 50});
  panel.set_size({100, 100});
  // Only the panel was changed, so this shows that the child follows without being written to: its
  // right edge is now at 300 + 100 = 400.
  EXPECT_EQ(corner.rect(), (ScreenRect{350, 50, 50, 20}));
  EXPECT_EQ(corner.anchored_position(), Vec2(0.0f)) << "the parent's move is not the child's";
  EXPECT_FLOAT_EQ(corner.transform().position().x, 400.0f) << "pivot point, in pixels";
}

TEST_F(RectLayout, WritingThePositionPutsThePivotOnThatPixel) {
  RectTransform& marker = ui("Marker");
  marker.set_size({31, 31});
  EXPECT_FLOAT_EQ(marker.transform().position().x, 640.0f);

  marker.transform().set_position({100, 200, 0});
  // The corner is 100 - 15.5 = 84.5, rounded up to 85, and likewise 184.5 becomes 185. Measured
  // from the centre (640, 360), the same point is (-540, -160).
  EXPECT_EQ(marker.rect(), (ScreenRect{85, 185, 31, 31}));
  EXPECT_EQ(marker.anchored_position(), Vec2(-540, -160));

  // The anchor is the screen centre, so the offset from it is kept on a new screen, in
  // UI units: at 1920x1080 it and the size grow by 1.5.
  world.engine().set_screen_size(1920, 1080);
  // The pivot moves to 960 - 540 * 1.5 = 150 and the size becomes 46.5, rounded to 47. The corner
  // is computed from the exact size: 150 - 23.25 = 126.75, giving 127.
  EXPECT_EQ(marker.rect(), (ScreenRect{127, 277, 47, 47}));
  EXPECT_FLOAT_EQ(marker.transform().position().x, 150.0f);

  // A pixel written at this scale is still the pivot's pixel.
  marker.transform().set_position({300, 600, 0});
  // The half pixel comes from rounding: the corner 276.75 becomes 277, and half of the width 47
  // puts the centre at 300.5, though the pivot is exactly at 300.
  EXPECT_EQ(marker.rect().center(), Vec2(300.5f, 600.5f));
  EXPECT_EQ(marker.anchored_position(), Vec2(-440, 40)) << "pixels over the scale";

  marker.transform().set_position({1000, 10, 0});
  marker.set_anchored_position({0, 0});
  EXPECT_EQ(marker.rect().center(), Vec2(960.5f, 540.5f)) << "a later field write wins";
}

TEST_F(RectLayout, AWorldCanvasIsLaidOutInItsOwnUnits) {
  GameObject& bar_canvas = world.object("HealthCanvas");
  bar_canvas.transform().set_position({50, 3, 7});
  world.add<Canvas>(bar_canvas).set_render_mode(CanvasMode::World);
  world.add<RectTransform>(bar_canvas).set_size({2, 0.5f});
  RectTransform& fill = ui("Fill", &bar_canvas);
  fill.set_anchor_min({0, 0});
  fill.set_anchor_max({1, 1});
  fill.set_size({0, 0});
  // Uses the unrounded rectangle, because in a canvas of 2 by 0.5 units rounding to whole numbers
  // would destroy the layout.
  const ScreenRect r = fill.exact_rect();
  // Measured from the canvas's pivot in its middle, so half of the width 2 lies to the left; the
  // canvas's place in the world does not enter into it.
  EXPECT_FLOAT_EQ(r.x, -1.0f);
  EXPECT_FLOAT_EQ(r.width, 2.0f);
  EXPECT_EQ(fill.transform().position(), Vec3(50, 3, 7)) << "transforms stay in the world";
}

// UI units are pixels of a 1280x720 screen; a screen canvas scales them by the largest
// factor that keeps that reference on the screen. Hit tests and scripted presses use
// the same pixels as the drawn rect.
TEST(ScreenScale, RectsAndHitsFollowTheScreen) {
  struct Case {
    glm::ivec2 screen;
    float scale;
    ScreenRect rect;  // a 200x80 button inset by 20 from the top right corner
  };
  // The scale is the smaller of width / 1280 and height / 720. For 800x600 these are 0.625 and
  // 0.833, so 0.625 is used. The inset of 20 becomes 12.5 and the width 125, so x is 800 - 12.5 -
  // 125 = 662.5, rounded to 663.
  const Case cases[] = {
      {{1280, 720}, 1.0f, {1060, 620, 200, 80}}, {{1920, 1080}, 1.5f, {1590, 930, 300, 120}},
      {{800, 600}, 0.625f, {663, 538, 125, 50}},  // narrower: the reference is 1280x960
      {{2560, 720}, 1.0f, {2340, 620, 200, 80}},  // wider: the height decides
      {{640, 360}, 0.5f, {530, 310, 100, 40}},
  };
  const nlohmann::json button = {{"name", "Go"},
                                 {"components",
                                  {{{"type", "RectTransform"},
                                    {"anchor_min", {1, 1}},
                                    {"anchor_max", {1, 1}},
                                    {"pivot", {1, 1}},
                                    {"anchored_position", {-20, -20}},
                                    {"size", {200, 80}}},
                                   {{"type", "Button"}}}}};
  for (const Case& c : cases) {
    const std::string at = std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y);
    TestWorld world;
    world.load_text(ui_scene({button}));
    // Set after the scene has been loaded, so the layout has to follow a change of screen and not
    // just the size at loading.
    world.engine().set_screen_size(c.screen.x, c.screen.y);
    EXPECT_FLOAT_EQ(UiSystem::screen_scale(), c.scale) << at;
    GameObject& go = *world.scene().find("Menu/Go");
    const RectTransform& rect = *go.get_component<RectTransform>();
    EXPECT_EQ(rect.rect(), c.rect) << at << ": got " << rect.rect().x << ", " << rect.rect().y << ", "
                                   << rect.rect().width << ", " << rect.rect().height;
    EXPECT_FLOAT_EQ(rect.anchored_position().x, -20.0f) << at << ": the field stays in UI units";

    UiSystem& ui = world.scene().system<UiSystem>();
    std::string problem;
    const std::optional<Vec2> centre = ui.control_centre("Menu/Go", &problem);
    ASSERT_TRUE(centre) << at << ": " << problem;
    EXPECT_EQ(*centre, c.rect.center()) << at;
    EXPECT_EQ(ui.hit_test(*centre), &go) << at;
    EXPECT_EQ(ui.hit_test(c.rect.min() + Vec2(0.5f)), &go) << at << ": the scaled rect's corner";
    // At 800x600 this point is (662.5, 537.5), the exact corner before rounding. It must still
    // miss, which ties hits to the rounded rectangle that is drawn.
    EXPECT_EQ(ui.hit_test(c.rect.min() - Vec2(0.5f)), nullptr) << at << ": outside the scaled rect";
  }
}

TEST(ScreenScale, AWorldCanvasIsNotScaled) {
  TestWorld world;
  // A screen canvas would be scaled by 1.5 at this size, so a scale wrongly applied here would
  // show as a width of 1.5.
  world.engine().set_screen_size(1920, 1080);
  GameObject& bar_canvas = world.object("HealthCanvas");
  world.add<Canvas>(bar_canvas).set_render_mode(CanvasMode::World);
  world.add<RectTransform>(bar_canvas).set_size({2, 0.5f});
  RectTransform& fill = world.add<RectTransform>(world.object("Fill", &bar_canvas));
  fill.set_anchored_position({0.25f, 0});
  fill.set_size({1, 0.5f});
  EXPECT_FLOAT_EQ(fill.scale(), 1.0f);
  EXPECT_FLOAT_EQ(fill.exact_rect().width, 1.0f);
  // The pivot lies 0.25 to the right of the canvas's middle and half of the width 1 extends to its
  // left: 0.25 - 0.5 = -0.25.
  EXPECT_FLOAT_EQ(fill.exact_rect().x, -0.25f);
}

}  // namespace
}  // namespace colony::test
