/*
 * Handles a press that asks either for the store page or for a version check, and shows the screen
 * that fits the answer. start() has to configure the remote service before a press fetches from
 * it; the answer comes back later through a completion handler into RemoteFetchComplete.
 * IsConnected guards the offline notice: it is 1 while another notice may be shown and 0 until
 * CallIsConnected has run its wait.
 */
#include "services/iar_manager.h"

#include <charconv>
#include <string_view>

#include "platform/animation/legacy_animation.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/remote_config/remote_config.h"
#include "platform/scene/reflect.h"

namespace colony {
namespace {

bool is_web_address(std::string_view source) { return source.starts_with("http://") || source.starts_with("https://"); }

}  // namespace

IARManager::IARManager() : update(kUpdateKey) {}

void IARManager::reflect(TypeBuilder<IARManager>& t) {
  t.field("popUpUpdateScreen", &IARManager::popUpUpdateScreen);
  t.field("uptodateScreen", &IARManager::uptodateScreen);
  t.field("checkConnection", &IARManager::checkConnection);
  t.field("updateVersion", &IARManager::updateVersion);
  t.field("update", &IARManager::update);
  t.field("IsConnected", &IARManager::IsConnected);
  t.operation("CallReview_or_Update", &IARManager::CallReview_or_Update);
  t.operation("RemindMeLater", &IARManager::RemindMeLater);
  t.operation("OpenStoreLink", &IARManager::OpenStoreLink);
}

void IARManager::start() {
  // Says that no notice is up, not that the network was tested. Left at its default 0, the offline
  // branch would return without ever showing the notice.
  IsConnected = 1;
  const BuildSettings& build = Engine::current().build_settings();
  RemoteConfigSettings settings;
  settings.source = build.remote_config_source;
  // A source that is neither empty nor a web address is taken as a path under the assets
  // directory; an empty one stays empty instead of turning into the directory itself.
  if (!settings.source.empty() && !is_web_address(settings.source))
    settings.source = (build.assets_dir / settings.source).string();
  remote_config().configure(std::move(settings));
}

void IARManager::CallReview_or_Update(int isReview) {
  if (device().internet_reachable()) {
    // Takes down a notice left from an earlier offline press. Its routine may still be waiting,
    // and IsConnected returns to 1 only when that ends.
    checkConnection->game_object().set_active(false);
    if (isReview == 1) {
      device().open_link(Engine::current().build_settings().store_link);
      return;
    }
    // One more handler per press, as the game does: each hears every later answer.
    // The service outlives the scene, so a handler whose component is gone does nothing.
    const Ref<IARManager> self(this);
    remote_config().add_completion_handler([self](const RemoteConfigResponse& response) {
      IARManager* manager = self.get();
      if (!manager) return;
      Scene::guarded(*manager, "RemoteFetchComplete", [&] { manager->RemoteFetchComplete(response); });
    });
    remote_config().fetch_async();
    return;
  }
  if (IsConnected != 1) return;  // the notice is already up
  IsConnected = 0;
  checkConnection->game_object().set_active(true);
  checkConnection->play(kNoticeClip);
  start_routine(CallIsConnected());
}

void IARManager::RemindMeLater() {
  popUpUpdateScreen->set_active(false);
  uptodateScreen->set_active(false);
}

void IARManager::OpenStoreLink() {
  device().open_link(Engine::current().build_settings().store_link);
  RemindMeLater();
}

// The whole text must parse: "1.25" gives 1.25, while "1.2.3" stops at the second dot and gives 0,
// as does an empty text.
float IARManager::version_number(const std::string& text) {
  float value = 0.0f;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return 0.0f;
  return value;
}

void IARManager::RemoteFetchComplete(const RemoteConfigResponse& response) {
  // Defaults and cached answers say nothing about the store.
  if (response.origin != ConfigOrigin::Server) return;
  const float app_version = version_number(device().version_text());
  const auto it = response.values.find(update);
  // Both sides are floats, so equal decimals compare equal; a double 1.3 lies just above the float
  // 1.3 and would offer the version already installed. A missing key gives 0, which leads to the
  // up-to-date screen.
  updateVersion = it != response.values.end() ? static_cast<float>(it->second) : 0.0f;
  if (updateVersion > app_version)
    popUpUpdateScreen->set_active(true);
  else
    uptodateScreen->set_active(true);
}

// Runs as a routine so that the press returns at once and the notice goes down 3 seconds later.
Routine IARManager::CallIsConnected() {
  co_await wait_seconds(kNoticeSeconds);
  checkConnection->game_object().set_active(false);
  IsConnected = 1;
}

COLONY_REGISTER_COMPONENT(IARManager)

}  // namespace colony
