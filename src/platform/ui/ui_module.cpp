// The UI's part in the engine: panels shown and hidden go to the trace, and presses
// held across a scene change end there, without calling into the scene that goes.

#include "platform/debug/trace.h"
#include "platform/engine/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace colony {
namespace {

class UiModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Ui;
  explicit UiModule(Engine& engine) : engine_(engine) {
    Scene::set_activation_observer([](GameObject& object, bool active) {
      if (object.get_component<RectTransform>()) Trace::active(object.path(), active);
    });
  }
  ~UiModule() override { Scene::set_activation_observer(nullptr); }

  void scene_unloading() override {
    if (UiSystem* ui = engine_.scene().find_system<UiSystem>()) ui->drop_all();
  }

 private:
  Engine& engine_;
};

[[maybe_unused]] const bool kRegistered =
    register_engine_module(UiModule::kSlot, [](Engine& engine) { return std::make_unique<UiModule>(engine); });

}  // namespace
}  // namespace colony
