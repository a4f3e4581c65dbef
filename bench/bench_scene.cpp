// The scene's bookkeeping as scenes grow: creatures made and destroyed every frame,
// tag searches, and loading and unloading a whole scene file. Each pair of sizes
// should cost about the same per thing done.

#include <benchmark/benchmark.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/scene_file.h"
#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/reflect.h"

namespace colony {
namespace {

// A creature's parts as the engine sees them: per-frame, physics-step and
// after-update steps, and a reference to a part of itself.
class ChurnBrain : public Component {
 public:
  Ref<GameObject> head;
  int frames = 0;
  void update() override { ++frames; }
  static void reflect(TypeBuilder<ChurnBrain>& t) { t.field("head", &ChurnBrain::head); }
};
class ChurnLegs : public Component {
 public:
  float stride = 0.5f;
  void fixed_update() override { stride += 0.0f; }
  static void reflect(TypeBuilder<ChurnLegs>& t) { t.field("stride", &ChurnLegs::stride); }
};
class ChurnEyes : public Component {
 public:
  void late_update() override {}
  static void reflect(TypeBuilder<ChurnEyes>&) {}
};
COLONY_REGISTER_COMPONENT(ChurnBrain)
COLONY_REGISTER_COMPONENT(ChurnLegs)
COLONY_REGISTER_COMPONENT(ChurnEyes)

constexpr int kPartsPerCreature = 4;
constexpr int kChurnPerFrame = 100;

EngineOptions bench_options() {
  EngineOptions options;
  options.seed = 1;
  return options;
}

GameObject& creature_template(Scene& scene) {
  GameObject& model = scene.create_template("Creature");
  model.set_tag("creature");
  GameObject& body = scene.create_object("Body", &model);
  GameObject& head = scene.create_object("Head", &body);
  scene.create_object("Tail", &model);
  model.add_component<ChurnBrain>().head = head;
  body.add_component<ChurnLegs>();
  head.add_component<ChurnEyes>();
  return model;
}

// A scene of range(0) objects, all creatures; every frame 100 new ones are made from
// the template and the 100 oldest destroyed. The frame's creation and destruction work
// is measured, not the steps of the creatures that stay.
// per_destroyed_object: the frame divided by the objects destroyed in it.
void BM_Scene_Churn(benchmark::State& state) {
  log::set_quiet(true);
  const int objects = static_cast<int>(state.range(0));
  Engine engine(bench_options());
  Scene& scene = engine.scene();
  const GameObject& model = creature_template(scene);
  std::deque<Handle> alive;
  for (int i = 0; i < objects / kPartsPerCreature; ++i)
    alive.push_back(scene.instantiate(model, Vec3(static_cast<float>(i % 200), 0.0f, 0.0f), Quat()).handle());
  engine.step(1.0f / 60.0f);
  for (auto _ : state) {
    for (int i = 0; i < kChurnPerFrame; ++i) {
      alive.push_back(scene.instantiate(model, Vec3(0.0f), Quat()).handle());
      scene.destroy(*static_cast<GameObject*>(resolve_handle(alive.front())));
      alive.pop_front();
    }
    scene.run_starts();
    scene.destroy_pending();
  }
  const int kept = objects / kPartsPerCreature * kPartsPerCreature;
  if (scene.object_count() != static_cast<size_t>(kept)) state.SkipWithError("the scene did not keep its size");
  state.counters["per_destroyed_object"] = benchmark::Counter(
      kChurnPerFrame * kPartsPerCreature, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["objects"] = static_cast<double>(scene.object_count());
}
BENCHMARK(BM_Scene_Churn)->Arg(2500)->Arg(40000)->Unit(benchmark::kMicrosecond);

// Ten objects tagged "enemy" among range(0): finding them all, and the first.
void BM_Tag_Search(benchmark::State& state) {
  log::set_quiet(true);
  const int objects = static_cast<int>(state.range(0));
  Engine engine(bench_options());
  Scene& scene = engine.scene();
  const int every = objects / 10;
  GameObject* parent = nullptr;
  for (int i = 0; i < objects; ++i) {
    GameObject& object = scene.create_object("Object", i % 10 == 0 ? nullptr : parent);
    if (i % 10 == 0) parent = &object;
    if (i % every == every / 2) object.set_tag("enemy");
  }
  engine.step(1.0f / 60.0f);
  std::vector<GameObject*> found;
  found.reserve(16);
  for (auto _ : state) {
    scene.find_all_with_tag("enemy", found);
    benchmark::DoNotOptimize(found.data());
    benchmark::DoNotOptimize(scene.find_with_tag("enemy"));
  }
  if (found.size() != 10) state.SkipWithError("expected 10 enemies");
  state.counters["objects"] = static_cast<double>(scene.object_count());
}
BENCHMARK(BM_Tag_Search)->Arg(2500)->Arg(40000)->Unit(benchmark::kNanosecond);

// The shipped game scene with its objects repeated range(0) times: instantiating every
// object (fields, references, creation steps) and unloading them again. The file is
// read once, outside the measurement.
void BM_Scene_LoadUnload(benchmark::State& state) {
  log::set_quiet(true);
  const int copies = static_cast<int>(state.range(0));
  const std::filesystem::path assets = COLONY_ASSETS_DIR;
  EngineOptions options = bench_options();
  options.assets_dir = assets;
  Engine engine(options);
  Scene& scene = engine.scene();
  SceneDocument document = parse_scene_file(engine.build_settings().scene_path(1), false);
  const nlohmann::json one = document.root["objects"];
  nlohmann::json many = nlohmann::json::array();
  for (int c = 0; c < copies; ++c)
    for (const auto& object : one) many.push_back(object);
  document.root["objects"] = many;
  size_t objects = 0;
  for (auto _ : state) {
    scene.hold_activation();
    instantiate_scene(scene, document, assets);
    scene.release_activation();
    objects = scene.object_count();
    scene.unload();
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Scene_LoadUnload)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace colony
