/*
 * Runs a ground creature that prefers companions to the player. Each frame update() first checks
 * for death, then turns the sensors and sweeps for prey, and then either hunts the held target or
 * picks idle, chase or attack by the player's distance. Enemy and Enemy_insight together hold the
 * target and are set and cleared as a pair. Bites on companions and on the player share one
 * cooldown, firerate, which bite() closes and a routine reopens.
 */
#include "combat/enemy_script.h"

#include "combat/damage_manager.h"
#include "core/tags.h"
#include "platform/physics/physics.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "platform/visual/feedback.h"

namespace colony {

namespace {
constexpr std::string_view kAttackBool = "Attack";
constexpr std::string_view kWalkBool = "walk";
constexpr std::string_view kCanvasChild = "Canvas";
constexpr float kDeathFill = 0.15f;
constexpr float kSensorTurn = 30.0f;  // degrees per frame, not scaled by frame time
constexpr float kEngageWithin = 8.0f;
constexpr float kBiteTargetWithin = 5.0f;
constexpr float kTargetGoneFill = 0.04f;
constexpr float kPlayerBiteRay = 40.0f;
constexpr float kTurnRate = 3.0f;
constexpr float kBiteCooldown = 2.0f;
constexpr float kFireDamage = 5.0f;
// The companions the sweep hunts, in the order they are tested.
constexpr std::string_view kPrey[] = {tags::kClan_member, tags::kQueen_guard, tags::kQueen};

bool is_prey(const GameObject& object) {
  for (std::string_view tag : kPrey)
    if (object.compare_tag(tag)) return true;
  return false;
}

float distance_to(const Transform& self, const GameObject& other) {
  return glm::distance(self.position(), other.transform().position());
}
}  // namespace

void Enemy_Script::reflect(TypeBuilder<Enemy_Script>& t) {
  t.field("healthbar", &Enemy_Script::healthbar);
  t.field("player", &Enemy_Script::player);
  t.field("canvas", &Enemy_Script::canvas);
  t.field("distance", &Enemy_Script::distance);
  t.field("Dist_1", &Enemy_Script::Dist_1);
  t.field("Ray_rotater", &Enemy_Script::Ray_rotater);
  t.field("firerate", &Enemy_Script::firerate);
  t.field("Enemy_insight", &Enemy_Script::Enemy_insight);
  t.field("health", &Enemy_Script::health);
  t.field("maxhealth", &Enemy_Script::maxhealth);
  t.field("Enemy", &Enemy_Script::Enemy);
  t.field("attack_distance", &Enemy_Script::attack_distance);
  t.field("attack_power", &Enemy_Script::attack_power);
  t.operation("Chase", &Enemy_Script::Chase);
  t.operation("Attack", &Enemy_Script::Attack);
  t.operation("idle", &Enemy_Script::idle);
  t.operation("power", &Enemy_Script::power);
}

void Enemy_Script::awake() {
  agent_ = game_object().get_component<NavMeshAgent>();
  canvas = game_object().find_child(kCanvasChild);
  canvas->set_active(false);
  firerate = true;
  Anim = game_object().get_component<Animator>();
  player = scene().find_with_tag(tags::kPlayer);
  rig = game_object().get_component<Rigidbody>();
}

void Enemy_Script::update() {
  // Death is read from the bar, not from `health`, and ends the frame before anything moves. If
  // the DamageManager has no body at index 0, Dead() does nothing, yet the creature still stops
  // acting.
  if (healthbar->fill_amount() <= kDeathFill) {
    game_object().require_component<DamageManager>().Dead(0);
    return;
  }
  // At 30 degrees a frame a sensor comes round in 12 frames, so the sweep is faster at a higher
  // frame rate. The sensors turn while a target is held too, because Attack() casts its bite rays
  // from them.
  for (const Ref<GameObject>& sensor : Ray_rotater) sensor->transform().rotate(kWorldUp, kSensorTurn);
  if (!Enemy_insight && !Ray_rotater.empty()) {
    for (const Ref<GameObject>& sensor_ref : Ray_rotater) {
      const Transform& sensor = sensor_ref->transform();
      const auto hit = Physics::raycast(sensor.position(), sensor.forward(), attack_distance);
      if (!hit) continue;
      // A target once held is not replaced by later hits.
      if (is_prey(*hit->object) && !Enemy) {
        Enemy = hit->object;
        Enemy_insight = true;
      }
    }
  }
  distance = distance_to(transform(), *player);
  // A companion sighted in the sweep above is hunted in this same frame. While one is held the
  // player is ignored, however near.
  if (Enemy_insight) {
    hunt_target();
    return;
  }
  // With attack_distance 3, a player at 9 leaves it idle, one at 5 is chased and one at 2 is
  // attacked. With attack_distance above 8 the chase never happens: the creature goes straight
  // from idle to attack.
  if (distance > kEngageWithin) {
    idle();
    canvas->set_active(false);
  } else if (distance > attack_distance) {
    Chase();
    canvas->set_active(true);
  } else if (distance < attack_distance) {
    Attack();
    canvas->set_active(true);
  }
  // At exactly attack_distance nothing happens this frame.
}

void Enemy_Script::hunt_target() {
  Dist_1 = distance_to(transform(), *Enemy);
  // attack_distance is also the length of the sweep ray, so a target is let go at the distance
  // where the rays stop finding it.
  if (Dist_1 >= attack_distance) {
    drop_target();
    return;
  }
  if (Dist_1 > kBiteTargetWithin) {
    Anim->set_bool(kAttackBool, false);
    Anim->set_bool(kWalkBool, true);
    // The stopped flag stays as it is: an enemy that bit the player stays stopped.
    agent_->set_destination(Enemy->transform().position());
    canvas->set_active(false);
  } else if (Dist_1 < kBiteTargetWithin) {
    Anim->set_bool(kAttackBool, true);
    Anim->set_bool(kWalkBool, false);
    canvas->set_active(true);
    turn_toward(Enemy->transform().position());
    // Out of cooldown the bite needs no ray: being within 5 is enough, even before the turn has
    // finished.
    if (firerate) {
      Damageable* prey = damageable_on(*Enemy);
      if (!prey) throw_missing_reference(typeid(Damageable));
      bite(*prey);
    }
  }
  // Keep or drop. A companion whose own death check has fired is only deactivated: it
  // stays the target until its bar shows 4 % or less.
  if (!Enemy || !is_active_and_enabled()) {
    drop_target();
    return;
  }
  // Looked up again because the bite above fetches it only when the cooldown allows.
  Damageable* prey = damageable_on(*Enemy);
  if (!prey) throw_missing_reference(typeid(Damageable));
  if (prey->health_bar()->fill_amount() <= kTargetGoneFill) drop_target();
}

void Enemy_Script::drop_target() {
  canvas->set_active(false);
  // Both must be cleared: the sweep runs only without Enemy_insight and accepts a hit only while
  // Enemy is empty.
  Enemy_insight = false;
  Enemy.reset();
}

void Enemy_Script::Chase() {
  Anim->set_bool(kAttackBool, false);
  Anim->set_bool(kWalkBool, true);
  // Lifts the stop that Attack() puts on the agent; without this the creature would not follow a
  // player who steps back out of reach.
  agent_->set_stopped(false);
  turn_toward(player->transform().position());
  agent_->set_destination(player->transform().position());
}

void Enemy_Script::Attack() {
  Anim->set_bool(kAttackBool, true);
  Anim->set_bool(kWalkBool, false);
  agent_->set_stopped(true);
  turn_toward(player->transform().position());
  for (const Ref<GameObject>& sensor_ref : Ray_rotater) {
    const Transform& sensor = sensor_ref->transform();
    const auto hit = Physics::raycast(sensor.position(), sensor.forward(), kPlayerBiteRay);
    // firerate is tested for each sensor, so when several rays hit the player in one call only the
    // first one bites.
    if (!hit || !hit->object->compare_tag(tags::kPlayer) || !firerate) continue;
    Damageable* prey = damageable_on(*hit->object);
    if (!prey) throw_missing_reference(typeid(Damageable));
    bite(*prey);
  }
}

void Enemy_Script::bite(Damageable& prey) {
  // The cooldown is armed before the damage call, so a prey without its health bar
  // (the call ends early) is not bitten every frame.
  start_routine(Waitforfire());
  firerate = false;
  prey.apply_damage(attack_power);
}

void Enemy_Script::idle() {
  Anim->set_bool(kAttackBool, false);
  Anim->set_bool(kWalkBool, false);
  rig->freeze_all();
}

void Enemy_Script::turn_toward(Vec3 point) {
  Transform& self = transform();
  const Quat wanted = look_rotation(point - self.position(), kWorldUp);
  // The share is taken of the angle still left, about 0.05 a frame at 60 frames a second. The
  // direction keeps its height difference, so the creature also pitches toward a point above or
  // below it.
  self.set_rotation(slerp_clamped(self.rotation(), wanted, kTurnRate * Time::delta_time()));
}

void Enemy_Script::on_contact_begin(GameObject& other) {
  if (other.compare_tag(tags::kFire)) power(kFireDamage);
}

Routine Enemy_Script::Waitforfire() {
  co_await wait_seconds(kBiteCooldown);
  firerate = true;
}

// Bites, shells or fire that reach the creature through apply_damage() or a contact end here.
// `health` is not held at 0, and death is not decided here but by the bar in the next update().
void Enemy_Script::power(float damage) {
  Feedback::damaged(game_object(), damage);
  health -= damage;
  show_health(healthbar, health, maxhealth);
}

COLONY_REGISTER_COMPONENT(Enemy_Script)

}  // namespace colony
