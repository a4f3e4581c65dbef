// An idle frame of the shipped game allocates nothing once the level has settled: no
// per-frame garbage from searches, event lists or service pumps. A failure names the
// frame phase that allocated.

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/pref_keys.h"
#include "mission/playscreen.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "support/allocation_count.h"
#include "support/test_world.h"

#ifdef COLONY_COUNTS_ALLOCATIONS

namespace colony::test {
namespace {

constexpr size_t kPhases = static_cast<size_t>(FramePhase::Done) + 1;
constexpr std::array<const char*, kPhases> kPhaseNames = {
    "input",        "start steps", "physics",       "updates",        "routines", "navigation and animation",
    "late updates", "destruction", "scene loading", "after the frame"};

// Allocations per phase: each phase's count runs from its start to the next one's.
std::array<long, kPhases> by_phase{};
size_t current_phase = 0;

void observe(FramePhase phase) {
  by_phase[current_phase] += allocations::take();
  current_phase = static_cast<size_t>(phase);
}

std::filesystem::path shipped_assets() { return std::filesystem::path(COLONY_SOURCE_DIR) / "assets"; }

// Runs `frames` counted frames; returns the phases that allocated, and how often.
std::string count_frames(TestWorld& world, int frames) {
  by_phase = {};
  world.engine().set_phase_observer(observe);
  allocations::start();
  world.frames(frames);
  observe(FramePhase::Done);
  allocations::stop();
  world.engine().set_phase_observer(nullptr);
  std::string report;
  for (size_t i = 0; i < kPhases; ++i)
    if (by_phase[i] != 0) report += std::string(kPhaseNames[i]) + ": " + std::to_string(by_phase[i]) + "  ";
  return report;
}

// Level 0 as it ships: the practice range's launcher fires a shell every half second
// (a copy of a template, with a body in the physics world, gone within 4 s), a wild
// animal roams, scouts change state, clan creatures walk. Counted once the first shells
// have come and gone: from then on every shell takes the memory an earlier one left.
TEST(SteadyFrame, LevelZeroAllocatesNothingOnceItsFirstShellsHaveComeAndGone) {
  TestWorld world(shipped_assets());
  prefs::Lvl.set(0);
  world.engine().load_scene(Playscreen::kGameScene);
  world.seconds(6.0f);
  const std::string report = count_frames(world, 600);
  EXPECT_TRUE(report.empty()) << "allocations in 600 frames by phase: " << report;
  EXPECT_TRUE(world.log().lines().empty()) << world.log().text();
}

// The engine's own per-frame work, every phase counted: tag searches, the main camera,
// input and service pumps, step lists and routines that wait.
class Searcher : public Component {
 public:
  std::vector<GameObject*> found;
  std::vector<Ref<GameObject>> refs;
  void update() override {
    scene().find_all_with_tag("enemy", found);
    scene().find_all_with_tag("food", refs);
    if (!scene().find_with_tag("MainCamera")) throw std::logic_error("no camera");
    start_routine(blink());  // a routine started every frame, as creatures do
  }
  Routine blink() {
    co_await next_frame();
    co_await wait_seconds(0.1f);
  }
  void late_update() override {
    (void)Camera::main();
    // Input arrives every frame, as from a held finger or a script.
    if (InputModule* input = Engine::current().module<InputModule>()) {
      held = !held;
      if (held)
        input->key_down(Key::W);
      else
        input->key_up(Key::W);
    }
  }
  bool held = false;
};

TEST(SteadyFrame, TheEnginesOwnFrameAllocatesNothing) {
  TestWorld world;
  Scene& scene = world.scene();
  GameObject& camera = world.object("Camera");
  camera.set_tag("MainCamera");
  camera.add_component<Camera>();
  for (int i = 0; i < 50; ++i) {
    GameObject& o = world.object("Thing", i % 5 == 0 ? nullptr : scene.roots().back().get());
    o.set_tag(i % 2 == 0 ? "enemy" : "food");
  }
  world.add<Searcher>(world.object("Searcher"));
  world.seconds(1.0f);
  const std::string report = count_frames(world, 600);
  EXPECT_TRUE(report.empty()) << "allocations in 600 frames by phase: " << report;
}

}  // namespace
}  // namespace colony::test

#endif  // COLONY_COUNTS_ALLOCATIONS
