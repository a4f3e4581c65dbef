// The engine core's own cost: a frame over many objects, and routines that wait.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "platform/debug/log.h"
#include "platform/engine/engine.h"

namespace colony {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Idle : public Component {
 public:
  void update() override {}
};

class Sleeper : public Component {
 public:
  Routine sleep() { co_await wait_seconds(1.0e6f); }
};

EngineOptions bench_options() {
  EngineOptions options;
  options.seed = 1;
  return options;
}

// 10,000 objects, 1,000 of them with an enabled component whose step does nothing: the
// counter is the whole frame divided by the components, so it is the engine's
// overhead per component (target: at most 50 ns).
void BM_Frame_Components(benchmark::State& state) {
  log::set_quiet(true);
  const int objects = static_cast<int>(state.range(0));
  const int with_component = static_cast<int>(state.range(1));
  Engine engine(bench_options());
  Scene& scene = engine.scene();
  const int every = objects / with_component;
  GameObject* parent = nullptr;
  for (int i = 0; i < objects; ++i) {
    // Small trees, as a scene has: every tenth object a root.
    GameObject& object = scene.create_object("Object", i % 10 == 0 ? nullptr : parent);
    if (i % 10 == 0) parent = &object;
    if (i % every == 0) object.add_component<Idle>();
  }
  engine.step(kFrame);  // start steps
  for (auto _ : state) engine.step(kFrame);
  state.counters["per_component"] =
      benchmark::Counter(with_component, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["objects"] = objects;
}
BENCHMARK(BM_Frame_Components)->Args({10000, 1000})->Args({10000, 100})->Unit(benchmark::kMicrosecond);

// The floor the others are compared with.
void BM_Frame_Empty(benchmark::State& state) {
  log::set_quiet(true);
  Engine engine(bench_options());
  engine.step(kFrame);
  for (auto _ : state) engine.step(kFrame);
}
BENCHMARK(BM_Frame_Empty)->Unit(benchmark::kMicrosecond);

// 100,000 routines in long game-time waits: a frame with none due should cost about
// what an empty frame costs. bytes_per_routine is the heap held by one waiting routine
// (its coroutine frame and its place in the wait heap).
void BM_Routines_Pending(benchmark::State& state) {
  log::set_quiet(true);
  const int routines = static_cast<int>(state.range(0));
  constexpr int kPerComponent = 100;
  Engine engine(bench_options());
  Scene& scene = engine.scene();
  std::vector<Sleeper*> sleepers;
  for (int i = 0; i < routines / kPerComponent; ++i)
    sleepers.push_back(&scene.create_object("Sleeper").add_component<Sleeper>());
  engine.step(kFrame);

  const size_t before = mallinfo2().uordblks;
  for (Sleeper* sleeper : sleepers)
    for (int i = 0; i < kPerComponent; ++i) sleeper->start_routine(sleeper->sleep());
  const size_t after = mallinfo2().uordblks;
  if (scene.routines().waiting() != static_cast<size_t>(routines)) state.SkipWithError("routines are not waiting");

  for (auto _ : state) engine.step(kFrame);
  state.counters["waiting"] = static_cast<double>(scene.routines().waiting());
  state.counters["bytes_per_routine"] = static_cast<double>(after - before) / routines;
}
BENCHMARK(BM_Routines_Pending)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A creature that starts a routine every frame, each waiting about 23 s, keeps some
// 1,400 waiting at 60 frames a second; a level has dozens. Once steady, every frame
// each creature starts one routine and one ends: the frame's cost is that churn.
class Spawner : public Component {
 public:
  int finished = 0;
  void update() override { start_routine(linger()); }
  Routine linger() {
    co_await wait_seconds(1400.0f / 60.0f);
    ++finished;
  }
};

void BM_Routines_Steady(benchmark::State& state) {
  log::set_quiet(true);
  const int creatures = static_cast<int>(state.range(0));
  Engine engine(bench_options());
  Scene& scene = engine.scene();
  std::vector<Spawner*> spawners;
  for (int i = 0; i < creatures; ++i) spawners.push_back(&scene.create_object("Creature").add_component<Spawner>());
  for (int i = 0; i < 1500; ++i) engine.step(kFrame);
  if (spawners.front()->finished == 0) state.SkipWithError("no routine came due");
  for (auto _ : state) engine.step(kFrame);
  state.counters["waiting"] = static_cast<double>(scene.routines().waiting());
}
BENCHMARK(BM_Routines_Steady)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

// Starting and finishing routines: the first step and one wait each.
void BM_Routines_StartAndFinish(benchmark::State& state) {
  log::set_quiet(true);
  Engine engine(bench_options());
  Sleeper& sleeper = engine.scene().create_object("Sleeper").add_component<Sleeper>();
  class Quick : public Component {
   public:
    Routine once() { co_await next_frame(); }
  };
  Quick& quick = sleeper.game_object().add_component<Quick>();
  engine.step(kFrame);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) quick.start_routine(quick.once());
    engine.step(kFrame);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Routines_StartAndFinish)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace colony
