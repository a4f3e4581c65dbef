/*
 * Gives the engine tests something to watch: a module that notes the frame's phases in a shared
 * journal, and a component that records its creation step. Both are registered from this file, so
 * an engine picks up the module and scene data can name the component. Phases are noted only while
 * recording is on.
 */
#include "engine_probes.h"

#include <mutex>

#include "platform/engine/engine.h"
#include "platform/engine/engine_module.h"

namespace colony::test {
namespace {

bool g_recording = false;

std::mutex& prepared_mutex() {
  static std::mutex m;
  return m;
}
std::vector<std::weak_ptr<void>>& prepared() {
  static std::vector<std::weak_ptr<void>> all;
  return all;
}

// This program links no ad networks, so the recorder may take their slot.
class RecordingModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Ads;
  void begin_frame(float) override { note("input"); }
  void physics_step(float) override { note("world step"); }
  void navigation_step(float) override { note("navigation"); }
  void animation_step(float) override { note("animation"); }
  void end_frame() override { note("end of frame"); }
  std::shared_ptr<void> prepare_scene(const SceneDocument&) override {
    auto data = std::make_shared<std::vector<char>>(1024);
    const std::lock_guard lock(prepared_mutex());
    // Kept as a weak pointer, so the list shows whether a load's data is still alive without
    // keeping it alive. The lock is needed because scenes may be prepared on a worker thread.
    prepared().push_back(data);
    return data;
  }

 private:
  static void note(const char* phase) {
    if (g_recording) frame_journal().add(phase);
  }
};

[[maybe_unused]] const bool kModuleRegistered =
    register_engine_module(RecordingModule::kSlot, [](Engine&) { return std::make_unique<RecordingModule>(); });

}  // namespace

std::vector<std::weak_ptr<void>> prepared_scene_data() {
  const std::lock_guard lock(prepared_mutex());
  return prepared();
}

Journal& frame_journal() {
  static Journal journal;
  return journal;
}
void set_frame_recording(bool on) { g_recording = on; }
bool frame_recording() { return g_recording; }

std::vector<EngineProbe::Wake>& EngineProbe::wakes() {
  static std::vector<Wake> all;
  return all;
}

void EngineProbe::awake() {
  wakes().push_back({game_object().name(), std::this_thread::get_id(), Time::frame_count(),
                     !look_for.empty() && scene().find(look_for) != nullptr});
}

COLONY_REGISTER_COMPONENT(EngineProbe)

}  // namespace colony::test
