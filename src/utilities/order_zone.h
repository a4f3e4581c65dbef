#pragma once
// A scene event that gives a clan member its order: the first time the player comes
// within `radius` of this object, `member` is sent to `point`.

#include "companions/player_member.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;

class OrderZone : public Component {
 public:
  static void reflect(TypeBuilder<OrderZone>& t);

  Ref<player_member> member;
  Ref<GameObject> point;
  float radius = 3.0f;
  bool given = false;

  void update() override;
};

}  // namespace colony
