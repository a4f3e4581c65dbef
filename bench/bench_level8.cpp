// A frame of the shipped game scene's level 8 (the endless waves) early in a run and
// after a long one: BM_Level8_Long/1 measures frames in the first minute, /30 after
// 30 minutes of game time. The nest is made unbreakable in the benchmark (the player,
// the queen and her guards keep every bit of health) so the waves go on for the whole
// half hour; what the dead leave behind must not make later frames dearer.

#include <benchmark/benchmark.h>

#include <chrono>

#include "combat/enemy_script.h"
#include "companions/team.h"
#include "core/damageable.h"
#include "core/pref_keys.h"
#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/scene.h"
#include "player/player_control.h"

namespace colony {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kFastForwardFrame = 0.1f;  // five physics steps a frame
constexpr int kMeasuredFrames = 600;
constexpr float kUnbreakable = 1e9f;

void make_unbreakable(Scene& scene) {
  for (const char* path : {"Queen", "Guard0", "Guard1"}) {
    if (GameObject* o = scene.find(path)) {
      Team& team = o->require_component<Team>();
      team.Health = team.Maxhealth = kUnbreakable;
    }
  }
  if (GameObject* player = scene.find("Player")) {
    Player_control& p = player->require_component<Player_control>();
    p.Health = p.maxhealth = kUnbreakable;
  }
}

void BM_Level8_Long(benchmark::State& state) {
  const double minutes = static_cast<double>(state.range(0));
  log::set_quiet(true);
  EngineOptions options;
  options.assets_dir = COLONY_ASSETS_DIR;
  Engine engine(options);
  engine.prefs().set_int(prefs::Lvl.key, 8);
  engine.load_scene(1);
  engine.step(kFrame);
  make_unbreakable(engine.scene());
  // Into the run: the last minute at the ordinary frame, the rest fast.
  const double fast_seconds = (minutes - 1.0) * 60.0;
  for (double t = 0.0; t < fast_seconds; t += kFastForwardFrame) engine.step(kFastForwardFrame);
  for (int i = 0; i < 30 * 60; ++i) engine.step(kFrame);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMeasuredFrames; ++i) engine.step(kFrame);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / kMeasuredFrames);
  }
  size_t enemies = 0;
  for (const auto& root : engine.scene().roots())
    if (root->get_component<Enemy_Script>()) ++enemies;
  state.counters["enemy_objects"] = static_cast<double>(enemies);
  state.counters["root_objects"] = static_cast<double>(engine.scene().roots().size());
}
BENCHMARK(BM_Level8_Long)->Arg(1)->Arg(30)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace
}  // namespace colony
