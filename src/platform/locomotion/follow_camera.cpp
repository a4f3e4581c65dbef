#include "platform/locomotion/follow_camera.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/input/input.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "platform/visual/creature_visual.h"
#include "platform/visual/mesh_renderer.h"

namespace colony {
namespace {

constexpr float kTiny = 1e-6f;
// Hits on the creature's or the camera's own colliders, on triggers and on what is
// faded rather than pulled in for are looked past at most this often.
constexpr int kMaxViewRays = 4;
// Pulled in closer than its least distance, the camera tries looking from this much
// higher, this many times.
constexpr float kRaiseDegrees = 25.0f;
constexpr int kRaiseTries = 2;
constexpr float kWallSteepness = 3.0f;
// How quickly the tracked centre follows the creature (per second).
constexpr float kTrackSmoothing = 15.0f;
// Backing out again, once the way is clear, is slower than pulling in.
constexpr float kBackOutSpeed = 4.0f;
// A blocker fades out within about 0.1 s and back in within about 0.3 s.
constexpr float kFadeOutRate = 7.0f;
constexpr float kFadeInRate = 2.5f;
// The line of sight ends this far short of the creature's centre (its own body).
constexpr float kSightMargin = 0.3f;
// A direction this close to straight up or down has no heading of its own.
constexpr float kLevelEpsilon = 0.05f;

bool is_part_of(const GameObject& object, const GameObject* owner) {
  return owner && (&object == owner || object.is_descendant_of(*owner));
}

// Loose things (a rigid body the physics moves) and creatures: they move about, so
// they are faded when in the way rather than pulled in for, which would make the
// camera jump in and out.
bool is_mobile(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent()) {
    if (const Rigidbody* body = o->get_component<Rigidbody>(); body && !body->is_kinematic) return true;
    if (o->get_component<CreatureVisual>() || o->get_component<LocomotionBody>()) return true;
  }
  return false;
}

// Drawn by something the renderer can fade (the ground cannot be).
bool is_fadeable(const GameObject& object) {
  return object.get_component<MeshRenderer>() || object.get_component<CreatureVisual>();
}

// Turns `rotation` so that its up axis moves `fraction` of the way toward `goal`.
Quat lean(Quat rotation, Vec3 goal, float fraction) {
  const Vec3 up = up_of(rotation);
  const float angle = angle_between(up, goal);
  if (angle < 1e-4f) return rotation;
  Vec3 axis = glm::cross(up, goal);
  if (glm::length(axis) < kTiny) axis = right_of(rotation);
  return glm::normalize(angle_axis(angle * fraction, axis) * rotation);
}

float wrap(float degrees) {
  degrees = std::fmod(degrees + 180.0f, 360.0f);
  if (degrees < 0.0f) degrees += 360.0f;
  return degrees - 180.0f;
}

// `fraction` of the way from `current` to `goal`, but never more than `limit`.
float approach(float current, float goal, float fraction, float limit) {
  return current + std::clamp((goal - current) * fraction, -limit, limit);
}

// World heading (degrees about up, 0 along +z, 90 along +x) and elevation of a unit
// direction; the heading is `keep` for a direction without one.
float heading_of(Vec3 direction, float keep) {
  if (std::hypot(direction.x, direction.z) < kLevelEpsilon) return keep;
  return glm::degrees(std::atan2(direction.x, direction.z));
}
float elevation_of(Vec3 direction) { return glm::degrees(std::asin(std::clamp(direction.y, -1.0f, 1.0f))); }

Vec3 direction_of(float heading, float elevation) {
  const float h = glm::radians(heading), e = glm::radians(elevation);
  return {std::sin(h) * std::cos(e), std::sin(e), std::cos(h) * std::cos(e)};
}

// A rotation with the world's up as its up: it never rolls.
Quat upright(float yaw, float pitch) {
  return glm::normalize(angle_axis(yaw, kWorldUp) * angle_axis(pitch, kWorldRight));
}

}  // namespace

void FollowCamera::reflect(TypeBuilder<FollowCamera>& t) {
  t.field("target", &FollowCamera::target);
  t.field("distance", &FollowCamera::distance);
  t.field("height", &FollowCamera::height);
  t.field("smoothing", &FollowCamera::smoothing);
  t.field("drag_speed", &FollowCamera::drag_speed);
  t.field("controller_speed", &FollowCamera::controller_speed);
  t.field("min_pitch", &FollowCamera::min_pitch);
  t.field("max_pitch", &FollowCamera::max_pitch);
  t.field("collision_radius", &FollowCamera::collision_radius);
  t.field("min_distance", &FollowCamera::min_distance);
  t.field("min_wall_elevation", &FollowCamera::min_wall_elevation);
  t.field("max_wall_elevation", &FollowCamera::max_wall_elevation);
  t.field("max_elevation", &FollowCamera::max_elevation);
  t.field("max_turn_speed", &FollowCamera::max_turn_speed);
  t.field("max_speed", &FollowCamera::max_speed);
  t.field("orbit_speed", &FollowCamera::orbit_speed);
  t.field("pull_in_speed", &FollowCamera::pull_in_speed);
  t.field("cut_distance", &FollowCamera::cut_distance);
}

Transform& FollowCamera::camera_target() const { return helper_.deref().transform(); }

Quat FollowCamera::view_rotation() const { return glm::normalize(heading_ * angle_axis(pitch_, kWorldRight)); }

float FollowCamera::fade_of(const GameObject& object) const {
  float alpha = 1.0f;
  for (const Fade& fade : fades_)
    if (const GameObject* faded = fade.object.get(); faded && is_part_of(object, faded))
      alpha = std::min(alpha, fade.alpha);
  return alpha;
}

void FollowCamera::awake() {
  GameObject& helper = scene().create_object(kTargetName);
  helper_ = helper;
  placed_ = false;
  pitch_ = 0.0f;
  // The view starts behind the creature, level on its ground.
  const Transform& from = target ? target->transform() : transform();
  const Vec3 up = target ? from.up() : kWorldUp;
  Vec3 level = normalize_or_zero(project_on_plane(from.forward(), up));
  if (level == Vec3(0.0f)) level = normalize_or_zero(project_on_plane(kWorldForward, up));
  heading_ = look_rotation(level, up);
  helper.transform().set_position(from.position());
  helper.transform().set_rotation(view_rotation());
  written_ = helper.transform().rotation();
}

void FollowCamera::on_destroy() {
  if (GameObject* helper = helper_.get()) scene().destroy(*helper);
}

void FollowCamera::read_back_view(const Transform& helper) {
  const Quat now = helper.rotation();
  if (std::abs(glm::dot(now, written_)) > 1.0f - 1e-6f) return;
  // Someone else turned the view: take its heading and pitch from there.
  const Vec3 up = up_of(heading_);
  const Vec3 forward = forward_of(now);
  const Vec3 level = normalize_or_zero(project_on_plane(forward, up));
  if (level == Vec3(0.0f)) return;
  heading_ = look_rotation(level, up);
  pitch_ = std::clamp(glm::degrees(std::asin(std::clamp(-glm::dot(forward, up), -1.0f, 1.0f))), min_pitch, max_pitch);
}

void FollowCamera::late_update() {
  Transform& helper = camera_target();
  const GameObject& creature = target.deref();
  const Transform& body = creature.transform();
  const float dt = Time::unscaled_delta_time();
  const float follow = smoothing > 0.0f ? 1.0f - std::exp(-smoothing * dt) : 1.0f;
  rays_ = 0;

  // The control frame: turned by drags and the stick, leaning with the creature.
  read_back_view(helper);
  heading_ = lean(heading_, body.up(), follow);
  const Vec2 drag = Input::free_drag_delta();
  const Vec2 stick = Input::right_stick();
  const float yaw = drag.x * drag_speed + stick.x * controller_speed * dt;
  const float old_pitch = pitch_;
  pitch_ = std::clamp(pitch_ - drag.y * drag_speed - stick.y * controller_speed * dt, min_pitch, max_pitch);
  const float tilt = pitch_ - old_pitch;
  const Vec3 up = up_of(heading_);
  if (yaw != 0.0f) heading_ = glm::normalize(angle_axis(yaw, up) * heading_);
  const Vec3 centre = body.position();
  const Quat view = view_rotation();
  helper.set_position(centre);
  helper.set_rotation(view);
  written_ = helper.rotation();

  // Where the camera would stand: behind and above the view. How upright the creature
  // stands: 0 on a floor or a ceiling, 1 from a slope of about 50 degrees to a
  // vertical wall (its own up rather than the view's, which lags onto a wall).
  const float wall = std::clamp(kWallSteepness * (1.0f - std::abs(glm::dot(body.up(), kWorldUp))), 0.0f, 1.0f);
  const Vec3 offset = keep_elevation(-forward_of(view) * distance + up * height, view, wall);
  const float reach = std::max(glm::length(offset), kTiny);
  const Vec3 wanted = offset / reach;
  const float top = std::min(max_elevation, 89.0f);
  float goal_yaw = heading_of(wanted, orbit_yaw_);
  float goal_elevation = std::clamp(elevation_of(wanted), -89.0f, top);

  const bool cut = !placed_ || glm::length(centre - last_centre_) > cut_distance;
  last_centre_ = centre;
  if (cut) {
    tracked_ = centre;
    orbit_yaw_ = goal_yaw;
    orbit_elevation_ = goal_elevation;
    lift_ = 0.0f;
    orbit_distance_ = clear_distance(centre, direction_of(orbit_yaw_, orbit_elevation_), reach, creature).clear;
    fades_.clear();
    const Vec3 position = centre + direction_of(orbit_yaw_, orbit_elevation_) * orbit_distance_;
    const Vec3 look = normalize_or_zero(centre - position);
    yaw_ = heading_of(look, heading_of(forward_of(view), 0.0f));
    look_pitch_ = -elevation_of(look);
    place(position);
    placed_ = true;
    return;
  }

  // The tracked centre eases over the small jolts of stepping over an edge.
  tracked_ = lerp_clamped(tracked_, centre, 1.0f - std::exp(-kTrackSmoothing * dt));

  // A drag moves the orbit at once; the rest of the way it swings toward where it wants
  // to be at a bounded speed. Swinging far round (over the top of a wall), it rises so
  // it passes over the creature rather than through what it climbs.
  orbit_yaw_ = wrap(orbit_yaw_ + yaw);
  orbit_elevation_ = std::clamp(orbit_elevation_ + tilt, -89.0f, top);
  const float swing = wrap(goal_yaw - orbit_yaw_);
  const float far_round = std::clamp((std::abs(swing) - 60.0f) / 90.0f, 0.0f, 1.0f);
  goal_elevation = std::max(goal_elevation, goal_elevation + (top - goal_elevation) * far_round);
  // The bound is on the orbit's true angle: high up, a heading change moves it little.
  const float orbit_step = orbit_speed * dt;
  const float yaw_step = orbit_step / std::max(std::cos(glm::radians(orbit_elevation_)), 0.2f);
  orbit_yaw_ = wrap(orbit_yaw_ + std::clamp(swing * follow, -yaw_step, yaw_step));

  // Something solid in the way: look from higher up where that leaves room.
  const float least = std::min(min_distance, reach);
  float lift_goal = 0.0f;
  const float room = clear_distance(tracked_, direction_of(orbit_yaw_, goal_elevation), reach, creature).clear;
  if (room < least) {
    float best = room;
    for (int i = 1; i <= kRaiseTries && best < least; ++i) {
      const float raised = std::min(top, goal_elevation + kRaiseDegrees * static_cast<float>(i));
      const float more = clear_distance(tracked_, direction_of(orbit_yaw_, raised), reach, creature).clear;
      if (more > best + kTiny) {
        best = more;
        lift_goal = raised - goal_elevation;
      }
    }
  }
  lift_ = approach(lift_, lift_goal, follow, orbit_step);
  const float elevation_goal = std::clamp(goal_elevation + lift_, -89.0f, top);
  orbit_elevation_ = std::clamp(approach(orbit_elevation_, elevation_goal, follow, orbit_step), -89.0f, top);

  // A thin thing in the way (a wall, a rock) with room for the camera beyond it is
  // faded; otherwise the camera is pulled in at a bounded speed, and backs out slowly
  // once the way is clear.
  const Vec3 direction = direction_of(orbit_yaw_, orbit_elevation_);
  const Room way = clear_distance(tracked_, direction, reach, creature);
  const float clear = way.blocker && see_through(tracked_, direction, reach, way, creature) ? reach : way.clear;
  if (clear < orbit_distance_)
    orbit_distance_ = std::max(clear, orbit_distance_ - pull_in_speed * dt);
  else
    orbit_distance_ = approach(orbit_distance_, clear, follow, kBackOutSpeed * dt);

  Transform& me = transform();
  const Vec3 goal = tracked_ + direction * orbit_distance_;
  const float dragged = glm::radians(std::abs(yaw) + std::abs(tilt)) * orbit_distance_;
  const Vec3 position = me.position() + clamp_length(goal - me.position(), max_speed * dt + dragged);

  // The camera's own turn: with a drag at once, then toward the creature, bounded.
  yaw_ = wrap(yaw_ + yaw);
  look_pitch_ = std::clamp(look_pitch_ + tilt, -89.0f, 89.0f);
  const Vec3 look = normalize_or_zero(centre - position);
  if (look != Vec3(0.0f)) {
    const float want_yaw = heading_of(look, yaw_);
    const float want_pitch = -elevation_of(look);
    Vec2 turn(wrap(want_yaw - yaw_), want_pitch - look_pitch_);
    const float limit = max_turn_speed * dt;
    if (glm::length(turn) > limit) turn *= limit / glm::length(turn);
    yaw_ = wrap(yaw_ + turn.x);
    look_pitch_ = std::clamp(look_pitch_ + turn.y, -89.0f, 89.0f);
  }
  place(position);
  fade_blockers(position, centre, creature, dt);
}

void FollowCamera::place(Vec3 position) {
  Transform& me = transform();
  me.set_position(position);
  me.set_rotation(upright(yaw_, look_pitch_));
}

Vec3 FollowCamera::keep_elevation(Vec3 offset, Quat view, float wall) const {
  // On a wall, "behind" may point into the ground below (climbing up a face toward the
  // camera) or high over the grass (climbing down the far face): the camera keeps to
  // a sensible height over the creature, out from the face.
  const float length = glm::length(offset);
  if (length < kTiny || wall <= 0.0f) return offset;
  const float elevation = elevation_of(offset / length);
  const float lowest = -90.0f + (min_wall_elevation + 90.0f) * wall;
  const float highest = 90.0f + (max_wall_elevation - 90.0f) * wall;
  const float goal = std::clamp(elevation, lowest, std::max(lowest, highest));
  if (goal == elevation) return offset;
  Vec3 level = normalize_or_zero(project_on_plane(offset, kWorldUp));
  if (level == Vec3(0.0f)) level = normalize_or_zero(project_on_plane(up_of(view), kWorldUp));
  if (level == Vec3(0.0f)) level = -forward_of(view);
  const float angle = glm::radians(goal);
  return (level * std::cos(angle) + kWorldUp * std::sin(angle)) * length;
}

FollowCamera::Room FollowCamera::clear_distance(Vec3 centre, Vec3 direction, float reach, const GameObject& creature) {
  Vec3 origin = centre;
  float length = reach + collision_radius, travelled = 0.0f;
  for (int i = 0; i < kMaxViewRays && length > 0.0f; ++i) {
    ++rays_;
    const std::optional<RaycastHit> hit = Physics::raycast(origin, direction, length);
    if (!hit) break;
    GameObject& other = hit->object.deref();
    if (looked_past(*hit, creature) || is_mobile(other)) {
      const float skip = hit->distance + 1e-3f;
      origin += direction * skip;
      length -= skip;
      travelled += skip;
      continue;
    }
    return {std::max(0.0f, travelled + hit->distance - collision_radius), &other, travelled + hit->distance};
  }
  return {reach, nullptr, reach};
}

bool FollowCamera::looked_past(const RaycastHit& hit, const GameObject& creature) const {
  const GameObject& other = hit.object.deref();
  const bool trigger = hit.collider && hit.collider->is_trigger;
  return trigger || is_part_of(other, &creature) || is_part_of(other, &game_object());
}

bool FollowCamera::see_through(Vec3 centre, Vec3 direction, float reach, const Room& way, const GameObject& creature) {
  if (!is_fadeable(*way.blocker)) return false;
  // Back from where the camera would stand: the first thing met must be the same
  // blocker's far face, with room for the camera before it.
  const Vec3 spot = centre + direction * reach;
  const float back = reach - way.hit;
  if (back <= collision_radius) return false;
  ++rays_;
  const std::optional<RaycastHit> hit = Physics::raycast(spot, -direction, back);
  if (!hit || looked_past(*hit, creature)) return false;
  return is_part_of(hit->object.deref(), way.blocker) && hit->distance > collision_radius &&
         hit->distance < back - 1e-3f;
}

void FollowCamera::fade_blockers(Vec3 from, Vec3 to, const GameObject& creature, float dt) {
  for (Fade& fade : fades_) fade.blocking = false;
  const Vec3 span = to - from;
  const float length = glm::length(span) - kSightMargin;
  if (length > 0.0f) {
    const Vec3 direction = span / glm::length(span);
    Vec3 origin = from;
    float left = length;
    for (int i = 0; i < kMaxViewRays && left > 0.0f; ++i) {
      ++rays_;
      const std::optional<RaycastHit> hit = Physics::raycast(origin, direction, left);
      if (!hit) break;
      GameObject& other = hit->object.deref();
      const bool trigger = hit->collider && hit->collider->is_trigger;
      if (!trigger && !is_part_of(other, &creature) && !is_part_of(other, &game_object())) {
        // What is faded is the object the collider belongs to, or the creature or
        // loose body it is part of.
        GameObject* faded = &other;
        auto known = std::find_if(fades_.begin(), fades_.end(), [&](const Fade& f) { return f.object.get() == faded; });
        if (known == fades_.end()) {
          fades_.push_back(Fade{Ref<GameObject>(*faded), 1.0f, true});
        } else {
          known->blocking = true;
        }
      }
      const float skip = hit->distance + 1e-3f;
      origin += direction * skip;
      left -= skip;
    }
  }
  for (Fade& fade : fades_) {
    const float goal = fade.blocking ? kFadedAlpha : 1.0f;
    const float rate = fade.blocking ? kFadeOutRate : kFadeInRate;
    fade.alpha = approach(fade.alpha, goal, 1.0f, rate * dt);
  }
  std::erase_if(fades_, [](const Fade& f) { return !f.object || (!f.blocking && f.alpha >= 1.0f); });
}

COLONY_REGISTER_COMPONENT(FollowCamera)

}  // namespace colony
