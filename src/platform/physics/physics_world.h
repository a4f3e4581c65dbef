#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace colony {

// The scene object's id; reported back in ray hits and contacts.
using PhysicsOwner = uint64_t;

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

struct ColliderDesc {
  ColliderShape shape = ColliderShape::Box;
  glm::vec3 center{0.0f};           // offset from the owner's origin, scaled by the owner's scale
  glm::vec3 size{1.0f};             // box: full extents
  float radius = 0.5f;              // sphere, capsule
  float height = 2.0f;              // capsule: full height, caps included
  int direction = 1;                // capsule axis: 0 x, 1 y, 2 z
  std::vector<glm::vec3> vertices;  // mesh: static triangles, three indices each
  std::vector<uint32_t> indices;
  bool trigger = false;
};

using ColliderId = uint32_t;  // 0 = none

enum class ForceMode { Force, Impulse };

struct BodySettings {
  float mass = 1.0f;
  bool use_gravity = true;
  bool kinematic = false;
  float drag = 0.0f;  // each step scales the velocity by 1 / (1 + drag * dt)
  float angular_drag = 0.05f;
  bool freeze_position[3] = {};
  bool freeze_rotation[3] = {};
};

struct RayHit {
  PhysicsOwner owner;
  ColliderId collider;
  glm::vec3 point;
  glm::vec3 normal;
  float distance;
};

enum class ContactKind { Begin, Stay, TriggerBegin };

// One event per pair and step, with a < b; the engine hands it to both sides.
struct ContactEvent {
  ContactKind kind;
  PhysicsOwner a;
  PhysicsOwner b;
};

constexpr int kIgnoreRaysLayer = 2;
constexpr uint32_t kDefaultRayMask = ~(1u << kIgnoreRaysLayer);

// Colliders and rigid bodies keyed by their scene object. An owner comes into
// being with its first pose, collider or body. Bad arguments (a malformed mesh,
// a layer outside 0..31, a non-finite pose, a mass that is not positive) throw
// std::invalid_argument naming the owner and the field.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Written before each step. For an owner with a body, a pose that differs
  // from the one read back after the last step teleports the body (its
  // velocity is kept). Rays see the new pose at once, step or no step.
  void set_owner_pose(PhysicsOwner owner, glm::vec3 position, glm::quat rotation, glm::vec3 scale);
  // Read back after each step; false for owners without a body.
  bool owner_pose(PhysicsOwner owner, glm::vec3& position, glm::quat& rotation) const;
  // Inactive owners are out of the world: no rays, no contacts, no motion.
  void set_owner_active(PhysicsOwner owner, bool active);
  void set_owner_layer(PhysicsOwner owner, int layer);
  void remove_owner(PhysicsOwner owner);

  ColliderId add_collider(PhysicsOwner owner, const ColliderDesc& desc);
  void remove_collider(ColliderId collider);
  // A disabled collider is invisible to rays and contacts.
  void set_collider_enabled(ColliderId collider, bool enabled);

  // An owner with colliders and no body is static. Mesh colliders never take
  // part in a body's motion; they follow its pose as static geometry.
  void set_body(PhysicsOwner owner, const BodySettings& settings);  // creates or updates
  void remove_body(PhysicsOwner owner);
  bool has_body(PhysicsOwner owner) const;
  void set_velocity(PhysicsOwner owner, glm::vec3 velocity);
  glm::vec3 velocity(PhysicsOwner owner) const;
  void set_use_gravity(PhysicsOwner owner, bool use_gravity);
  void set_kinematic(PhysicsOwner owner, bool kinematic);
  // Force: summed and applied over the next step (velocity += F * dt / m), then
  // cleared. Impulse: velocity += J / m at once.
  void add_force(PhysicsOwner owner, glm::vec3 force, ForceMode mode);
  // Moves the body to the position during the next step; a kinematic body
  // sweeps there, so it pushes what is in the way.
  void move_position(PhysicsOwner owner, glm::vec3 position);

  void step(float dt);

  // The nearest enabled collider of an active owner on the mask's layers,
  // triggers included; a collider that contains the origin is passed through.
  std::optional<RayHit> raycast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                uint32_t layer_mask = kDefaultRayMask) const;

  // Of the last step: Begin on a pair's first touching step, Stay on every
  // later step while it touches, TriggerBegin once per entry into a trigger.
  // Removing or deactivating an owner drops its events from this list at once,
  // so copy it before calling handlers that may do either.
  const std::vector<ContactEvent>& contact_events() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace colony
