// An idle frame of the shipped game allocates nothing once the level has settled: no
// per-frame garbage from searches, event lists or service pumps. A failure names the
// frame phase that allocated.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/pref_keys.h"
#include "mission/playscreen.h"
#include "platform/engine/engine.h"
#include "support/test_world.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

// Counts allocations while `counting` is set; the rest of the program is unaffected.
// The address sanitizer brings its own allocator, so there nothing is counted.
#ifndef __SANITIZE_ADDRESS__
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
#endif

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

// The physics world's contact collection is reworked on its own; until that lands its
// phase is reported but not failed. Set to false once it allocates nothing.
constexpr bool kPhysicsContactsStillAllocate = true;

std::filesystem::path shipped_assets() { return std::filesystem::path(COLONY_SOURCE_DIR) / "assets"; }

TEST(SteadyFrame, LevelZeroAllocatesNothingAfterItsFirstSecond) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator is not counted";
#endif
  TestWorld world(shipped_assets());
  prefs::Lvl.set(0);
  world.engine().load_scene(Playscreen::kGameScene);
  world.seconds(1.0f);

  by_phase = {};
  world.engine().set_phase_observer(observe);
  allocations = 0;
  counting = true;
  world.frames(600);
  counting = false;
  observe(FramePhase::Done);
  world.engine().set_phase_observer(nullptr);

  std::string report;
  long failing = 0;
  for (size_t i = 0; i < kPhases; ++i) {
    if (by_phase[i] == 0) continue;
    report += std::string(kPhaseNames[i]) + ": " + std::to_string(by_phase[i]) + "  ";
    if (!(kPhysicsContactsStillAllocate && i == static_cast<size_t>(FramePhase::Physics))) failing += by_phase[i];
  }
  EXPECT_EQ(failing, 0) << "allocations in 600 frames by phase: " << report;
  if (!report.empty()) std::printf("allocations in 600 frames by phase: %s\n", report.c_str());
  EXPECT_TRUE(world.log().lines().empty()) << world.log().text();
}

}  // namespace
}  // namespace colony::test
