#pragma once
// A world-space health display: keeps its creature's "Canvas" child turned toward the
// main camera, shows it only while the player is within 8, and has a health of its own
// with the damage call `Hit`.

#include "core/damageable.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"

namespace colony {

template <class T>
class TypeBuilder;

class floatinghealth : public Component, public Damageable {
 public:
  static void reflect(TypeBuilder<floatinghealth>& t);

  float health = 100.0f;
  float maxHealth = 0.0f;  // the health it has when it is created
  Ref<Image> healthBar;
  Ref<GameObject> Player;     // looked up again every frame
  Ref<GameObject> LifeEnemy;  // the "Canvas" child

  void awake() override;
  void update() override;

  // The damage call. No code of the game calls it; scene events may.
  void Hit(float damage);

  void apply_damage(float damage) override { Hit(damage); }
  float current_health() const override { return health; }
  float maximum_health() const override { return maxHealth; }
  const Ref<Image>& health_bar() const override { return healthBar; }

 private:
  Ref<GameObject> cameraa;
};

}  // namespace colony
