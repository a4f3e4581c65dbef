// Desktop frames, timed in one window at 1280x720 without vsync: each frame is the engine's
// step, reading the scene into a render frame, drawing it (shadow map, fog, sky), the UI
// pass and the buffer swap.
//   EmptyFrame   clear and present only: what the window system costs on its own.
//   Level0Frame  the shipped game playing level 0, as the desktop program starts it with
//                --scene 1 --level 0, timed after three seconds of play.
//   DesktopFrame a busy scene: 300 objects and 20 walking creatures with health bars on a
//                hilly ground under a HUD.
// Needs a display: run it by hand under
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/src/app/colony_desktop_bench
// COLONY_BENCH_WINDOW=960x540 times another window size (the browser test's, to compare).
// Level0Frame and DesktopFrame run at three render scales (scale_percent: the world's
// resolution as a share of the window's, scaled up before the UI); the desktop program
// starts at render::default_render_scale for the device.
// The median and 95th percentile of each run's frames are its counters (Level0Frame adds
// its median over the empty frame's), with the last frame's draws, triangles and flushes;
// the label names the OpenGL renderer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/engine_setup.h"
#include "app/render/renderer.h"
#include "app/render/window.h"
#include "app/scene_renderer.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {

using nlohmann::json;

constexpr int kWidth = 1280, kHeight = 720;

// The window's size: 1280x720, or WIDTHxHEIGHT from COLONY_BENCH_WINDOW.
glm::ivec2 window_size() {
  glm::ivec2 size(kWidth, kHeight);
  if (const char* text = std::getenv("COLONY_BENCH_WINDOW")) {
    int w = 0, h = 0;
    char x = 0, rest = 0;
    if (std::sscanf(text, "%d%c%d%c", &w, &x, &h, &rest) == 3 && (x == 'x' || x == 'X') && w >= 64 && h >= 64 &&
        w <= 8192 && h <= 8192) {
      size = {w, h};
    } else {
      std::fprintf(stderr, "COLONY_BENCH_WINDOW=%s: expected WIDTHxHEIGHT, each 64 to 8192; timing 1280x720\n", text);
    }
  }
  return size;
}
constexpr int kObjects = 300, kCreatures = 20, kFrames = 600;
constexpr float kPi = std::numbers::pi_v<float>;

json rect(json anchor, json size, json position) {
  return {{"type", "RectTransform"},
          {"anchor_min", anchor},
          {"anchor_max", anchor},
          {"size", size},
          {"anchored_position", position}};
}

json labelled_button(const std::string& name, json anchor, json position, json color, const std::string& label) {
  return {{"name", name},
          {"components", {rect(anchor, {140, 70}, position), {{"type", "Button"}, {"color", color}}}},
          {"children",
           {{{"name", "Label"},
             {"components",
              {{{"type", "RectTransform"}, {"anchor_min", {0, 0}}, {"anchor_max", {1, 1}}, {"size", {0, 0}}},
               {{"type", "Text"},
                {"text", label},
                {"font_size", 26},
                {"color", {1, 1, 1, 1}},
                {"alignment", "center"}}}}}}}};
}

json busy_scene() {
  json objects = json::array();
  objects.push_back({{"name", "Environment"}, {"components", {{{"type", "Environment"}}}}});
  objects.push_back({{"name", "Ground"},
                     {"position", {-100, 0, -100}},
                     {"components",
                      {{{"type", "Terrain"},
                        {"size", {200, 200}},
                        {"cell", 2},
                        {"hills",
                         {{{"center", {70, 80}}, {"radius", 25}, {"height", 6}},
                          {{"center", {130, 120}}, {"radius", 30}, {"height", 8}},
                          {{"center", {100, 150}}, {"radius", 20}, {"height", 4}}}}}}}});
  objects.push_back({{"name", "Camera"},
                     {"tag", "MainCamera"},
                     {"position", {0, 9, -28}},
                     {"rotation", {14, 0, 0}},
                     {"components", {{{"type", "Camera"}, {"field_of_view", 60}, {"far", 400}}}}});
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-60, 60), unit(0, 1);
  const char* shapes[] = {"box", "sphere", "capsule", "cylinder"};
  for (int i = 0; i < kObjects; ++i) {
    const float s = 0.6f + unit(random) * 2.0f;
    objects.push_back({{"name", "Prop" + std::to_string(i)},
                       {"position", {spread(random), s * 0.5f, spread(random)}},
                       {"rotation", {0, unit(random) * 360, 0}},
                       {"components",
                        {{{"type", "MeshRenderer"},
                          {"mesh", shapes[i % 4]},
                          {"color", {0.4f + 0.3f * unit(random), 0.4f + 0.2f * unit(random), 0.35f, 1}},
                          {"size", {s, s * (0.6f + unit(random)), s}}}}}});
  }
  for (int i = 0; i < kCreatures; ++i) {
    json bar = {{"name", "Bar"},
                {"components",
                 {{{"type", "RectTransform"}, {"anchor_min", {0, 0}}, {"anchor_max", {1, 1}}, {"size", {0, 0}}},
                  {{"type", "Image"}, {"color", {0.85f, 0.2f, 0.15f, 1}}, {"fill_amount", 0.3f + 0.035f * i}}}}};
    objects.push_back(
        {{"name", "Ant" + std::to_string(i)},
         {"components",
          {{{"type", "CreatureVisual"}, {"color", {0.3f + 0.03f * i, 0.12f, 0.08f, 1}}, {"size", 1.0f + 0.04f * i}},
           {{"type", "Animator"},
            {"states",
             {{{"name", "attack"}, {"pose", "attack"}, {"when_bool", "Attack"}},
              {{"name", "idle"}, {"pose", "idle"}}}}}}},
         {"children",
          {{{"name", "Canvas"},
            {"position", {0, 1.4f, 0}},
            {"scale", {0.01f, 0.01f, 0.01f}},
            {"components", {{{"type", "Canvas"}, {"render_mode", "world"}}, rect({0.5f, 0.5f}, {120, 14}, {0, 0})}},
            {"children", {bar}}}}}});
  }
  json hud = {{"name", "HUD"},
              {"components",
               {{{"type", "Canvas"}},
                {{"type", "RectTransform"}, {"anchor_min", {0, 0}}, {"anchor_max", {1, 1}}, {"size", {0, 0}}}}},
              {"children",
               {{{"name", "Joystick"},
                 {"components", {rect({0, 0}, {240, 240}, {170, 170}), {{"type", "Image"}}, {{"type", "Joystick"}}}}},
                labelled_button("Attack", {1, 0}, {-110, 120}, {0.78f, 0.25f, 0.2f, 1}, "Attack"),
                labelled_button("Eat", {1, 0}, {-270, 90}, {0.3f, 0.65f, 0.3f, 1}, "Eat"),
                labelled_button("Carry", {1, 0}, {-270, 200}, {0.25f, 0.45f, 0.75f, 1}, "Carry"),
                labelled_button("Pause", {1, 1}, {-90, -50}, {0.45f, 0.45f, 0.45f, 1}, "II"),
                {{"name", "Health"},
                 {"components",
                  {rect({0, 1}, {300, 26}, {180, -40}), {{"type", "Image"}, {"color", {0.1f, 0.1f, 0.1f, 0.8f}}}}},
                 {"children",
                  {{{"name", "Bar"},
                    {"components",
                     {{{"type", "RectTransform"}, {"anchor_min", {0, 0}}, {"anchor_max", {1, 1}}, {"size", {0, 0}}},
                      {{"type", "Image"}, {"color", {0.25f, 0.8f, 0.3f, 1}}, {"fill_amount", 0.7f}}}}}}}},
                {{"name", "Objective"},
                 {"components",
                  {rect({0.5f, 1}, {900, 50}, {0, -45}),
                   {{"type", "Text"},
                    {"text", "Kill 5 enimies"},
                    {"font_size", 32},
                    {"color", {1, 1, 1, 1}},
                    {"alignment", "center"}}}}}}}};
  objects.push_back(hud);
  return {{"format", 1}, {"objects", objects}};
}

// One window for every benchmark, so their figures compare like with like.
render::Window* shared_window(std::string* error) {
  static std::unique_ptr<render::Window> window;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const glm::ivec2 size = window_size();
    window = render::Window::create("Colony benchmark", size.x, size.y, &failure);
    if (window) window->set_vsync(false);
  }
  if (!window) *error = failure;
  return window.get();
}

// CPU time of the whole process, the GL driver's threads included.
double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct FrameTimes {
  std::vector<double> ms;
  double cpu_started = process_cpu_ms();

  double at(std::size_t percent) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, ms.size() * percent / 100)];
  }
  void report(benchmark::State& state, const std::string& label) {
    state.counters["median_ms"] = at(50);
    state.counters["p95_ms"] = at(95);
    // Less at the mercy of other work on the machine than the wall clock.
    if (!ms.empty()) state.counters["cpu_ms"] = (process_cpu_ms() - cpu_started) / static_cast<double>(ms.size());
    state.SetLabel(label);
  }
};

double empty_median_ms = 0;  // from EmptyFrame, which runs first

// Times a frame of the engine's scene as the desktop program draws it; `before_step`
// runs first in each frame, timed with it.
template <typename BeforeStep>
void time_frames(benchmark::State& state, render::Window& window, Engine& engine, int warm_up_frames,
                 BeforeStep before_step, float render_scale) {
  render::Renderer renderer;
  renderer.set_render_scale(render_scale);
  SceneRenderer scene_renderer;
  render::RenderFrame frame;
  std::vector<SDL_Event> events;
  auto one_frame = [&](int index) {
    window.poll(events);
    before_step(index);
    engine.step(1.0f / 60.0f);
    scene_renderer.collect(engine.scene(), false, frame);
    renderer.draw(frame, window.size());
    window.begin_ui();
    scene_renderer.paint_ui(engine.scene(), window.ui(), std::nullopt);
    window.end_ui();
    window.present();
  };
  int index = 0;
  for (; index < warm_up_frames; ++index) one_frame(index);
  FrameTimes times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    one_frame(index++);
    times.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  times.report(state, renderer.gl_description());
  state.counters["render_scale"] = renderer.render_scale();
  // What the last frame sent to GL: a software rasteriser's time follows the triangles.
  const render::Renderer::Stats stats = renderer.stats();
  state.counters["draws"] = stats.shadow_draws + stats.world_draws;
  state.counters["shadow_tris"] = double(stats.shadow_triangles);
  state.counters["world_tris"] = double(stats.world_triangles);
  state.counters["flushes"] = stats.flushes;
}

void BM_EmptyFrame(benchmark::State& state) {
  std::string error;
  render::Window* window = shared_window(&error);
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  render::Renderer renderer;
  std::vector<SDL_Event> events;
  FrameTimes times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    window->poll(events);
    renderer.clear({0.7f, 0.78f, 0.85f}, window->size());
    window->present();
    times.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  times.report(state, renderer.gl_description());
  empty_median_ms = state.counters["median_ms"];
}
BENCHMARK(BM_EmptyFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Level0Frame(benchmark::State& state) {
  const float render_scale = static_cast<float>(state.range(0)) / 100.0f;
  std::string error;
  render::Window* window = shared_window(&error);
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  EngineOptions options;
  options.assets_dir = COLONY_DEFAULT_ASSETS;
  options.screen_width = window->size().x;
  options.screen_height = window->size().y;
  options.headless = false;
  Engine engine(options);
  configure_services(engine, /*desktop=*/true);
  engine.prefs().set_int("Lvl", 0);
  engine.load_scene(1);
  // Three seconds in, as the level's screenshot is taken: the player has landed.
  time_frames(
      state, *window, engine, 180, [](int) {}, render_scale);
  if (empty_median_ms > 0) state.counters["per_empty"] = state.counters["median_ms"] / empty_median_ms;
}
BENCHMARK(BM_Level0Frame)
    ->ArgName("scale_percent")
    ->Arg(100)
    ->Arg(75)
    ->Arg(50)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DesktopFrame(benchmark::State& state) {
  const float render_scale = static_cast<float>(state.range(0)) / 100.0f;
  std::string error;
  render::Window* window = shared_window(&error);
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("colony-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "scenes");
  std::ofstream(folder / "build.json") << R"({"scenes": ["scenes/busy.json"]})";
  std::ofstream(folder / "scenes/busy.json") << busy_scene().dump();

  EngineOptions options;
  options.assets_dir = folder;
  options.screen_width = window->size().x;
  options.screen_height = window->size().y;
  options.headless = false;
  {
    Engine engine(options);
    engine.load_scene(0);
    std::vector<GameObject*> ants;
    ants.reserve(kCreatures);
    for (int i = 0; i < kCreatures; ++i) ants.push_back(engine.scene().find("Ant" + std::to_string(i)));
    // The creatures walk in circles, as the game's code would move them.
    time_frames(
        state, *window, engine, 0,
        [&](int index) {
          const float time = static_cast<float>(index) / 60.0f;
          for (int i = 0; i < kCreatures; ++i) {
            const float angle = time * 0.4f + static_cast<float>(i) * 2 * kPi / kCreatures;
            const float ring = 4.0f + static_cast<float>(i % 4) * 4.0f;
            GameObject* ant = ants[static_cast<size_t>(i)];
            ant->transform().set_position(Vec3(std::cos(angle) * ring, 0, std::sin(angle) * ring));
            ant->transform().set_rotation(look_rotation(Vec3(-std::sin(angle), 0, std::cos(angle))));
          }
        },
        render_scale);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DesktopFrame)
    ->ArgName("scale_percent")
    ->Arg(100)
    ->Arg(75)
    ->Arg(50)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace colony
