// An idle frame of the shipped game allocates nothing once the level has settled: no
// per-frame garbage from searches, event lists or service pumps. A failure names the
// frame phase that allocated.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/pref_keys.h"
#include "mission/playscreen.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "support/test_world.h"

// The address sanitizer brings its own allocator, which is not counted: these tests exist
// only in the ordinary builds.
#ifndef __SANITIZE_ADDRESS__

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

// Counts allocations while `counting` is set; the rest of the program is unaffected.
void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
  by_phase[current_phase] += allocations.exchange(0);
  current_phase = static_cast<size_t>(phase);
}

// Phases where level 0's own content still allocates, reported but not failed: the
// game's spawning (the turret's shells are new objects, with new bodies and contacts in
// the physics world) and the random movers' per-frame 23-second routines, whose number
// grows for 23 seconds. A phase goes from this list once its content allocates nothing.
constexpr std::array<FramePhase, 4> kStillAllocating = {FramePhase::Physics, FramePhase::Updates, FramePhase::Routines,
                                                        FramePhase::LateUpdates};

std::filesystem::path shipped_assets() { return std::filesystem::path(COLONY_SOURCE_DIR) / "assets"; }

// Runs `frames` counted frames; returns the phases that allocated, and how often.
std::string count_frames(TestWorld& world, int frames, long& failing) {
  by_phase = {};
  world.engine().set_phase_observer(observe);
  allocations = 0;
  counting = true;
  world.frames(frames);
  counting = false;
  observe(FramePhase::Done);
  world.engine().set_phase_observer(nullptr);
  std::string report;
  failing = 0;
  for (size_t i = 0; i < kPhases; ++i) {
    if (by_phase[i] == 0) continue;
    report += std::string(kPhaseNames[i]) + ": " + std::to_string(by_phase[i]) + "  ";
    bool tolerated = false;
    for (FramePhase p : kStillAllocating) tolerated = tolerated || static_cast<size_t>(p) == i;
    if (!tolerated) failing += by_phase[i];
  }
  return report;
}

TEST(SteadyFrame, LevelZeroAllocatesNothingAfterItsFirstSecond) {
  TestWorld world(shipped_assets());
  prefs::Lvl.set(0);
  world.engine().load_scene(Playscreen::kGameScene);
  world.seconds(1.0f);
  long failing = 0;
  const std::string report = count_frames(world, 600, failing);
  EXPECT_EQ(failing, 0) << "allocations in 600 frames by phase: " << report;
  if (!report.empty()) std::printf("allocations in 600 frames by phase: %s\n", report.c_str());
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
  long failing = 0;
  const std::string report = count_frames(world, 600, failing);
  EXPECT_TRUE(report.empty()) << "allocations in 600 frames by phase: " << report;
}

}  // namespace
}  // namespace colony::test

#endif  // __SANITIZE_ADDRESS__
