#pragma once
// The review and update prompt: opens the store page for a review, or asks the
// remote configuration for the newest version and offers the update; without an
// internet connection a short notice shows instead.

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;
class LegacyAnimation;
struct RemoteConfigResponse;

// The (empty) user and app attributes of a fetch; this service's fetch needs neither.
struct userAttribute {};
struct appAttribute {};

class IARManager : public Component {
 public:
  static constexpr const char* kUpdateKey = "UpdateString";
  static constexpr const char* kNoticeClip = "IsConnected";
  static constexpr float kNoticeSeconds = 3.0f;

  Ref<GameObject> popUpUpdateScreen;
  Ref<GameObject> uptodateScreen;
  // Sits on the no-connection notice; its object is the notice.
  Ref<LegacyAnimation> checkConnection;
  float updateVersion = 0.0f;
  // The scenes know the key by this name. It hides the name of the per-frame step, which
  // this component does not have: the engine then calls the base step, which does nothing.
  std::string update;
  int IsConnected = 0;

  IARManager();

  static void reflect(TypeBuilder<IARManager>& t);

  void start() override;

  void CallReview_or_Update(int isReview);
  void RemindMeLater();
  void OpenStoreLink();

  // The app's version text as one decimal number; anything else reads 0.
  static float version_number(const std::string& text);

 private:
  void RemoteFetchComplete(const RemoteConfigResponse& response);
  Routine CallIsConnected();
};

}  // namespace colony
