#pragma once
// The flying enemy's part of the shared health record.

#include "core/damageable.h"
#include "platform/scene/component.h"
#include "platform/ui/image.h"

namespace colony {

template <class T>
class TypeBuilder;

class floating_enemy : public Component, public Damageable {
 public:
  static void reflect(TypeBuilder<floating_enemy>& t);

  Ref<Image> healthbar;
  float health = 100.0f;

  // The maximum is the health the scene gives it.
  void awake() override;

  // The damage call.
  void power(float damage);

  float max_health() const { return maxhealth; }

  void apply_damage(float damage) override { power(damage); }
  float current_health() const override { return health; }
  float maximum_health() const override { return maxhealth; }
  const Ref<Image>& health_bar() const override { return healthbar; }

 private:
  float maxhealth = 0.0f;
};

}  // namespace colony
