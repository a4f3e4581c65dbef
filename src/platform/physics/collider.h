#pragma once
// Collider components. An object with colliders and no rigid body is static; moving
// its transform moves its colliders. A disabled collider, or one on an inactive
// object, is invisible to rays and contacts.

#include <vector>

#include "platform/math/math.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class Collider : public Component {
 public:
  Vec3 center{0.0f};
  bool is_trigger = false;

  void on_enable() override;
  void on_disable() override;
  ColliderId id() const { return id_; }
  // Re-sends the shape after code changed its fields.
  void refresh();
  virtual ColliderDesc describe() const = 0;

 protected:
  Collider() = default;
  Collider(const Collider& other) : Component(other), center(other.center), is_trigger(other.is_trigger) {}

 private:
  ColliderId id_ = 0;
};

class BoxCollider final : public Collider {
 public:
  Vec3 size{1.0f};
  ColliderDesc describe() const override;
  static void reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
  ColliderDesc describe() const override;
  static void reflect(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // 0 x, 1 y, 2 z
  ColliderDesc describe() const override;
  static void reflect(TypeBuilder<CapsuleCollider>& t);
};

class MeshCollider final : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  ColliderDesc describe() const override;
  static void reflect(TypeBuilder<MeshCollider>& t);
};

}  // namespace colony
