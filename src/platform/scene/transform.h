/*
 * Only the local pose is stored, and world values are worked out from it through the owner's
 * parent whenever they are asked for. Each setter, local or world, ends in changed(), so the owner
 * hears of every write; code that assigns the fields directly has to call it too.
 */
#pragma once
// Position, rotation and scale of a scene object relative to its parent.

#include "platform/math/math.h"

namespace colony {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  // Keeps the address of the owner, which must outlive the transform; coming from a reference, it
  // needs no null checks.
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& game_object() const { return *owner_; }
  Transform* parent() const;

  Vec3 local_position() const { return position_; }
  void set_local_position(Vec3 position) {
    position_ = position;
    changed();
  }
  Quat local_rotation() const { return rotation_; }
  void set_local_rotation(Quat rotation) {
    // Normalized because products of rotations drift away from unit length as they pile up.
    rotation_ = glm::normalize(rotation);
    changed();
  }
  Vec3 local_scale() const { return scale_; }
  void set_local_scale(Vec3 scale) {
    scale_ = scale;
    changed();
  }
  // Worked out from the quaternion, so the angles read may differ from those set and still mean
  // the same rotation.
  Vec3 local_euler_angles() const { return rotation_to_euler(rotation_); }
  void set_local_euler_angles(Vec3 degrees) {
    rotation_ = euler_to_rotation(degrees);
    changed();
  }

  Vec3 position() const;
  void set_position(Vec3 position);
  Quat rotation() const;
  void set_rotation(Quat rotation);
  Vec3 euler_angles() const { return rotation_to_euler(rotation()); }
  void set_euler_angles(Vec3 degrees) { set_rotation(euler_to_rotation(degrees)); }
  Vec3 lossy_scale() const;

  Mat4 local_matrix() const;
  Mat4 local_to_world() const;
  // Rebuilds and inverts the whole chain on each call; take the matrix once when converting many
  // points.
  Mat4 world_to_local() const { return glm::inverse(local_to_world()); }

  Vec3 forward() const { return forward_of(rotation()); }
  Vec3 up() const { return up_of(rotation()); }
  Vec3 right() const { return right_of(rotation()); }

  // The w of 1 lets the translation apply to the point.
  Vec3 transform_point(Vec3 local) const { return Vec3(local_to_world() * Vec4(local, 1.0f)); }
  Vec3 inverse_transform_point(Vec3 world) const { return Vec3(world_to_local() * Vec4(world, 1.0f)); }
  // Rotation only.
  Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
  // Inverse rotation and inverse scale of the whole chain, no translation.
  Vec3 inverse_transform_direction(Vec3 world) const;

  void translate(Vec3 offset, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void rotate_around(Vec3 point, Vec3 axis, float degrees);
  void look_at(Vec3 point, Vec3 up = kWorldUp);

  // Copies the pose and scale (used for template copies).
  void copy_local_from(const Transform& other) {
    // Local values are copied, so under another parent the copy stands elsewhere in the world; the
    // owner is not copied.
    position_ = other.position_;
    rotation_ = other.rotation_;
    scale_ = other.scale_;
    changed();
  }

 private:
  void changed();
  GameObject* owner_;
  Vec3 position_{0.0f};
  // The w component comes first, so this is the identity rotation.
  Quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 scale_{1.0f};
};

}  // namespace colony
