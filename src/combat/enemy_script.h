#pragma once
// The ground enemy's part of the shared health record: its health, bar and damage
// call, and the target fields that the reinforcement waves write.

#include <vector>

#include "core/damageable.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"

namespace colony {

template <class T>
class TypeBuilder;

class Enemy_Script : public Component, public Damageable {
 public:
  static void reflect(TypeBuilder<Enemy_Script>& t);

  Ref<Image> healthbar;
  Ref<GameObject> player;
  Ref<GameObject> canvas;
  float distance = 0.0f;
  float Dist_1 = 0.0f;
  std::vector<Ref<GameObject>> Ray_rotater;
  bool firerate = false;  // armed when the component is created
  bool Enemy_insight = false;
  float health = 100.0f;
  float maxhealth = 100.0f;
  Ref<GameObject> Enemy;
  float attack_distance = 0.0f;
  float attack_power = 0.0f;

  void awake() override;

  // The damage call.
  void power(float damage);

  void apply_damage(float damage) override { power(damage); }
  float current_health() const override { return health; }
  float maximum_health() const override { return maxhealth; }
  const Ref<Image>& health_bar() const override { return healthbar; }
};

}  // namespace colony
