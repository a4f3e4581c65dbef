// A standalone scene for the renderer: hills, scattered shapes, walking creatures and a
// little UI. `--bench N` times N frames without vsync and prints the median.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/render/renderer.h"
#include "app/render/screenshot.h"
#include "app/render/window.h"

namespace {

using namespace colony::render;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kGroundCells = 160;
constexpr float kGroundCell = 1.5f;
// Centres the ground on the origin: 160 cells of 1.5 span 240 units, so it runs from -120 to 120
// on both axes and reaches past the shapes, which are scattered up to 90 out.
constexpr float kGroundOrigin = -kGroundCells * kGroundCell * 0.5f;

// Shapes, creatures and the path line all take their height from here, so they sit on the ground
// mesh, which samples the same function at its grid points. The result stays within 1.6 of zero,
// the sum of the two amplitudes.
float ground_height(float x, float z) {
  return 1.2f * std::sin(x * 0.06f) * std::cos(z * 0.05f) + 0.4f * std::sin(x * 0.17f + z * 0.11f);
}

// A circular walk. pose_walker works out the whole pose from these values and the time, so nothing
// is carried over from one frame to the next.
struct Walker {
  glm::vec3 centre;
  float radius, speed, phase, size;
  glm::vec4 color;
};

struct Scene {
  HeightField ground;
  std::vector<MeshInstance> props;
  std::vector<Walker> walkers;
};

Scene build_scene(int objects, int creatures) {
  Scene scene;
  scene.ground.origin = {kGroundOrigin, 0, kGroundOrigin};
  scene.ground.cell = kGroundCell;
  // One more sample than cells each way: 160 cells need 161. make_height_field_mesh refuses a
  // field whose heights do not number columns times rows.
  scene.ground.columns = scene.ground.rows = kGroundCells + 1;
  scene.ground.color = {0.42f, 0.58f, 0.3f, 1};
  // Rows along z outside, columns along x inside: this is the row-major order that HeightField
  // expects.
  for (int r = 0; r <= kGroundCells; ++r)
    for (int c = 0; c <= kGroundCells; ++c)
      scene.ground.heights.push_back(
          ground_height(kGroundOrigin + float(c) * kGroundCell, kGroundOrigin + float(r) * kGroundCell));

  // The fixed seed gives the same scene on each run with the same counts. Creatures draw from the
  // generator after the shapes, so another number of shapes also changes the creatures.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-90, 90), unit(0, 1);
  const glm::vec4 palette[] = {{0.62f, 0.56f, 0.5f, 1},
                               {0.45f, 0.42f, 0.4f, 1},
                               {0.3f, 0.5f, 0.25f, 1},
                               {0.55f, 0.4f, 0.28f, 1},
                               {0.7f, 0.66f, 0.55f, 1}};
  const MeshKind kinds[] = {MeshKind::Box, MeshKind::Sphere, MeshKind::Capsule, MeshKind::Cylinder};
  for (int i = 0; i < objects; ++i) {
    const float x = spread(random), z = spread(random);
    // A skipped shape is not replaced, so the scene can hold fewer than `objects` of them.
    if (std::abs(x) < 6 && std::abs(z) < 6) continue;  // keep the middle clear for the creatures
    const MeshKind kind = kinds[i % 4];
    const glm::vec3 scale =
        glm::vec3(0.6f + unit(random) * 2.4f, 0.6f + unit(random) * 3.0f, 0.6f + unit(random) * 2.4f);
    // Half the height of the unit box is 0.5, of the capsule and cylinder 1. A box with scale.y 2
    // gets its centre 1 above the ground, less the 0.1 that sinks its base so that no gap shows on
    // a slope.
    const float lift = kind == MeshKind::Box ? 0.5f : (kind == MeshKind::Sphere ? 0.4f : 1.0f);
    glm::mat4 model = glm::translate(glm::mat4(1), glm::vec3(x, ground_height(x, z) + scale.y * lift - 0.1f, z));
    // Each glm call multiplies on the right, so a vertex is scaled first, then turned, then moved.
    model = glm::rotate(model, unit(random) * 2 * kPi, glm::vec3(0, 1, 0));
    model = glm::scale(model, kind == MeshKind::Sphere ? glm::vec3(scale.x) : scale);
    scene.props.push_back({kind, model, palette[i % 5]});
  }
  const glm::vec4 colony_colors[] = {{0.75f, 0.22f, 0.12f, 1}, {0.18f, 0.16f, 0.15f, 1}, {0.85f, 0.6f, 0.15f, 1}};
  for (int i = 0; i < creatures; ++i) {
    const float angle = float(i) / float(std::max(creatures, 1)) * 2 * kPi;
    // Creature 0 circles the middle, where the camera looks; the others have their centres 8, 13,
    // 18 or 23 units out.
    const float ring = i == 0 ? 0 : 8 + float(i % 4) * 5;
    // The braces evaluate their draws from left to right: radius 3 to 7, speed 0.6 to 1.2, phase,
    // then size 1.4 to 2.6. Reordering the fields would change the creatures.
    scene.walkers.push_back({glm::vec3(std::cos(angle) * ring, 0, std::sin(angle) * ring), 3 + unit(random) * 4,
                             0.6f + unit(random) * 0.6f, unit(random) * 2 * kPi, 1.4f + unit(random) * 1.2f,
                             colony_colors[i % 3]});
  }
  return scene;
}

// Tripod gait: three legs swing while the other three push.
Creature pose_walker(const Walker& walker, float time, int index) {
  // Dividing by the radius turns ground speed into an angular rate: at speed 1 on a radius of 4 a
  // lap takes about 25 seconds.
  const float angle = walker.phase + time * walker.speed / walker.radius;
  Creature creature;
  creature.position = walker.centre + glm::vec3(std::cos(angle), 0, std::sin(angle)) * walker.radius;
  creature.position.y = ground_height(creature.position.x, creature.position.z);
  // The derivative of the circle's position by angle, already of unit length, so the creature
  // faces along its path.
  const glm::vec3 heading(-std::sin(angle), 0, std::cos(angle));
  // The left-handed form turns local +z to the heading, which is why the legs below are laid out
  // front to back along z.
  creature.rotation = glm::quatLookAtLH(heading, glm::vec3(0, 1, 0));
  creature.size = walker.size;
  creature.color = walker.color;
  creature.running = walker.speed > 1.0f;
  // The index picks who shows which state: 1, 6, 11 and so on lunge, 6, 13 and so on are dead.
  // Creature 0, the one the camera follows, is neither.
  creature.attack = index % 5 == 1 ? 0.5f + 0.5f * std::sin(time * 6) : 0;
  creature.dead = index % 7 == 6;
  // Step phase in radians. Dividing by size makes small creatures step faster: speed 1 and size 2
  // give 3 radians a second.
  const float step = time * walker.speed * 6 / walker.size;
  const float spread[] = {0.11f, 0.0f, -0.11f};
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 3; ++i) {
      // Front and rear legs of one side share a phase with the middle leg of the other; the
      // remaining three run half a cycle apart.
      const float phase = step + ((i + side) % 2 == 0 ? 0 : kPi);
      const float z = 0.06f + spread[i];
      const glm::vec3 hip{x * 0.1f, 0.23f, z};
      // Clamping the sine at zero keeps the foot down for half of each cycle and lifts it by up to
      // 0.08 in the other half.
      const glm::vec3 foot{x * 0.46f, 0.08f * std::max(0.0f, std::sin(phase)),
                           z + spread[i] * 3.2f + 0.09f * std::cos(phase)};
      const glm::vec3 knee = (hip + foot) * 0.5f + glm::vec3(x * 0.06f, 0.15f, 0);
      // Leg points are fractions of the body size, so they are scaled first, then turned and moved
      // with the body.
      auto world = [&](glm::vec3 local) { return creature.position + creature.rotation * (local * creature.size); };
      creature.legs.push_back({world(hip), world(knee), world(foot)});
    }
  }
  return creature;
}

RenderFrame build_frame(const Scene& scene, float time, bool close_up) {
  RenderFrame frame;
  frame.heightfields.push_back(scene.ground);
  frame.meshes = scene.props;
  for (std::size_t i = 0; i < scene.walkers.size(); ++i) {
    Creature creature = pose_walker(scene.walkers[i], time, int(i));
    if (!creature.dead) {
      const float health = 0.5f + 0.5f * std::sin(time * 0.7f + float(i));
      // The bar reads the creature's position, so it has to be added before the creature is moved
      // into the frame.
      frame.bars.push_back({creature.position + glm::vec3(0, 1.1f * creature.size, 0), 1.2f, 0.14f, health,
                            health > 0.3f ? glm::vec4(0.3f, 0.85f, 0.3f, 1) : glm::vec4(0.9f, 0.25f, 0.2f, 1)});
    }
    frame.creatures.push_back(std::move(creature));
  }
  // The focus creature's path, as the navigation debug view would show it.
  const Walker& focus = scene.walkers.front();
  // 32 chords around the circle; the last one ends at a full turn, which closes the loop. The 0.05
  // lift keeps the line from being buried in the ground.
  for (int i = 0; i < 32; ++i) {
    auto at = [&](int k) {
      const float a = focus.phase + float(k) / 32 * 2 * kPi;
      glm::vec3 p = focus.centre + glm::vec3(std::cos(a), 0, std::sin(a)) * focus.radius;
      p.y = ground_height(p.x, p.z) + 0.05f;
      return p;
    };
    frame.lines.push_back({at(i), at(i + 1), {1, 0.9f, 0.2f, 1}});
  }
  // Taken only after the loop, since a growing vector would leave the reference dangling. It needs
  // at least one walker, which the --creatures range ensures.
  const Creature& lead = frame.creatures.front();
  const glm::vec3 target = lead.position + glm::vec3(0, 0.6f, 0);
  const float orbit = time * 0.15f;
  // Circles the target about 10 units away, one turn in some 42 seconds.
  frame.camera.position = target + glm::vec3(std::sin(orbit) * 9, 4.5f, -std::cos(orbit) * 9);
  // This offset is turned with the creature, so the camera keeps its place beside it as it walks.
  if (close_up) frame.camera.position = target + lead.rotation * glm::vec3(3.5f, 1.2f, 1.5f);
  frame.camera.rotation = glm::quatLookAtLH(glm::normalize(target - frame.camera.position), glm::vec3(0, 1, 0));
  return frame;
}

// Positions measured from w and h keep their distance to those edges when the window changes size.
// Each label reuses its button's rectangle so that it is centred on it.
void paint_ui(UiPainter& ui, glm::ivec2 screen, float time) {
  const auto w = float(screen.x), h = float(screen.y);
  ui.panel({{20, h - 90}, {380, h - 20}}, {0.08f, 0.1f, 0.12f, 0.7f});
  ui.text({{36, h - 90}, {380, h - 20}}, "Colony: 12 workers, 3 soldiers", 24, {1, 1, 1, 1}, TextAlign::Left);
  // The sine is mapped from -1..1 to 0..1, the range of a fill; the slider below does the same.
  ui.image({{20, h - 110}, {380, h - 98}}, {0.95f, 0.75f, 0.2f, 1}, 0.5f + 0.5f * std::sin(time * 0.5f));
  ui.button({{w - 240, 40}, {w - 40, 110}}, {0.85f, 0.35f, 0.15f, 1}, UiPainter::ButtonLook::Normal);
  ui.text({{w - 240, 40}, {w - 40, 110}}, "ATTACK", 32, {1, 1, 1, 1}, TextAlign::Center);
  ui.button({{w - 240, 130}, {w - 40, 190}}, {0.2f, 0.5f, 0.8f, 1}, UiPainter::ButtonLook::Hover);
  ui.text({{w - 240, 130}, {w - 40, 190}}, "Eat", 28, {1, 1, 1, 1}, TextAlign::Center);
  ui.button({{w - 240, 210}, {w - 40, 260}}, {0.2f, 0.5f, 0.8f, 1}, UiPainter::ButtonLook::Disabled);
  ui.text({{w - 240, 210}, {w - 40, 260}}, "Call the swarm", 20, {1, 1, 1, 0.7f}, TextAlign::Center);
  ui.slider({{w * 0.5f - 150, h - 60}, {w * 0.5f + 150, h - 34}}, 0.5f + 0.5f * std::sin(time),
            {0.3f, 0.75f, 0.95f, 1});
  ui.joystick({140, 140}, 90, glm::vec2(std::cos(time), std::sin(time)) * 50.0f);
  ui.text({{0, 10}, {w, 40}}, "Find food and bring it home before the sun sets", 18, {1, 1, 1, 0.9f},
          TextAlign::Center);
}

}  // namespace

// Returns the exit code. Work that fails with a message returns 1; anything thrown goes on to
// main.
static int run(int argc, char** argv) {
  CLI::App app{"Draws a test scene with the desktop renderer."};
  int bench_frames = 0, objects = 300, creatures = 20, width = 1280, height = 720;
  std::string screenshot;
  bool close_up = false;
  app.add_option("--bench", bench_frames, "time this many frames without vsync and print the median")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--objects", objects, "scattered shapes")->check(CLI::Range(0, 100000));
  app.add_option("--creatures", creatures, "walking creatures")->check(CLI::Range(1, 10000));
  app.add_option("--width", width)->check(CLI::Range(64, 8192));
  app.add_option("--height", height)->check(CLI::Range(64, 8192));
  app.add_option("--screenshot", screenshot, "write the first frame as a PNG and stop");
  app.add_flag("--close-up", close_up, "look at the first creature from its side");
  // Returns from run by itself on a bad option or --help, so the code below sees only values
  // within their ranges.
  CLI11_PARSE(app, argc, argv);

  std::string error;
  auto window = Window::create("Colony renderer", width, height, &error);
  if (!window) {
    std::fprintf(stderr, "render_demo: %s\n", error.c_str());
    return 1;
  }
  // Declared after the window, so it is destroyed before it.
  Renderer renderer;
  std::printf("GL renderer: %s\n", renderer.gl_description().c_str());
  const Scene scene = build_scene(objects, creatures);
  const bool timing = bench_frames > 0;
  // With vsync on, present could wait for the display, and the median would show the refresh rate
  // instead of the cost of a frame.
  if (timing) window->set_vsync(false);

  std::vector<SDL_Event> events;
  std::vector<double> frame_ms;
  const auto start = std::chrono::steady_clock::now();
  for (int frame_index = 0;; ++frame_index) {
    const auto frame_start = std::chrono::steady_clock::now();
    // Leaving by break still reaches the report, so a benchmark closed early prints the frames it
    // has; Escape returns without one.
    if (!window->poll(events)) break;
    for (const SDL_Event& event : events) {
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11) window->toggle_fullscreen();
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return 0;
    }
    // Benchmarks step a fixed 1/60 s so every run draws the same frames.
    const float time = timing || !screenshot.empty() ? float(frame_index) / 60.0f
                                                     : std::chrono::duration<float>(frame_start - start).count();
    // Read anew each frame, as F11 can change it while the loop runs.
    const glm::ivec2 size = window->size();
    renderer.draw(build_frame(scene, time, close_up), size);
    window->begin_ui();
    paint_ui(window->ui(), size, time);
    window->end_ui();
    // Comes after the UI, so the picture includes it, and before present, since a buffer swap may
    // leave the back buffer undefined.
    if (!screenshot.empty()) {
      if (!write_screenshot_png(screenshot, size, &error)) {
        std::fprintf(stderr, "render_demo: %s\n", error.c_str());
        return 1;
      }
      std::printf("wrote %s\n", screenshot.c_str());
      return 0;
    }
    window->present();
    if (timing) {
      // Covers the whole turn of the loop, from polling to the return of present.
      frame_ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frame_start).count());
      if (int(frame_ms.size()) == bench_frames) break;
    }
  }
  if (timing && !frame_ms.empty()) {
    std::vector<double> sorted = frame_ms;
    std::sort(sorted.begin(), sorted.end());
    // With an even count this is the upper of the two middle values: index 2 of 4.
    const double median = sorted[sorted.size() / 2];
    // Index 95 of 100 frames, 19 of 20; a single frame gives index 0.
    const double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    std::printf("frames: %zu, objects: %d, creatures: %d, size: %dx%d\n", sorted.size(), objects, creatures, width,
                height);
    std::printf("median frame time: %.2f ms (p95 %.2f ms, %.0f fps at the median)\n", median, p95, 1000.0 / median);
  }
  return 0;
}

// Whatever escapes is reported by name rather than ending the program without a word.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_demo: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "render_demo: stopped by an unknown error\n");
  }
  // Reached only after one of the handlers above.
  return 1;
}
