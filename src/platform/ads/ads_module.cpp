// Delivers the ad networks' queued events on the main thread, once per frame, and
// reports what was asked and shown to the trace.

#include "platform/ads/ad_service.h"
#include "platform/debug/trace.h"
#include "platform/engine/engine.h"

namespace colony::ads {
namespace {

class AdsModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Ads;
  AdsModule() {
    ad_service().set_observer([](const AdReport& report) {
      if (report.activity != AdActivity::ShowRequested && report.activity != AdActivity::Shown &&
          report.activity != AdActivity::NotShown)
        return;
      const std::string asked = std::string(to_string(report.kind)) + " on " + to_string(report.network);
      std::string shown = report.activity == AdActivity::ShowRequested ? "asked"
                          : report.activity == AdActivity::Shown       ? "shown"
                                                                       : "none";
      if (!report.detail.empty()) shown += " (" + report.detail + ")";
      Trace::ad(asked, shown);
    });
  }
  ~AdsModule() override { ad_service().set_observer(nullptr); }
  void begin_frame(float real_dt) override { ad_service().pump(real_dt); }
};

[[maybe_unused]] const bool registered =
    register_engine_module(AdsModule::kSlot, [](Engine&) { return std::make_unique<AdsModule>(); });

}  // namespace
}  // namespace colony::ads
