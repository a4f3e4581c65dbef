/*
 * Drives a companion that follows the player and breaks off to fight enemies its turning sensor
 * rays find. Each update checks its own bar for death, sweeps the sensors and then, if the agent
 * is enabled, hunts, follows or idles. A ray hit sets enemy and attack_enemy together, and hunt
 * clears both when the target is out of range or finished, which hands control back to following.
 * Strikes leave through the target's Damageable; damage to the companion arrives through Power.
 */
#include "companions/team.h"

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
constexpr std::string_view kRunBool = "runn";
constexpr std::string_view kWalkBool = "Walk";
constexpr float kAgentDelay = 4.0f;
constexpr float kDeathFill = 0.05f;
constexpr float kSensorTurn = 30.0f;  // degrees per frame, not scaled by frame time
constexpr float kFollowFrom = 3.0f;
constexpr float kClanRunBeyond = 6.0f;
constexpr float kClanRunSpeed = 7.0f;
constexpr float kClanWalkSpeed = 3.0f;
constexpr float kStrikeWithin = 5.0f;
constexpr float kFinishAtHealth = 1.0f;
constexpr float kTurnRate = 2.0f;
constexpr float kStrikeCooldown = 3.0f;

float distance_to(const Transform& self, const GameObject& other) {
  return glm::distance(self.position(), other.transform().position());
}
}  // namespace

void Team::reflect(TypeBuilder<Team>& t) {
  t.field("Player", &Team::Player);
  t.field("enemy", &Team::enemy);
  t.field("Distance", &Team::Distance);
  t.field("enmy_dist", &Team::enmy_dist);
  t.field("Fire_Rate", &Team::Fire_Rate);
  t.field("IsWith_Player", &Team::IsWith_Player);
  t.field("attack_enemy", &Team::attack_enemy);
  t.field("Phealthbar", &Team::Phealthbar);
  t.field("Health", &Team::Health);
  t.field("Maxhealth", &Team::Maxhealth);
  t.field("attack_controll", &Team::attack_controll);
  t.field("Ray_rotater", &Team::Ray_rotater);
  t.field("Attack_Distance", &Team::Attack_Distance);
  t.field("Attack_Power", &Team::Attack_Power);
  t.operation("On_AGEnt", &Team::On_AGEnt);
  t.operation("Follow_Player", &Team::Follow_Player);
  t.operation("Idle_Ant", &Team::Idle_Ant);
  t.operation("Attack_", &Team::Attack_);
  t.operation("Power", &Team::Power);
}

void Team::awake() {
  Agent = game_object().get_component<NavMeshAgent>();
  Anim = game_object().get_component<Animator>();
  // While the agent is disabled, update stops before hunting, following or idling; the sensors
  // already turn and can pick a target.
  invoke("On_AGEnt", kAgentDelay, &Team::On_AGEnt);
}

void Team::On_AGEnt() { Agent->set_enabled(true); }

void Team::update() {
  // Death does not end the step: a companion that dies holding a target finishes it
  // below, since it is no longer active and enabled.
  if (Phealthbar->fill_amount() <= kDeathFill) game_object().require_component<DamageManager>().Dead(0);
  // At 30 degrees a frame a full turn takes 12 frames, or 0.2 s at 60 frames a second.
  for (const Ref<GameObject>& sensor : Ray_rotater) sensor->transform().rotate(kWorldUp, kSensorTurn);
  // Other values of attack_controll only keep the rays from finding a target; one already held is
  // still hunted.
  if (attack_controll == 0 && !Ray_rotater.empty()) {
    for (const Ref<GameObject>& sensor_ref : Ray_rotater) {
      const Transform& sensor = sensor_ref->transform();
      const auto hit = Physics::raycast(sensor.position(), sensor.forward(), Attack_Distance);
      if (!hit) continue;
      // A target once held is not replaced by later hits.
      if (hit->object->compare_tag(tags::kEnemy) && !enemy) {
        attack_enemy = true;
        enemy = hit->object;
      }
    }
  }
  if (!Agent->enabled()) return;
  if (attack_enemy) {
    hunt();
    return;
  }
  if (IsWith_Player) {
    Distance = distance_to(transform(), *Player);
    // With the clan tag, a distance of 6.5 gives speed 7, while 6 or 4 gives 3. Other tags keep
    // the speed the agent has.
    if (game_object().compare_tag(tags::kClan_member))
      Agent->set_speed(Distance > kClanRunBeyond ? kClanRunSpeed : kClanWalkSpeed);
    if (Distance >= kFollowFrom) {
      Follow_Player();
      return;
    }
  }
  Idle_Ant();
}

// Needs a held enemy. Range is tested first, so a target dropped this frame is neither struck nor
// finished. Attack_Distance is both the ray length and the limit of the hunt.
void Team::hunt() {
  enmy_dist = distance_to(transform(), *enemy);
  if (enmy_dist >= Attack_Distance) {
    enemy.reset();
    attack_enemy = false;
    return;
  }
  if (enmy_dist > kStrikeWithin) {
    Anim->set_bool(kWalkBool, true);
    Anim->set_bool(kAttackBool, false);
    Agent->set_destination(enemy->transform().position());
  } else if (enmy_dist < kStrikeWithin) {
    Attack_();
  }
  // At exactly 5 neither; the kill check still runs.
  Damageable* target = damageable_on(*enemy);
  if (!target) throw_missing_reference(typeid(Damageable));
  // Runs after Attack_, so a strike that leaves the target at 1 or less finishes it in the same
  // step, while 1.5 left needs another strike.
  if (target->current_health() <= kFinishAtHealth || !is_active_and_enabled()) {
    enemy->require_component<DamageManager>().Dead(0);
    // Released only after Dead, which is reached through this reference.
    enemy.reset();
    attack_enemy = false;
  }
}

void Team::Follow_Player() {
  Anim->set_bool(kRunBool, true);
  Anim->set_bool(kAttackBool, false);
  Agent->set_destination(Player->transform().position());
}

// Changes animator flags only; the agent keeps the destination it was last given.
void Team::Idle_Ant() {
  Anim->set_bool(kAttackBool, false);
  Anim->set_bool(kRunBool, false);
}

void Team::Attack_() {
  Transform& self = transform();
  const Quat wanted = look_rotation(enemy->transform().position() - self.position(), kWorldUp);
  // A frame of 0.02 s covers 2 * 0.02 = 4 % of the remaining angle, so the turn slows as it nears
  // the target.
  self.set_rotation(slerp_clamped(self.rotation(), wanted, kTurnRate * Time::delta_time()));
  Anim->set_bool(kAttackBool, true);
  Anim->set_bool(kRunBool, false);
  // The cooldown holds back damage alone; turning and the attack animation go on through it.
  if (!Fire_Rate) return;
  Damageable* target = damageable_on(*enemy);
  if (!target) throw_missing_reference(typeid(Damageable));
  // The cooldown is armed before the damage call, so a target without its health bar
  // (the call ends early) is not struck every frame.
  start_routine(Waitforfire());
  Fire_Rate = false;
  target->apply_damage(Attack_Power);
}

// Reopens the gate Attack_ closes, keeping strikes at least 3 s apart. The wait is not tied to a
// target, so a new enemy may be met with the gate still shut.
Routine Team::Waitforfire() {
  co_await wait_seconds(kStrikeCooldown);
  Fire_Rate = true;
}

// Does not decide death itself: update does, once it finds the bar's fill at 0.05 or less.
void Team::Power(float damage) {
  Feedback::damaged(game_object(), damage);
  Health -= damage;
  show_health(Phealthbar, Health, Maxhealth);
}

COLONY_REGISTER_COMPONENT(Team)

}  // namespace colony
