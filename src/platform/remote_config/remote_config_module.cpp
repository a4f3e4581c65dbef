// Answers of the remote configuration reach their handlers on the main thread.

#include "platform/engine/engine.h"
#include "platform/remote_config/remote_config.h"

namespace colony {
namespace {

class RemoteConfigModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::RemoteConfig;
  void begin_frame(float) override { remote_config().pump(); }
};

[[maybe_unused]] const bool registered =
    register_engine_module(RemoteConfigModule::kSlot, [](Engine&) { return std::make_unique<RemoteConfigModule>(); });

}  // namespace
}  // namespace colony
