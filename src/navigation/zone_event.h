#pragma once
// A trigger zone of the level: when an object with the given tag enters its trigger
// collider, it calls the operations the scene binds to it (a path follower's moves,
// for one). With `once` it calls them on the first entry only.

#include <string>
#include <vector>

#include "core/tags.h"
#include "platform/scene/component.h"
#include "platform/ui/ui_handler.h"

namespace colony {

template <class T>
class TypeBuilder;

class ZoneEvent final : public Component {
 public:
  static void reflect(TypeBuilder<ZoneEvent>& t);

  std::string tag{tags::kPlayer};
  bool once = false;
  std::vector<UiHandler> on_enter;

  void on_trigger_begin(GameObject& other) override;

 private:
  bool fired_ = false;
};

}  // namespace colony
