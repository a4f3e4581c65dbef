#pragma once
// The hovering enemy, moved through the air by its rigid body: far from the player it
// cruises between waypoints, slowing near each; within 20 it closes in, within 10 it
// strikes along its aim ray at most once per 4 s. Fire and electric triggers hurt it by
// amounts the preference store sets. At a fifth of its bar the next hit empties it; at
// 15 % it stops acting. A clan member it sights (tag "Clan_Member") it hunts as the
// ground enemy hunts its prey.

#include <vector>

#include "core/damageable.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"

namespace colony {

template <class T>
class TypeBuilder;

class floating_enemy : public Component, public Damageable {
 public:
  static void reflect(TypeBuilder<floating_enemy>& t);

  std::vector<Ref<GameObject>> Way_Points;
  float speed = 0.0f;
  Ref<Rigidbody> rig;
  Ref<GameObject> Player;
  int way = 0;
  bool can_way_p = false;
  float Dis = 0.0f;
  float rotation = 1.0f;  // turning fraction per second of the patrol and the chase
  float orignalspeed = 0.0f;
  float stoping_speed = 0.0f;
  bool speed_cntrl = false;
  Ref<Image> healthbar;
  Ref<GameObject> canvas;
  float distance = 0.0f;
  float Dist_1 = 0.0f;
  Ref<GameObject> point;  // origin and direction of the aim ray
  std::vector<Ref<GameObject>> Ray_rotater;
  bool firerate = false;
  bool Enemy_insight = false;
  float health = 100.0f;
  Ref<GameObject> Enemy;
  float attack_Enemy_dist = 0.0f;
  float attack_power = 0.0f;
  float Fire_Float = 0.0f;
  float Electric_Float = 0.0f;

  // The maximum is the health the scene gives it.
  void awake() override;
  void update() override;
  void on_trigger_begin(GameObject& other) override;

  void idle();
  void Chase();
  void Attack();
  void way_can() { start_routine(way_window()); }

  // The damage call.
  void power(float damage);

  float max_health() const { return maxhealth; }

  void apply_damage(float damage) override { power(damage); }
  float current_health() const override { return health; }
  float maximum_health() const override { return maxhealth; }
  const Ref<Image>& health_bar() const override { return healthbar; }

 private:
  void fly(Vec3 toward, float turn_fraction, float forward_speed, bool turn_first);
  void hunt_clan_member();
  void strike(Damageable& prey);
  Routine way_window();
  Routine Waitforfire();

  float maxhealth = 0.0f;
};

}  // namespace colony
