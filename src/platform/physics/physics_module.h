#pragma once
// The physics world of the running engine: mirrors collider and body poses from the
// scene before each step and after it, steps the world at the fixed rate, and delivers
// contacts to the components of both objects.

#include <unordered_map>
#include <vector>

#include "platform/engine/engine_module.h"
#include "platform/memory/block_pool.h"
#include "platform/physics/physics_world.h"

namespace colony {

class Collider;
class Rigidbody;
class GameObject;
class Engine;

class PhysicsModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Physics;
  explicit PhysicsModule(Engine& engine) : engine_(engine) {}
  static PhysicsModule& instance();

  void physics_step(float dt) override;
  void scene_unloading() override;

  PhysicsWorld& world() { return world_; }
  // Sends every pose that changed since the last call.
  void sync_poses();
  Collider* collider(ColliderId id) const;

  ColliderId add(Collider& collider);
  void remove(Collider& collider, ColliderId id);
  void add(Rigidbody& body);
  void remove(Rigidbody& body);
  // A body moved to a position in the next step: a kinematic one writes that pose back too.
  void note_move(Rigidbody& body);

 private:
  void track(GameObject& object);
  void release_if_empty(GameObject& object);

  Engine& engine_;
  PhysicsWorld world_;
  PooledMap<ColliderId, Collider*> colliders_;
  PooledMap<uint64_t, int> owner_parts_;  // colliders + bodies per owner
  PooledMap<uint64_t, Rigidbody*> bodies_;
  // Kept between steps so a steady step allocates nothing.
  std::vector<uint64_t> moved_kinematic_;
  std::vector<ContactEvent> delivering_;
};

}  // namespace colony
