/*
 * Flies a hostile creature through its rigid body: it patrols waypoints, chases and strikes the
 * player, or hunts a clan member its sensors have sighted. update() sweeps, picks one behaviour by
 * bar and distance, then adjusts the patrol speed; the behaviours all move through fly(). A held
 * clan member, kept in Enemy and Enemy_insight, takes precedence over the player. Strikes on
 * either share the firerate cooldown. Incoming damage passes through power(), and the bar it
 * updates decides in later frames whether the creature still acts.
 */
#include "combat/floating_enemy.h"

#include "core/pref_keys.h"
#include "core/tags.h"
#include "platform/debug/trace.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "platform/visual/feedback.h"

namespace colony {

namespace {
constexpr float kSensorTurn = 20.0f;  // degrees per frame, not scaled by frame time
constexpr float kEmptiedBelow = 0.2f;
constexpr float kStopsAt = 0.15f;
constexpr float kPatrolBeyond = 30.0f;
constexpr float kChaseWithin = 20.0f;
constexpr float kStrikeWithin = 10.0f;
constexpr float kCloseSpeed = 3.0f;
constexpr float kStrikeTurnRate = 3.0f;
constexpr float kSlowWithin = 10.0f;
constexpr float kSlowTo = 0.5f;
constexpr float kArrivedWithin = 1.0f;
constexpr float kRecoveryBelow = 0.6f;
constexpr float kAimRay = 30.0f;
constexpr float kWaypointWindow = 5.0f;
constexpr float kStrikeCooldown = 4.0f;
constexpr float kPreyGoneFill = 0.04f;
}  // namespace

void floating_enemy::reflect(TypeBuilder<floating_enemy>& t) {
  t.field("Way_Points", &floating_enemy::Way_Points);
  t.field("speed", &floating_enemy::speed);
  t.field("way", &floating_enemy::way);
  t.field("can_way_p", &floating_enemy::can_way_p);
  t.field("Dis", &floating_enemy::Dis);
  t.field("rotation", &floating_enemy::rotation);
  t.field("orignalspeed", &floating_enemy::orignalspeed);
  t.field("stoping_speed", &floating_enemy::stoping_speed);
  t.field("speed_cntrl", &floating_enemy::speed_cntrl);
  t.field("healthbar", &floating_enemy::healthbar);
  t.field("canvas", &floating_enemy::canvas);
  t.field("point", &floating_enemy::point);
  t.field("Ray_rotater", &floating_enemy::Ray_rotater);
  t.field("firerate", &floating_enemy::firerate);
  t.field("Enemy_insight", &floating_enemy::Enemy_insight);
  t.field("health", &floating_enemy::health);
  t.field("Enemy", &floating_enemy::Enemy);
  t.field("attack_Enemy_dist", &floating_enemy::attack_Enemy_dist);
  t.field("attack_power", &floating_enemy::attack_power);
  t.field("Fire_Float", &floating_enemy::Fire_Float);
  t.field("Electric_Float", &floating_enemy::Electric_Float);
  t.operation("idle", &floating_enemy::idle);
  t.operation("Chase", &floating_enemy::Chase);
  t.operation("Attack", &floating_enemy::Attack);
  t.operation("way_can", &floating_enemy::way_can);
  t.operation("power", &floating_enemy::power);
}

void floating_enemy::awake() {
  // The health set on the component before this point counts as full, so a creature that starts
  // with 40 shows 0.75 of its bar at 30.
  maxhealth = health;
  firerate = true;
  Player = scene().find_with_tag(tags::kPlayer);
  rig = game_object().get_component<Rigidbody>();
}

void floating_enemy::update() {
  // The incoming damage values are worked out again every frame from the stored strengths, and
  // on_trigger_begin() uses the latest result.
  Fire_Float = prefs::strength_damage(prefs::Fire_Strength.get(), Fire_Float);
  Electric_Float = prefs::strength_damage(prefs::Electric_Strength.get(), Electric_Float);
  // A full circle takes 18 frames at 20 degrees each, whatever the frame time.
  for (const Ref<GameObject>& sensor : Ray_rotater) sensor->transform().rotate(kWorldUp, kSensorTurn);
  if (!Enemy_insight) {
    for (const Ref<GameObject>& sensor_ref : Ray_rotater) {
      const Transform& sensor = sensor_ref->transform();
      const auto hit = Physics::raycast(sensor.position(), sensor.forward(), attack_Enemy_dist);
      if (!hit) continue;
      if (hit->object->compare_tag(tags::kClan_Member) && !Enemy) {
        Enemy = hit->object;
        Enemy_insight = true;
      }
    }
  }
  // Only `health` is zeroed; the bar keeps its fill. At 0.18 the creature therefore still acts,
  // and its next hit is subtracted from 0.
  if (healthbar->fill_amount() <= kEmptiedBelow) health = 0.0f;
  distance = glm::distance(transform().position(), Player->transform().position());
  // At 0.15 or less no behaviour runs, but the object stays active and the speed recovery below
  // goes on.
  if (healthbar->fill_amount() > kStopsAt) {
    if (Enemy_insight) {
      hunt_clan_member();
    } else if (distance > kPatrolBeyond) {
      idle();
      canvas->set_active(false);
    } else if (distance < kChaseWithin) {
      if (distance > kStrikeWithin) {
        Chase();
        canvas->set_active(true);
      } else {
        Attack();
      }
    }
    // From 20 to 30 nothing moves it and its canvas keeps its state.
  }
  // The recovery works against the slowdown in idle(): near a waypoint both may act in one frame,
  // idle() pulling the speed toward 0.5 and this line back toward orignalspeed.
  if (speed_cntrl) speed = lerp_clamped(speed, orignalspeed, stoping_speed * Time::delta_time());
  // The threshold of 0.6 lies above the 0.5 that idle() slows to, so the slowdown can cross it
  // instead of merely creeping closer.
  if (speed <= kRecoveryBelow)
    speed_cntrl = true;
  else if (speed == orignalspeed)  // only an exact match ends the recovery
    speed_cntrl = false;
}

// The sighted clan member is hunted as the ground enemy hunts its prey: followed,
// struck through its damage call within 10 once per 4 s, let go beyond the sweep's
// reach or once its bar shows 4 % or less. (Left alone it would freeze the enemy for good.)
void floating_enemy::hunt_clan_member() {
  // The target's object may be gone while the flag is still set. Clearing the flag lets the sweep
  // and the player's branches run again.
  if (!Enemy) {
    Enemy_insight = false;
    return;
  }
  Dist_1 = glm::distance(transform().position(), Enemy->transform().position());
  Damageable* prey = damageable_on(*Enemy);
  if (!prey) throw_missing_reference(typeid(Damageable));
  // Tested before moving or striking, so a target that is out of reach or finished gets no further
  // blow. A target at exactly attack_Enemy_dist is kept.
  if (Dist_1 > attack_Enemy_dist || prey->health_bar()->fill_amount() <= kPreyGoneFill) {
    Enemy.reset();
    Enemy_insight = false;
    return;
  }
  if (Dist_1 > kStrikeWithin) {
    fly(Enemy->transform().position(), Time::delta_time() * rotation, kCloseSpeed, false);
    return;
  }
  fly(Enemy->transform().position(), Time::delta_time() * kStrikeTurnRate, kCloseSpeed, false);
  // Unlike Attack() this needs no aiming ray: being within 10 and out of cooldown is enough.
  if (firerate) strike(*prey);
}

// Moves along the creature's own forward, not straight at the point, so the path bends as the
// heading comes round. turn_first decides whether this frame's step uses the new heading or the
// old one. At speed 3 a frame of 0.02 s covers 0.06 units.
void floating_enemy::fly(Vec3 toward, float turn_fraction, float forward_speed, bool turn_first) {
  Transform& self = transform();
  const auto turn = [&] {
    self.set_rotation(slerp_clamped(self.rotation(), look_rotation(toward - self.position(), kWorldUp), turn_fraction));
  };
  if (turn_first) turn();
  rig->move_position(self.position() + self.forward() * forward_speed * Time::delta_time());
  if (!turn_first) turn();
}

void floating_enemy::idle() {
  if (Way_Points.empty()) return;  // hovers in place
  // at() throws when `way` is outside the list, including a negative value, which the cast makes
  // huge.
  const Vec3 waypoint = Way_Points.at(static_cast<size_t>(way))->transform().position();
  fly(waypoint, Time::delta_time() * rotation, speed, true);
  Dis = glm::distance(transform().position(), waypoint);
  // Eases off on approach: with stoping_speed 1 and a frame of 0.02 s, a speed of 3 drops to 2.95.
  if (Dis < kSlowWithin) speed = lerp_clamped(speed, kSlowTo, stoping_speed * Time::delta_time());
  if (Dis < kArrivedWithin) {
    // The draw does not exclude the waypoint just reached, so the same one may come up again.
    way = Engine::current().random().range(0, static_cast<int>(Way_Points.size()));
    way_can();
  }
}

// An arrival outside a running window takes this routine's draw; inside it, idle's.
Routine floating_enemy::way_window() {
  if (!can_way_p) {
    can_way_p = true;
    way = Engine::current().random().range(0, static_cast<int>(Way_Points.size()));
  }
  co_await wait_seconds(kWaypointWindow);
  can_way_p = false;
}

void floating_enemy::Chase() { fly(Player->transform().position(), Time::delta_time() * rotation, kCloseSpeed, false); }

void floating_enemy::Attack() {
  // It keeps flying forward while it attacks; no distance makes it stop short of the player.
  fly(Player->transform().position(), Time::delta_time() * kStrikeTurnRate, kCloseSpeed, false);
  const Transform& aim = point->transform();
  const auto hit = Physics::raycast(aim.position(), aim.forward(), kAimRay);
  // A ray that misses the player leaves the cooldown untouched, so the strike lands on the first
  // frame the aim is right.
  if (!hit || !hit->object->compare_tag(tags::kPlayer) || !firerate) return;
  // The ray may hit a child's collider, so the health record is also searched for on the objects
  // above it.
  Damageable* prey = damageable_on_or_above(*hit->object);
  if (!prey) throw_missing_reference(typeid(Damageable));
  strike(*prey);
}

void floating_enemy::strike(Damageable& prey) {
  // Armed before the damage call, as every creature's cooldown.
  start_routine(Waitforfire());
  firerate = false;
  prey.apply_damage(attack_power);
}

Routine floating_enemy::Waitforfire() {
  co_await wait_seconds(kStrikeCooldown);
  firerate = true;
}

void floating_enemy::on_trigger_begin(GameObject& other) {
  if (other.compare_tag(tags::kElectric_Attack)) {
    // The amount comes from this creature's own field, not from the object that touched it.
    power(Electric_Float);
    healthbar->set_fill_amount(health / maxhealth);
  }
  if (other.compare_tag(tags::kFire_Attack)) {
    power(Fire_Float);
    healthbar->set_fill_amount(health / maxhealth);
  }
}

// `health` may fall below 0 here. The trace is written after the subtraction, so it reports what
// is left.
void floating_enemy::power(float damage) {
  Feedback::damaged(game_object(), damage);
  health -= damage;
  show_health(healthbar, health, maxhealth);
  if (Trace::enabled()) Trace::event("hit", {{"path", game_object().path()}, {"health", std::to_string(health)}});
}

COLONY_REGISTER_COMPONENT(floating_enemy)

}  // namespace colony
