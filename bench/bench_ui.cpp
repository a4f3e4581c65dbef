#include <benchmark/benchmark.h>

#include <string>

#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace colony {
namespace {

// A menu screen: `panels` panels of 8 buttons each, all but the last panel hidden,
// as the menu keeps its panels.
void build_menu(Scene& scene, int panels) {
  GameObject& root = scene.create_object("Menu");
  root.add_component<Canvas>();
  root.add_component<RectTransform>();
  for (int p = 0; p < panels; ++p) {
    GameObject& panel = scene.create_object("Panel" + std::to_string(p), &root);
    RectTransform& pr = panel.add_component<RectTransform>();
    pr.set_anchor_min({0, 0});
    pr.set_anchor_max({1, 1});
    pr.set_size({0, 0});
    for (int b = 0; b < 8; ++b) {
      GameObject& button = scene.create_object("Button" + std::to_string(b), &panel);
      RectTransform& r = button.add_component<RectTransform>();
      r.set_anchored_position({-400.0f + 100.0f * static_cast<float>(b), 0.0f});
      r.set_size({80, 40});
      button.add_component<Button>();
    }
    if (p + 1 < panels) panel.set_active(false);
  }
}

// Every pointer press and release runs a hit test over the screen canvases.
void BM_UiHitTest(benchmark::State& state) {
  Engine engine(EngineOptions{});
  build_menu(engine.scene(), static_cast<int>(state.range(0)));
  UiSystem& ui = engine.scene().system<UiSystem>();
  for (auto _ : state) benchmark::DoNotOptimize(ui.hit_test({340.0f, 360.0f}));
}
BENCHMARK(BM_UiHitTest)->Arg(1)->Arg(10);

// The objective marker moves and reads its rect every frame.
void BM_RectTransformMoveAndRect(benchmark::State& state) {
  Engine engine(EngineOptions{});
  build_menu(engine.scene(), 1);
  RectTransform& marker = *engine.scene().find("Menu/Panel0/Button3")->get_component<RectTransform>();
  float x = 0.0f;
  for (auto _ : state) {
    x = x > 1000.0f ? 0.0f : x + 1.0f;
    marker.transform().set_position({x, 200.0f, 0.0f});
    benchmark::DoNotOptimize(marker.rect());
  }
}
BENCHMARK(BM_RectTransformMoveAndRect);

// The movement step reads both axes every physics step.
void BM_InputAxis(benchmark::State& state) {
  Engine engine(EngineOptions{});
  GameObject& stick = engine.scene().create_object("Stick");
  stick.add_component<RectTransform>();
  stick.add_component<Joystick>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Input::axis("Horizontal"));
    benchmark::DoNotOptimize(Input::axis("Vertical"));
  }
}
BENCHMARK(BM_InputAxis);

// The marker's projection: find the main camera among `range` objects, then project.
void BM_MainCameraWorldToScreen(benchmark::State& state) {
  Engine engine(EngineOptions{});
  for (int i = 0; i < state.range(0); ++i) engine.scene().create_object("Thing" + std::to_string(i));
  GameObject& eye = engine.scene().create_object("Eye");
  eye.set_tag("MainCamera");
  eye.add_component<Camera>();
  for (auto _ : state) benchmark::DoNotOptimize(Camera::main()->world_to_screen({3.0f, 1.0f, 20.0f}));
}
BENCHMARK(BM_MainCameraWorldToScreen)->Arg(100)->Arg(2000);

}  // namespace
}  // namespace colony
