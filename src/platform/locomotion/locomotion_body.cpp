#include "platform/locomotion/locomotion_body.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/animation/animator.h"
#include "platform/locomotion/locomotion_module.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"
#include "platform/time/time.h"

namespace colony {
namespace {

constexpr std::string_view kWalkBool = "walk";
constexpr std::string_view kRunBool = "runn";

constexpr float kTiny = 1e-6f;
// A surface ahead whose normal turns at least this far from the ground's is climbed
// onto (a wall, a step, a ceiling met from a wall).
constexpr float kClimbAngle = 30.0f;
// How far below the surface the edge probe looks back for the face beyond an edge.
constexpr float kEdgeDepth = 0.05f;
// In the air, a surface this close under the feet is gripped.
constexpr float kGripReach = 0.1f;
// Past a hit on the body's own collider or a trigger, the ray goes on from a little further.
constexpr float kSkipOwn = 1e-3f;
constexpr float kStepSeconds = 0.12f;  // the longest stride
constexpr float kMinStrideSeconds = 0.04f;
constexpr float kStepArc = 0.25f;  // of the leg length
constexpr int kMaxLegs = 64;
// Of the leg's full length: how far a relaxed leg reaches to its rest point, and how
// far it may stretch before the foot lifts.
constexpr float kRestReach = 0.65f;
constexpr float kStepReach = 0.92f;
constexpr float kPi = 3.14159265f;

// How far a point may move from `offset` (from the root) along `direction` before it
// lies `reach` from the root; 0 when it is there already.
float stray_limit(Vec3 offset, Vec3 direction, float reach) {
  if (direction == Vec3(0.0f)) return reach;
  const float b = glm::dot(direction, offset);
  const float c = glm::dot(offset, offset) - reach * reach;
  const float disc = b * b - c;
  return disc > 0.0f ? std::max(0.0f, -b + std::sqrt(disc)) : 0.0f;
}

// The rigid body a collider's object moves with, when the physics moves it (food,
// pebbles): loose things are pushed, carried or eaten, never climbed.
Rigidbody* loose_body(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent())
    if (Rigidbody* body = o->get_component<Rigidbody>()) return body->is_kinematic ? nullptr : body;
  return nullptr;
}

}  // namespace

void LocomotionBody::reflect(TypeBuilder<LocomotionBody>& t) {
  t.field("walk_speed", &LocomotionBody::walk_speed);
  t.field("run_speed", &LocomotionBody::run_speed);
  t.field("turn_speed", &LocomotionBody::turn_speed);
  t.field("body_radius", &LocomotionBody::body_radius);
  t.field("body_height", &LocomotionBody::body_height);
  t.field("leg_count", &LocomotionBody::leg_count);
  t.field("leg_length", &LocomotionBody::leg_length);
  t.field("step_distance", &LocomotionBody::step_distance);
  t.field("ground_check_distance", &LocomotionBody::ground_check_distance);
  t.field("surface_align_speed", &LocomotionBody::surface_align_speed);
  t.field("layer_mask", &LocomotionBody::layer_mask);
  t.field("animator", &LocomotionBody::animator_ref);
  t.field("ground_check", &LocomotionBody::ground_check_);
  t.operation("set_ground_check", &LocomotionBody::set_ground_check);
}

void LocomotionBody::awake() {
  if (!animator_ref) animator_ref = game_object().get_component<Animator>();
  keep_kinematic();
  size_legs();
}

void LocomotionBody::on_enable() {
  pending_motion_ = Vec3(0.0f);
  keep_kinematic();
  if (LocomotionModule* module = LocomotionModule::current()) module->add(*this);
}

void LocomotionBody::on_disable() {
  if (LocomotionModule* module = LocomotionModule::current()) module->remove(*this);
}

Animator* LocomotionBody::animator() const {
  if (Animator* a = animator_ref.get()) return a;
  return game_object().get_component<Animator>();
}

Vec3 LocomotionBody::ground_normal() const { return ground_check_ && grounded_ ? normal_ : kWorldUp; }

void LocomotionBody::walk(Vec3 direction) { move(direction, walk_speed, false); }
void LocomotionBody::run(Vec3 direction) { move(direction, run_speed, true); }

void LocomotionBody::move(Vec3 direction, float speed, bool running) {
  const float length = glm::length(direction);
  if (!(length >= std::numeric_limits<float>::epsilon())) return;
  // Commands from a per-frame step move by that frame's time.
  const float dt = Time::in_physics_step() ? Time::fixed_delta_time() : Time::delta_time();
  pending_motion_ += direction * (std::min(length, 1.0f) / length * speed * dt);
  if (Animator* a = animator()) {
    a->set_bool(kWalkBool, !running);
    a->set_bool(kRunBool, running);
  }
}

void LocomotionBody::turn(Vec3 direction) {
  Transform& t = transform();
  const Quat rotation = t.rotation();
  const Vec3 up = up_of(rotation);
  const Vec3 goal = normalize_or_zero(project_on_plane(direction, up));
  if (goal == Vec3(0.0f)) return;
  const float angle = signed_angle(forward_of(rotation), goal, up);
  if (std::abs(angle) < 1e-3f) return;
  const float limit = std::max(0.0f, turn_speed);
  t.set_rotation(angle_axis(std::clamp(angle, -limit, limit), up) * rotation);
}

std::optional<RaycastHit> LocomotionBody::cast(Vec3 origin, Vec3 direction, float length) {
  float travelled = 0.0f;
  while (rays_ < kMaxRaysPerStep && length > 0.0f) {
    ++rays_;
    std::optional<RaycastHit> hit = Physics::raycast(origin, direction, length, static_cast<uint32_t>(layer_mask));
    if (!hit) return std::nullopt;
    // Its own colliders, trigger volumes and loose bodies are not ground: the ray goes
    // on past them.
    const GameObject* other = hit->object.get();
    const bool trigger = hit->collider && hit->collider->is_trigger;
    Rigidbody* loose = trigger ? nullptr : loose_body(*other);
    if (loose && !met_loose_) met_loose_ = loose;
    if (!trigger && !loose && other != &game_object() && !other->is_descendant_of(game_object())) {
      hit->distance += travelled;
      return hit;
    }
    const float skip = hit->distance + kSkipOwn;
    origin += direction * skip;
    length -= skip;
    travelled += skip;
  }
  return std::nullopt;
}

void LocomotionBody::settle(float dt) {
  rays_ = 0;
  if (static_cast<int>(legs_.size()) != std::clamp(leg_count, 0, kMaxLegs)) size_legs();
  Transform& t = transform();
  Vec3 position = t.position();
  Quat rotation = t.rotation();
  const Vec3 motion = pending_motion_;
  pending_motion_ = Vec3(0.0f);

  if (!ground_check_ && grounded_) {
    grounded_ = false;
    vertical_velocity_ = 0.0f;
  }
  // A body that grips a surface at the start of this step walks on along it at once.
  if (grounded_ || grip(position, rotation))
    follow_surface(motion, position, rotation);
  else
    fall(motion, dt, position);
  align_up(ground_normal(), rotation);

  if (position != t.position()) t.set_position(position);
  if (rotation != t.rotation()) t.set_rotation(rotation);
  place_legs(dt);
  rays_last_step_ = rays_;
}

void LocomotionBody::follow_surface(Vec3 motion, Vec3& position, Quat rotation) {
  const float height = body_height;
  Vec3 normal = normal_;
  const Vec3 along = project_on_plane(motion, normal);
  const float distance = glm::length(along);
  Vec3 heading =
      distance > kTiny ? along / distance : normalize_or_zero(project_on_plane(forward_of(rotation), normal));

  if (distance > kTiny) {
    met_loose_ = nullptr;
    const std::optional<RaycastHit> ahead = cast(position, heading, body_radius + distance);
    // Walking into a loose body pushes it along at the body's own speed.
    if (met_loose_ && Time::fixed_delta_time() > 0.0f) {
      const float speed = distance / Time::fixed_delta_time();
      const Vec3 velocity = met_loose_->velocity();
      const float along = glm::dot(velocity, heading);
      if (along < speed) met_loose_->set_velocity(velocity + heading * (speed - along));
    }
    met_loose_ = nullptr;
    if (ahead && angle_between(ahead->normal, normal) > kClimbAngle) {
      // Stop short of it; it is the ground from now on (the up axis follows smoothly).
      position += heading * std::clamp(ahead->distance - body_radius, 0.0f, distance);
      normal = ahead->normal;
    } else {
      position += along;
    }
  }

  if (const std::optional<RaycastHit> below = cast(position, -normal, height + ground_check_distance)) {
    land(*below, position);
    return;
  }
  // Past an edge: the face beyond it lies behind and below the body.
  if (heading != Vec3(0.0f)) {
    const Vec3 under = position - normal * (height + kEdgeDepth);
    if (const std::optional<RaycastHit> beyond = cast(under, -heading, body_radius + distance + kEdgeDepth)) {
      land(*beyond, position);
      return;
    }
    const Vec3 diagonal = glm::normalize(-normal - heading);
    if (const std::optional<RaycastHit> corner = cast(position, diagonal, 2.0f * (height + body_radius))) {
      land(*corner, position);
      return;
    }
  }
  grounded_ = false;
  vertical_velocity_ = 0.0f;
}

bool LocomotionBody::grip(Vec3& position, Quat rotation) {
  if (!ground_check_) return false;
  const std::optional<RaycastHit> under = cast(position, -up_of(rotation), body_height + kGripReach);
  if (!under) return false;
  land(*under, position);
  return true;
}

void LocomotionBody::fall(Vec3 motion, float dt, Vec3& position) {
  // Across first, kept body_radius off whatever stands in the way; a gripping body
  // takes hold of it.
  const Vec3 across = project_on_plane(motion, kWorldUp);
  const float reach = glm::length(across);
  if (reach > kTiny) {
    const Vec3 heading = across / reach;
    const std::optional<RaycastHit> hit = cast(position, heading, reach + body_radius);
    if (hit && ground_check_) {
      land(*hit, position);
      return;
    }
    position += heading * (hit ? std::max(0.0f, hit->distance - body_radius) : reach);
  }
  // Then down under ordinary gravity.
  vertical_velocity_ += Physics::kGravity.y * dt;
  const float drop = -vertical_velocity_ * dt;
  if (drop <= 0.0f) {
    position.y += vertical_velocity_ * dt;
    return;
  }
  const std::optional<RaycastHit> below = cast(position, -kWorldUp, drop + body_height);
  if (!below) {
    position.y -= drop;
    return;
  }
  if (ground_check_) {
    land(*below, position);
    return;
  }
  // Not gripping: it comes to lie on what it fell onto.
  position.y = below->point.y + body_height;
  vertical_velocity_ = 0.0f;
}

void LocomotionBody::land(const RaycastHit& hit, Vec3& position) {
  normal_ = normalize_or_zero(hit.normal);
  if (normal_ == Vec3(0.0f)) normal_ = kWorldUp;
  position = hit.point + normal_ * body_height;
  grounded_ = true;
  vertical_velocity_ = 0.0f;
}

void LocomotionBody::align_up(Vec3 target, Quat& rotation) const {
  const Vec3 up = up_of(rotation);
  const float angle = angle_between(up, target);
  if (angle < 1e-4f) return;
  Vec3 axis = glm::cross(up, target);
  if (glm::length(axis) < kTiny) axis = right_of(rotation);  // upside down: roll over the side
  rotation = glm::normalize(angle_axis(std::min(angle, std::max(0.0f, surface_align_speed)), axis) * rotation);
}

void LocomotionBody::size_legs() {
  const size_t count = static_cast<size_t>(std::clamp(leg_count, 0, kMaxLegs));
  legs_.assign(count, Leg{});
  leg_motion_.assign(count, LegMotion{});
  legs_placed_ = false;
}

void LocomotionBody::place_legs(float dt) {
  const size_t count = legs_.size();
  if (count == 0) return;
  const Transform& t = transform();
  const Quat rotation = t.rotation();
  const Vec3 centre = t.position();
  const Vec3 up = up_of(rotation), forward = forward_of(rotation), right = right_of(rotation);
  const Vec3 surface = centre - up * body_height;
  const size_t rows = (count + 1) / 2;
  const float bone = 0.5f * std::max(0.0f, leg_length);
  const float reach = 2.0f * bone;
  // A foot lifts before its leg is stretched this far, so it never has to be dragged.
  const float comfortable = kStepReach * reach;

  // The body's motion over the last step: a stride lands the foot ahead of its rest
  // point by about what the body covers in one stride, so the groups keep alternating.
  const Vec3 velocity = legs_placed_ && dt > 0.0f ? (centre - last_centre_) / dt : Vec3(0.0f);
  last_centre_ = centre;
  const Vec3 surface_velocity = project_on_plane(velocity, up);
  const float speed = glm::length(surface_velocity);
  // Quicker strides at speed, so a foot never trails far behind.
  const float stride = std::clamp(step_distance / std::max(speed, kTiny), kMinStrideSeconds, kStepSeconds);
  // Where the body will be once a stride of the other group has landed.
  const Vec3 ahead = surface_velocity * stride;

  const auto advance = [&](Leg& leg, LegMotion& motion) {
    // Less than the step distance ahead, or it would step again as soon as it lands,
    // and never out of the leg's reach.
    const Vec3 lead = clamp_length(
        ahead, std::min(0.5f * step_distance, stray_limit(leg.rest - leg.root, normalize_or_zero(ahead), comfortable)));
    motion.to = leg.rest + lead;
    motion.progress = std::min(1.0f, motion.progress + dt / stride);
    const float p = motion.progress;
    leg.foot = motion.from + (motion.to - motion.from) * p + up * (std::sin(p * kPi) * kStepArc * leg_length);
    if (p >= 1.0f) leg.stepping = false;
  };
  const auto lift = [&](size_t i) {
    Leg& leg = legs_[i];
    leg.stepping = true;
    LegMotion& motion = leg_motion_[i];
    motion.from = leg.foot;
    motion.progress = 0.0f;
    advance(leg, motion);
  };

  for (size_t i = 0; i < count; ++i) {
    Leg& leg = legs_[i];
    const float side = i % 2 == 0 ? -1.0f : 1.0f;
    const size_t row = i / 2;
    const float along = rows > 1 ? 1.0f - 2.0f * static_cast<float>(row) / static_cast<float>(rows - 1) : 0.0f;
    leg.root = centre + right * (side * 0.5f * body_radius) + forward * (along * 0.5f * body_radius);
    // The rest point lies out to the side, as far from the root as a relaxed leg reaches,
    // which leaves room to stray both ways before the leg is stretched.
    const float drop = body_height;
    const float rest_reach = kRestReach * reach;
    const float out = drop < rest_reach ? std::sqrt(rest_reach * rest_reach - drop * drop) : 0.0f;
    leg.rest = surface + right * (side * (0.5f * body_radius + out)) + forward * (along * 0.55f * body_radius);
    // Neighbours along a side and the two legs of a row are in different groups.
    leg.group = static_cast<int>((i + row) % 2);
    if (!legs_placed_ || !grounded_ || glm::length(leg.foot - leg.rest) > 3.0f * step_distance + leg_length) {
      // First placement, dangling in the air, or left far behind (a teleport).
      leg.foot = leg.rest;
      leg.stepping = false;
    } else if (leg.stepping) {
      advance(leg, leg_motion_[i]);
    }
  }

  // Alternating gait: a foot that strayed too far, or that would be out of comfortable
  // reach before the other group lands, steps only while no leg of the other group is
  // in the air.
  bool group_stepping[2] = {false, false};
  for (const Leg& leg : legs_)
    if (leg.stepping) group_stepping[leg.group] = true;
  for (size_t i = 0; i < count && grounded_; ++i) {
    Leg& leg = legs_[i];
    if (leg.stepping || group_stepping[1 - leg.group]) continue;
    const bool strayed = glm::length(leg.foot - leg.rest) > step_distance;
    const bool stretching = glm::length(leg.foot - (leg.root + ahead)) > comfortable;
    if (!strayed && !stretching) continue;
    lift(i);
    group_stepping[leg.group] = true;
  }
  // A planted foot out of reach all the same (a sudden turn, a new surface) lifts at
  // once, whatever the other group does: a leg is never dragged longer than its bones.
  for (size_t i = 0; i < count && grounded_; ++i)
    if (!legs_[i].stepping && glm::length(legs_[i].foot - legs_[i].root) > reach) lift(i);

  // Two equal bones; the knee bends outward and up. A lifted foot that cannot keep up
  // hangs at the full stretch of its leg.
  for (size_t i = 0; i < count; ++i) {
    Leg& leg = legs_[i];
    const float side = i % 2 == 0 ? -1.0f : 1.0f;
    leg.foot = leg.root + clamp_length(leg.foot - leg.root, reach);
    const Vec3 span = leg.foot - leg.root;
    const float d = glm::length(span);
    if (d < kTiny) {
      leg.knee = leg.root + up * bone;
      continue;
    }
    const Vec3 toward = span / d;
    const float half = 0.5f * std::min(d, reach);
    Vec3 bend = normalize_or_zero(project_on_plane(up + right * side, toward));
    if (bend == Vec3(0.0f)) bend = up;
    leg.knee = leg.root + toward * half + bend * std::sqrt(std::max(0.0f, bone * bone - half * half));
  }
  legs_placed_ = true;
}

void LocomotionBody::keep_kinematic() const {
  if (Rigidbody* body = game_object().get_component<Rigidbody>(); body && !body->is_kinematic)
    body->set_is_kinematic(true);
}

COLONY_REGISTER_COMPONENT(LocomotionBody)

}  // namespace colony
