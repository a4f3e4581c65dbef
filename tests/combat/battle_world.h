#pragma once
// A small battlefield for the creature tests: a 60 x 60 floor (top at y = 0) with a
// navigation mesh, loaded through the engine, a camera tagged "MainCamera", and
// builders for the creatures that fight on it. Every creature carries what its
// component expects on its own object: a collider, a bar under its "Canvas" child,
// sensors, an agent, an animation controller and a DamageManager whose one dead-body
// template has bones named like the creature's children.

#include <memory>
#include <string>
#include <vector>

#include "combat/damage_manager.h"
#include "combat/enemy_script.h"
#include "companions/team.h"
#include "core/damageable.h"
#include "platform/animation/animator.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/ui/image.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace colony::test {

// A creature that only takes damage: stands in for the player, whom the enemies bite.
class TestPrey final : public Component, public Damageable {
 public:
  Ref<Image> bar;
  float health = 100.0f;
  float maximum = 100.0f;
  std::vector<float> hits;
  std::vector<double> hit_times;  // game time of each hit

  static void reflect(TypeBuilder<TestPrey>& t);
  void apply_damage(float damage) override;
  float current_health() const override { return health; }
  float maximum_health() const override { return maximum; }
  const Ref<Image>& health_bar() const override { return bar; }
};

class BattleWorld {
 public:
  BattleWorld();

  TestWorld& world() { return *world_; }
  Scene& scene() { return world_->scene(); }
  GameObject& camera() { return *camera_; }
  int vibrations() const { return vibrations_; }

  // Tagged "Player", a capsule at `position` (feet on the floor), a TestPrey.
  TestPrey& player(Vec3 position);
  // A ground enemy facing +z with three sensors, 120 degrees apart.
  Enemy_Script& enemy(const std::string& name, Vec3 position, float attack_distance = 3.0f, float health = 100.0f);
  // A companion facing +z with three sensors; its agent starts disabled, as the scenes
  // have it, and is switched on by the companion itself 4 s later.
  Team& companion(const std::string& name, std::string_view tag, Vec3 position, float attack_distance = 10.0f);

  // The creature's bar.
  static Image& bar_of(const Component& creature);
  static Animator& animator_of(const Component& creature);
  static GameObject& canvas_of(const Component& creature);
  // The dead bodies that exist now (copies of the creatures' templates).
  std::vector<GameObject*> dead_bodies() const;

 private:
  GameObject& creature(const std::string& name, std::string_view tag, Vec3 position);

  TempFolder folder_;
  std::unique_ptr<TestWorld> world_;
  GameObject* camera_ = nullptr;
  int vibrations_ = 0;
};

}  // namespace colony::test
