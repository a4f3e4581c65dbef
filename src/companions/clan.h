#pragma once
// A clan creature on a locomotion body of its own that keeps in step with the player:
// each physics step it steers along the player's facing and, 3 or more away, walks
// that way; each frame it also walks toward a point ahead of the player.

#include "platform/locomotion/locomotion_body.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;

class clan : public Component {
 public:
  static void reflect(TypeBuilder<clan>& t);

  Ref<LocomotionBody> spider;
  Ref<GameObject> Player;
  bool Can_follow = false;
  float Dis_from_player = 0.0f;
  Ref<LocomotionBody> player_spider;  // only its walk speed is read

  void fixed_update() override;
  void update() override;

  // The player's facing on this body's plane, tilted onto its ground; zero when the
  // player faces along this body's up.
  Vec3 getInput();
  void Evade();
  // One wander step; nothing in the game calls it.
  void Wander();

 private:
  Vec3 wanderTarget{0.0f};
};

}  // namespace colony
