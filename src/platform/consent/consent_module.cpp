// The terms-of-service dialog showing and closing, in the trace: it is the first thing
// a player meets on a fresh install.

#include "platform/consent/consent_dialog.h"
#include "platform/debug/trace.h"
#include "platform/engine/engine.h"

namespace colony {
namespace {

class ConsentModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Consent;
  ConsentModule() {
    ConsentDialog::set_observer([](const ConsentDialog& dialog, ConsentDialog::Change change) {
      Trace::event("consent", {{"dialog", change == ConsentDialog::Change::Shown ? "shown" : "closed"},
                               {"policy_link", dialog.policy_link()}});
    });
  }
  ~ConsentModule() override { ConsentDialog::set_observer(nullptr); }
};

[[maybe_unused]] const bool registered =
    register_engine_module(ConsentModule::kSlot, [](Engine&) { return std::make_unique<ConsentModule>(); });

}  // namespace
}  // namespace colony
