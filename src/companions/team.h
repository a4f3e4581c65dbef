#pragma once
// The companion's part of the shared health record: what the mission driver, the
// player and the enemies read and write on the queen, her guards and clan members.

#include <vector>

#include "core/damageable.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"

namespace colony {

template <class T>
class TypeBuilder;

class Team : public Component, public Damageable {
 public:
  static void reflect(TypeBuilder<Team>& t);

  Ref<GameObject> Player;
  Ref<GameObject> enemy;
  float Distance = 0.0f;
  float enmy_dist = 0.0f;
  bool Fire_Rate = true;
  bool IsWith_Player = false;
  bool attack_enemy = false;
  Ref<Image> Phealthbar;
  float Health = 100.0f;
  float Maxhealth = 100.0f;
  int attack_controll = 0;
  std::vector<Ref<GameObject>> Ray_rotater;
  float Attack_Distance = 0.0f;
  float Attack_Power = 0.0f;

  // The damage call.
  void Power(float damage);

  void apply_damage(float damage) override { Power(damage); }
  float current_health() const override { return Health; }
  float maximum_health() const override { return Maxhealth; }
  const Ref<Image>& health_bar() const override { return Phealthbar; }
};

}  // namespace colony
