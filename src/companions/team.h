#pragma once
// A companion of the colony: the queen, her guards and clan members. It follows
// `Player` while it has no target, walks to an enemy its ray sweep sights and strikes
// it once per 3 s, and finishes it off when its health is nearly gone. It dies through
// its DamageManager when its bar shows 5 % or less.

#include <vector>

#include "core/damageable.h"
#include "platform/animation/animator.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"

namespace colony {

template <class T>
class TypeBuilder;

class Team : public Component, public Damageable {
 public:
  static void reflect(TypeBuilder<Team>& t);

  Ref<GameObject> Player;  // whom it follows while it has no target
  Ref<GameObject> enemy;   // the held target
  float Distance = 0.0f;   // to Player, while following
  float enmy_dist = 0.0f;  // to enemy, while it is held
  bool Fire_Rate = true;
  bool IsWith_Player = false;
  bool attack_enemy = false;
  Ref<NavMeshAgent> Agent;  // its own, looked up when it is created
  Ref<Image> Phealthbar;
  float Health = 100.0f;
  float Maxhealth = 100.0f;
  int attack_controll = 0;  // not 0: the sweep looks for nothing
  std::vector<Ref<GameObject>> Ray_rotater;
  float Attack_Distance = 0.0f;
  float Attack_Power = 0.0f;

  // Looks up its agent and controller, and switches the agent on 4 s later.
  void awake() override;
  void update() override;

  void On_AGEnt();
  void Follow_Player();
  // Leaves the agent walking on to its last destination.
  void Idle_Ant();
  // One strike step against the held target.
  void Attack_();

  // The damage call.
  void Power(float damage);

  void apply_damage(float damage) override { Power(damage); }
  float current_health() const override { return Health; }
  float maximum_health() const override { return Maxhealth; }
  const Ref<Image>& health_bar() const override { return Phealthbar; }

 private:
  void hunt();
  Routine Waitforfire();

  Ref<Animator> Anim;
};

}  // namespace colony
