#pragma once
// What the engine tests watch: a component type the fixture scenes use, and an engine
// module that writes each of its phases into the frame journal.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/reflect.h"
#include "platform/time/time.h"
#include "support/journal.h"

namespace colony::test {

// Every phase of the frame, as "phase" entries, while recording is on.
Journal& frame_journal();
void set_frame_recording(bool on);
bool frame_recording();
// What the recording module made while preparing each scene load, on whatever thread.
std::vector<std::weak_ptr<void>> prepared_scene_data();

class EngineProbe : public Component {
 public:
  struct Wake {
    std::string object;
    std::thread::id thread;
    uint64_t frame = 0;
    bool found = false;  // whether `look_for` existed at the creation step
  };
  static std::vector<Wake>& wakes();

  std::string look_for;
  Ref<GameObject> partner;
  uint64_t started_on = 0;
  int updates = 0;

  void awake() override;
  void start() override { started_on = Time::frame_count(); }
  void update() override { ++updates; }
  static void reflect(TypeBuilder<EngineProbe>& t) {
    t.field("look_for", &EngineProbe::look_for);
    t.field("partner", &EngineProbe::partner);
  }
};

}  // namespace colony::test
