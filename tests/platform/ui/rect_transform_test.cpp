#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

class RectLayout : public ::testing::Test {
 protected:
  RectLayout() {
    canvas_object = &world.object("Canvas");
    world.add<Canvas>(*canvas_object);
    world.add<RectTransform>(*canvas_object);
  }
  RectTransform& ui(const std::string& name, GameObject* parent = nullptr) {
    GameObject& o = world.object(name, parent ? parent : canvas_object);
    return world.add<RectTransform>(o);
  }

  TestWorld world;  // a 1280x720 screen
  GameObject* canvas_object = nullptr;
};

TEST_F(RectLayout, AnchorsPivotsAndSizesGiveTheRect) {
  struct Case {
    const char* name;
    Vec2 anchor_min, anchor_max, pivot, position, size;
    ScreenRect rect;
  };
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
  EXPECT_EQ(corner.rect(), (ScreenRect{250, 100, 50, 20}));

  panel.set_anchored_position({300, 50});
  panel.set_size({100, 100});
  EXPECT_EQ(corner.rect(), (ScreenRect{350, 50, 50, 20}));
  EXPECT_EQ(corner.anchored_position(), Vec2(0.0f)) << "the parent's move is not the child's";
  EXPECT_FLOAT_EQ(corner.transform().position().x, 400.0f) << "pivot point, in pixels";
}

TEST_F(RectLayout, WritingThePositionPutsThePivotOnThatPixel) {
  RectTransform& marker = ui("Marker");
  marker.set_size({31, 31});
  EXPECT_FLOAT_EQ(marker.transform().position().x, 640.0f);

  marker.transform().set_position({100, 200, 0});
  EXPECT_EQ(marker.rect(), (ScreenRect{85, 185, 31, 31}));
  EXPECT_EQ(marker.anchored_position(), Vec2(-540, -160));

  // The anchor is the screen centre, so the offset from it is kept on a new screen.
  world.engine().set_screen_size(1920, 1080);
  EXPECT_EQ(marker.rect(), (ScreenRect{405, 365, 31, 31}));
  EXPECT_FLOAT_EQ(marker.transform().position().x, 420.0f);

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
  const ScreenRect r = fill.exact_rect();
  EXPECT_FLOAT_EQ(r.x, -1.0f);
  EXPECT_FLOAT_EQ(r.width, 2.0f);
  EXPECT_EQ(fill.transform().position(), Vec3(50, 3, 7)) << "transforms stay in the world";
}

}  // namespace
}  // namespace colony::test
