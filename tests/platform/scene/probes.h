#pragma once
// Components that write what happens to them into one journal, named by their object.

#include <functional>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"
#include "support/journal.h"

namespace colony::test {

Journal& journal();

// Lifecycle callbacks only: no per-frame step of its own.
class Probe : public Component {
 public:
  void awake() override { note("awake"); }
  void start() override { note("start"); }
  void on_enable() override { note("on_enable"); }
  void on_disable() override { note("on_disable"); }
  void on_destroy() override { note("on_destroy"); }
  static void reflect(TypeBuilder<Probe>&) {}

 protected:
  void note(const char* step) { journal().add(game_object().name() + "." + step); }
};

// Every step, each optionally running a hook after writing its entry.
class Stepper : public Probe {
 public:
  std::function<void(Stepper&)> on_update;
  std::function<void(Stepper&)> on_fixed_update;
  std::function<void(Stepper&)> on_late_update;

  void update() override {
    note("update");
    if (on_update) on_update(*this);
  }
  void fixed_update() override {
    note("fixed_update");
    if (on_fixed_update) on_fixed_update(*this);
  }
  void late_update() override {
    note("late_update");
    if (on_late_update) on_late_update(*this);
  }
  static void reflect(TypeBuilder<Stepper>&) {}
};

}  // namespace colony::test
