#pragma once
// The hostile ground creature. It hunts companions it sights with its ray sweep and
// bites them; without a target it chases the player within 8 and bites the player
// when close enough, and otherwise stands frozen. Its "Canvas" child is shown while it
// engages. It dies through its DamageManager when its bar shows 15 % or less.

#include <vector>

#include "core/damageable.h"
#include "platform/animation/animator.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"

namespace colony {

template <class T>
class TypeBuilder;

class Enemy_Script : public Component, public Damageable {
 public:
  static void reflect(TypeBuilder<Enemy_Script>& t);

  Ref<Animator> Anim;  // its own, looked up when it is created
  Ref<Image> healthbar;
  Ref<GameObject> player;  // the object tagged "Player", looked up when it is created
  Ref<GameObject> canvas;  // the direct child "Canvas", hidden when it is created
  float distance = 0.0f;   // to the player, every frame
  float Dist_1 = 0.0f;     // to the held target
  std::vector<Ref<GameObject>> Ray_rotater;
  bool firerate = false;  // armed when the component is created
  bool Enemy_insight = false;
  float health = 100.0f;
  float maxhealth = 100.0f;
  Ref<GameObject> Enemy;  // the companion it goes after
  float attack_distance = 0.0f;
  float attack_power = 0.0f;

  void awake() override;
  void update() override;
  // A first contact with a "fire" object costs 5; staying in contact costs nothing.
  void on_contact_begin(GameObject& other) override;

  void Chase();
  // One bite step against the player.
  void Attack();
  // Stands still for good: nothing unfreezes the body again.
  void idle();

  // The damage call.
  void power(float damage);

  void apply_damage(float damage) override { power(damage); }
  float current_health() const override { return health; }
  float maximum_health() const override { return maxhealth; }
  const Ref<Image>& health_bar() const override { return healthbar; }

 private:
  void turn_toward(Vec3 point);
  void drop_target();
  void hunt_target();
  void bite(Damageable& prey);
  Routine Waitforfire();

  Ref<Rigidbody> rig;
  Ref<NavMeshAgent> agent_;
};

}  // namespace colony
