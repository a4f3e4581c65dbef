/*
 * World-space reads climb the parent chain on each call and nothing is cached, so their cost grows
 * with the depth of the object. World-space writes go the other way: they convert the value into
 * the parent's space, store only the local result and then tell the owner through changed().
 */
#include "platform/scene/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/game_object.h"

namespace colony {

void Transform::changed() { owner_->pose_changed(); }

Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

Mat4 Transform::local_matrix() const {
  // A point is scaled first, then rotated, then moved: with scale 2, no rotation and position (5,
  // 0, 0), local (1, 0, 0) lands at (7, 0, 0).
  Mat4 m = glm::translate(Mat4(1.0f), position_);
  m *= glm::mat4_cast(rotation_);
  return glm::scale(m, scale_);
}

Mat4 Transform::local_to_world() const {
  const Transform* p = parent();
  return p ? p->local_to_world() * local_matrix() : local_matrix();
}

Vec3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->transform_point(position_) : position_;
}

void Transform::set_position(Vec3 position) {
  const Transform* p = parent();
  position_ = p ? p->inverse_transform_point(position) : position;
  changed();
}

Quat Transform::rotation() const {
  const Transform* p = parent();
  return p ? glm::normalize(p->rotation() * rotation_) : rotation_;
}

void Transform::set_rotation(Quat rotation) {
  const Transform* p = parent();
  // World rotation is parent times local, so the parent's inverse must stand on the left;
  // quaternion products do not commute.
  rotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * rotation : rotation);
  changed();
}

Vec3 Transform::lossy_scale() const {
  const Transform* p = parent();
  // Multiplies axis by axis and ignores rotations between the levels, so it is only approximate
  // under a rotated, unevenly scaled chain.
  return p ? p->lossy_scale() * scale_ : scale_;
}

Vec3 Transform::inverse_transform_direction(Vec3 world) const {
  return colony::inverse_transform_direction(rotation(), lossy_scale(), world);
}

void Transform::translate(Vec3 offset, Space space) {
  set_position(position() + (space == Space::Self ? rotation() * offset : offset));
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  const Quat turn = angle_axis(degrees, axis);
  // A turn on the right of the product is about the object's own axes, one on the left about the
  // world's.
  if (space == Space::Self)
    set_local_rotation(rotation_ * turn);
  else
    set_rotation(turn * rotation());
}

void Transform::rotate_around(Vec3 point, Vec3 axis, float degrees) {
  Vec3 p = position();
  Quat r = rotation();
  rotate_about(p, r, point, axis, degrees);
  set_position(p);
  set_rotation(r);
}

void Transform::look_at(Vec3 point, Vec3 up) {
  const Vec3 direction = point - position();
  // A point at the object's own position gives no direction, so the rotation stays as it is.
  if (glm::length(direction) < kVectorEpsilon) return;
  set_rotation(look_rotation(direction, up));
}

}  // namespace colony
