#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/assets/asset_error.h"
#include "platform/debug/debug_draw.h"
#include "platform/debug/log.h"
#include "platform/debug/trace.h"
#include "platform/prefs/pref_store.h"

namespace colony {
namespace {
Engine* g_engine = nullptr;
// A physics step is due when this little is missing (float frame times add up).
constexpr double kStepTolerance = 1e-7;
constexpr float kHeldProgress = 0.9f;
// Headless: 0 to 0.9 in 18 frames, whatever the machine.
constexpr float kPacedProgressPerFrame = 0.05f;
}  // namespace

std::vector<EngineModuleFactory>& engine_module_factories() {
  static std::vector<EngineModuleFactory> factories;
  return factories;
}

bool register_engine_module(int order, std::function<std::unique_ptr<EngineModule>(Engine&)> create) {
  engine_module_factories().push_back({order, std::move(create)});
  return true;
}

Engine::Engine(EngineOptions options) : options_(std::move(options)), random_(options_.seed) {
  if (g_engine) throw std::logic_error("only one engine may run at a time");
  g_engine = this;
  // A constructor that throws (a bad build.json or preference store) leaves no engine
  // behind: the next one may start.
  try {
    Time::install(&clock_);
    clock_.on_time_scale_changed = [](float scale) { Trace::timescale(scale); };
    Trace::set_clock([this] { return Trace::Stamp{clock_.game_time, clock_.real_time, clock_.frame}; });
    if (!options_.assets_dir.empty() && std::filesystem::exists(options_.assets_dir / "build.json"))
      build_ = BuildSettings::load(options_.assets_dir);
    else
      build_.assets_dir = options_.assets_dir;
    prefs_ = options_.prefs_path.empty() ? PrefStore::open_in_memory() : PrefStore::open(options_.prefs_path);
    prefs_->set_write_observer([](std::string_view key, bool is_int, int32_t i, float f) {
      if (is_int)
        Trace::pref_int(std::string(key), i);
      else
        Trace::pref_float(std::string(key), f);
    });
    scene_ = std::make_unique<Scene>();
    auto factories = engine_module_factories();
    std::stable_sort(factories.begin(), factories.end(), [](auto& a, auto& b) { return a.order < b.order; });
    for (auto& factory : factories) modules_.push_back(factory.create(*this));
  } catch (...) {
    modules_.clear();
    scene_.reset();
    Trace::set_clock(nullptr);
    Time::install(nullptr);
    g_engine = nullptr;
    throw;
  }
}

Engine::~Engine() {
  for (auto& load : loads_)
    if (load->worker_.joinable()) load->worker_.join();
  scene_.reset();
  modules_.clear();
  Trace::set_clock(nullptr);
  Time::install(nullptr);
  g_engine = nullptr;
}

Engine& Engine::current() {
  if (!g_engine) throw std::logic_error("no engine is running");
  return *g_engine;
}

Engine* Engine::current_or_null() { return g_engine; }

void Engine::set_screen_size(int width, int height) {
  options_.screen_width = std::max(1, width);
  options_.screen_height = std::max(1, height);
}

void Engine::step(float real_dt) {
  if (real_dt < 0.0f) real_dt = 0.0f;
  in_frame_ = true;
  ++clock_.frame;
  clock_.unscaled_delta = real_dt;
  clock_.delta = real_dt * clock_.time_scale;
  clock_.real_time += real_dt;
  clock_.game_time += clock_.delta;
  DebugDraw::begin_frame();
  scene_->routines().set_frame(clock_.frame);
  scene_->routines().set_clocks(clock_.game_time, clock_.real_time);

  // 1. Input and service events.
  for (auto& m : modules_) m->begin_frame(real_dt);
  // 2. Start steps that are due.
  scene_->run_starts();
  // 3. Physics steps.
  clock_.physics_accumulator += clock_.delta;
  int steps = 0;
  while (clock_.physics_accumulator + kStepTolerance >= clock_.fixed_step && steps < Time::kMaxPhysicsStepsPerFrame) {
    clock_.physics_accumulator -= clock_.fixed_step;
    ++steps;
    clock_.in_physics_step = true;
    scene_->run_fixed_updates();
    for (auto& m : modules_) m->physics_step(clock_.fixed_step);
    clock_.in_physics_step = false;
  }
  // A long stall does not run dozens of steps later; keeping less than a whole step also
  // means no step runs in a following frame at time scale 0.
  if (steps == Time::kMaxPhysicsStepsPerFrame)
    clock_.physics_accumulator = std::fmod(clock_.physics_accumulator, static_cast<double>(clock_.fixed_step));
  if (clock_.physics_accumulator < 0.0) clock_.physics_accumulator = 0.0;
  // 4. Per-frame steps.
  scene_->run_updates();
  // 5. Routines and deferred calls.
  scene_->routines().resume_due(clock_.game_time, clock_.real_time, clock_.frame);
  // While game time stands still no deferred call fires, not even one asked for with no
  // delay: it waits until time runs again.
  if (clock_.delta > 0.0f) scene_->fire_deferred_calls(clock_.game_time);
  // 6. Navigation and animation.
  if (clock_.delta > 0.0f) {
    for (auto& m : modules_) m->navigation_step(clock_.delta);
    for (auto& m : modules_) m->animation_step(clock_.delta);
  }
  // 7. After-all-updates steps.
  scene_->run_late_updates();
  // 8. Destruction and scene change.
  scene_->destroy_pending();
  for (auto& m : modules_) m->end_frame();
  DebugDraw::end_frame();
  in_frame_ = false;
  finish_pending_loads();
}

std::filesystem::path default_cache_dir() {
  // Relative values are ignored, as the XDG base directory rules ask.
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  if (cache_home != nullptr && *cache_home != '\0' && std::filesystem::path(cache_home).is_absolute()) {
    return std::filesystem::path(cache_home) / "colony";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::filesystem::path(home) / ".cache" / "colony";
  return {};
}

void Engine::load_scene(int build_index) {
  if (in_frame_)
    requested_load_ = build_index;
  else
    load_now(build_index);
}

void Engine::load_now(int build_index) {
  auto load = std::make_shared<SceneLoad>();
  load->build_index_ = build_index;
  load->document_ = std::make_unique<SceneDocument>(parse_scene_file(build_.scene_path(build_index), true));
  for (auto& m : modules_) load->prepared_.push_back(m->prepare_scene(*load->document_));
  activate(*load);
}

std::shared_ptr<SceneLoad> Engine::load_scene_async(int build_index) {
  auto load = std::make_shared<SceneLoad>();
  load->build_index_ = build_index;
  load->allow_.store(false);
  const std::filesystem::path path = build_.scene_path(build_index);
  std::vector<EngineModule*> modules;
  for (auto& m : modules_) modules.push_back(m.get());
  SceneLoad* raw = load.get();
  // Headless runs must be repeatable, so there the progress a game sees is paced by
  // frames (see finish_pending_loads) and the worker only reports that it is ready.
  load->paced_ = options_.headless || options_.paced_loads;
  load->worker_ = std::thread([raw, path, modules] {
    try {
      if (!raw->paced_) raw->progress_.store(0.1f);
      auto document = std::make_unique<SceneDocument>(parse_scene_file(path, true));
      if (!raw->paced_) raw->progress_.store(0.5f);
      std::vector<std::shared_ptr<void>> prepared;
      prepared.reserve(modules.size());
      for (EngineModule* m : modules) prepared.push_back(m->prepare_scene(*document));
      std::lock_guard lock(raw->mutex_);
      raw->document_ = std::move(document);
      raw->prepared_ = std::move(prepared);
    } catch (...) {
      std::lock_guard lock(raw->mutex_);
      raw->error_ = std::current_exception();
    }
    if (!raw->paced_) raw->progress_.store(kHeldProgress);
    raw->ready_.store(true);
  });
  loads_.push_back(load);
  return load;
}

void Engine::finish_pending_loads() {
  for (size_t i = 0; i < loads_.size();) {
    SceneLoad& load = *loads_[i];
    // A held-back load whose handle went with whoever asked for it (the menu reloaded
    // while it waited) can never be allowed: it would keep its parsed scene for good.
    if (load.ready_.load() && !load.allow_.load() && loads_[i].use_count() == 1) {
      if (load.worker_.joinable()) load.worker_.join();
      loads_.erase(loads_.begin() + static_cast<long>(i));
      continue;
    }
    if (load.paced_ && load.progress_.load() < kHeldProgress) {
      const float next = std::min(kHeldProgress, load.progress_.load() + kPacedProgressPerFrame);
      // The held value is reached only with the work done: wait for the worker here.
      if (next >= kHeldProgress) load.worker_.join();
      load.progress_.store(next);
    }
    if (load.ready_.load() && (!load.paced_ || load.progress_.load() >= kHeldProgress)) {
      {
        std::lock_guard lock(load.mutex_);
        if (load.error_) {
          if (load.worker_.joinable()) load.worker_.join();
          auto error = load.error_;
          loads_.erase(loads_.begin() + static_cast<long>(i));
          std::rethrow_exception(error);
        }
      }
      if (load.allow_.load()) {
        if (load.worker_.joinable()) load.worker_.join();
        auto keep = loads_[i];
        loads_.erase(loads_.begin() + static_cast<long>(i));
        requested_load_.reset();
        activate(*keep);
        continue;
      }
    }
    ++i;
  }
  if (requested_load_) {
    const int index = *requested_load_;
    requested_load_.reset();
    load_now(index);
  }
}

void Engine::activate(SceneLoad& load) {
  for (auto& m : modules_) m->scene_unloading();
  scene_->unload();
  // Routines and deferred calls of the old scene went with their objects.
  scene_->hold_activation();
  std::vector<GameObject*> roots;
  try {
    roots = instantiate_scene(*scene_, *load.document_, build_.assets_dir);
  } catch (...) {
    scene_->release_activation();
    throw;
  }
  for (size_t i = 0; i < modules_.size(); ++i)
    modules_[i]->scene_loaded(*load.document_, i < load.prepared_.size() ? load.prepared_[i] : nullptr);
  active_scene_ = load.build_index_;
  Trace::scene(load.build_index_);
  scene_->release_activation();
  load.progress_.store(1.0f);
  load.done_.store(true);
}

int32_t Prefs::get_int(std::string_view key) { return Engine::current().prefs().get_int(key); }
void Prefs::set_int(std::string_view key, int32_t value) { Engine::current().prefs().set_int(key, value); }
float Prefs::get_float(std::string_view key) { return Engine::current().prefs().get_float(key); }
void Prefs::set_float(std::string_view key, float value) { Engine::current().prefs().set_float(key, value); }

}  // namespace colony
