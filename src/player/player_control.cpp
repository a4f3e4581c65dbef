/*
 * Runs the player creature's interactions each frame by casting rays from the Ray_rotater objects:
 * short ones find things to carry or eat, long ones find enemies to strike. Button operations
 * mostly just set flags (attack, eat, can_pick), and update() acts on them in a fixed order: death
 * check, sensing, dropping, eating, striking. Damage arrives through Power between updates, and
 * its effect on life and death is judged at the next update. Carrying, eating and the strike
 * cooldown each last over several frames, with their state kept in fields.
 */
#include "player/player_control.h"

#include <string>

#include "companions/team.h"
#include "core/level_outcome.h"
#include "core/pref_keys.h"
#include "core/tags.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_clip_codec.h"
#include "platform/debug/log.h"
#include "platform/debug/trace.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "platform/ui/image.h"
#include "platform/visual/feedback.h"

namespace colony {

namespace {
constexpr std::string_view kAttackBool = "Attack";
constexpr float kStartHealth = 200.0f;
// Death comes at this value or below, not at zero: from 200 health, 195 damage is enough.
constexpr float kDeathHealth = 5.0f;
constexpr float kDeathScreenDelay = 0.5f;
constexpr float kSenseRange = 3.0f;
constexpr float kAttackRange = 20.0f;
constexpr float kStrikeDamage = 20.0f;
// With 20 damage a strike, one strike per 0.4 seconds caps the output at about 50 damage a second.
constexpr float kStrikeCooldown = 0.4f;
constexpr float kEatRate = 2.0f;
// A divisor, not a fraction: food of scale 1 is eaten down to 0.25.
constexpr float kEatenFraction = 4.0f;
constexpr float kDropPush = 0.6f;

// Stops with a missing-reference error rather than letting callers use a null animator.
Animator& animator_of(LocomotionBody& body) {
  Animator* animator = body.animator();
  if (!animator) throw_missing_reference(typeid(Animator));
  return *animator;
}
}  // namespace

void Player_control::reflect(TypeBuilder<Player_control>& t) {
  // The ray hit records are working state, not scene data.
  t.field("Phealthbar", &Player_control::Phealthbar);
  t.field("Spiders_Player", &Player_control::Spiders_Player);
  t.field("eat", &Player_control::eat);
  t.field("can_pick", &Player_control::can_pick);
  t.field("Can_eat", &Player_control::Can_eat);
  t.field("Clan_Members", &Player_control::Clan_Members);
  t.field("can_folw_plr", &Player_control::can_folw_plr);
  t.field("spider", &Player_control::spider);
  t.field("which_is_slected", &Player_control::which_is_slected);
  t.field("player_clan_control", &Player_control::player_clan_control);
  t.field("pos_p_m", &Player_control::pos_p_m);
  t.field("Health", &Player_control::Health);
  t.field("maxhealth", &Player_control::maxhealth);
  t.field("Point", &Player_control::Point);
  t.field("attack", &Player_control::attack);
  t.field("Ray_rotater", &Player_control::Ray_rotater);
  t.field("Slot", &Player_control::Slot);
  t.field("Object_picked", &Player_control::Object_picked);
  t.field("for_check", &Player_control::for_check);
  t.field("Joystick", &Player_control::Joystick);
  t.field("Eat_object", &Player_control::Eat_object);
  t.field("Eat_btn", &Player_control::Eat_btn);
  t.field("Pick_Btn", &Player_control::Pick_Btn);
  t.field("firerate", &Player_control::firerate);
  t.field("Player_dead", &Player_control::Player_dead);
  t.field("audioSource_player", &Player_control::audioSource_player);
  t.field("attack_sound", &Player_control::attack_sound);
  // Operations are bound by name, so these strings have to match the names that callers in scene
  // data use.
  t.operation("Attack", &Player_control::Attack);
  t.operation("attack_false", &Player_control::attack_false);
  t.operation("Eat_true", &Player_control::Eat_true);
  t.operation("Eat_false", &Player_control::Eat_false);
  t.operation("For_object_pick", &Player_control::For_object_pick);
  t.operation("Select_member", &Player_control::Select_member);
  t.operation("Player_follow_btn", &Player_control::Player_follow_btn);
  t.operation("Power", &Player_control::Power);
}

void Player_control::awake() {
  audioSource_player->set_volume(prefs::sound.get());
  // Overwrites whatever health values the scene loaded, so each start is at full health.
  Health = kStartHealth;
  maxhealth = kStartHealth;
  Pick_Btn->set_active(false);
  // Only the chosen body is switched on; the others stay as the scene has them.
  const int chosen = prefs::selectplayer.get();
  // An index outside the list matches no entry and switches nothing on.
  for (size_t i = 0; i < Spiders_Player.size(); ++i)
    if (static_cast<int>(i) == chosen) Spiders_Player[i]->set_active(true);
  Eat_btn->set_active(false);
}

void Player_control::update() {
  Phealthbar->set_fill_amount(Health / maxhealth);
  // Player_dead is a latch: the outcome screen is requested and the death cue played once, though
  // Health stays low on later frames.
  if (!Player_dead && Health <= kDeathHealth) {
    Player_dead = true;
    LevelOutcome* screens = scene().find_component<LevelOutcome>();
    if (!screens) throw_missing_reference(typeid(LevelOutcome));
    screens->request_outcome(true, kDeathScreenDelay);
    Feedback::died(game_object());
  }
  sense();
  // can_pick works as a switch: while on, sense() picks up what a ray finds; once it is turned off
  // with something in hand, the object is dropped here.
  if (!can_pick && Object_picked) {
    Pick_Btn->set_active(false);
    drop();
  }
  eating();
  Animator& animator = animator_of(*spider);
  if (!attack) {
    animator.set_bool(kAttackBool, false);
    return;
  }
  animator.set_bool(kAttackBool, true);
  strike();
}

// Casts the short rays in list order. Each ray that hits updates the buttons and flags, so when
// several hit, the last one decides whether the eat button shows.
void Player_control::sense() {
  for (const Ref<GameObject>& origin_ref : Ray_rotater) {
    const Transform& origin = origin_ref->transform();
    const auto hit = Physics::raycast(origin.position(), origin.forward(), kSenseRange);
    // A ray that hits nothing leaves everything as it is, a pending eat request included.
    if (!hit) continue;
    hitt = RayHitRecord::from(*hit);
    GameObject& object = *hit->object;
    if (object.compare_tag(tags::kPick)) {
      Pick_Btn->set_active(true);
      if (can_pick) pick(object);
    }
    if (object.compare_tag(tags::kPick)) {
      Eat_btn->set_active(true);
      if (eat) {
        Eat_object = object;
        // The target is fixed once, when eating begins; taking it from the shrinking scale each
        // frame would keep moving it away.
        for_check = object.transform().local_scale() / kEatenFraction;
        Can_eat = true;
        Feedback::ate(game_object());
        // Hiding the joystick zeroes the axes, so the creature stands still while it eats.
        Joystick->set_active(false);
        eat = false;
      }
    } else {
      // A ray that hits something without the tag hides the button and cancels a waiting request,
      // so an earlier press does not act on food found later.
      Eat_btn->set_active(false);
      eat = false;
    }
  }
}

// Shrinks the food a share of the remaining way each frame. At 0.02 seconds a frame the share is
// 0.04, so scale 1 heading for 0.25 becomes 0.97. The steps get ever smaller, so the end is an
// approximate match, after which the food is destroyed and the joystick returns.
void Player_control::eating() {
  if (!Can_eat) return;
  Transform& food = Eat_object->transform();
  const Vec3 scale = lerp_clamped(food.local_scale(), for_check, kEatRate * Time::delta_time());
  food.set_local_scale(scale);
  if (!approx_equal(scale, for_check)) return;
  scene().destroy(*Eat_object);
  // Cleared together with the destroy, so the next frame does not reach for the destroyed food.
  Can_eat = false;
  Joystick->set_active(true);
}

// Lands at most one strike per cooldown, whichever ray finds the enemy: firerate is true while
// cooling down and makes the remaining rays skip.
void Player_control::strike() {
  for (const Ref<GameObject>& origin_ref : Ray_rotater) {
    const Transform& origin = origin_ref->transform();
    const auto hit = Physics::raycast(origin.position(), origin.forward(), kAttackRange);
    if (!hit) continue;
    hitt = RayHitRecord::from(*hit);
    GameObject& enemy = *hit->object;
    if (!enemy.compare_tag(tags::kEnemy) || firerate) continue;
    firerate = true;
    Transform& self = transform();
    self.set_rotation(look_rotation(hitt.transform().position() - self.position(), kWorldUp));
    // Keeps only the turn about Y, so an enemy higher or lower does not tilt the creature.
    self.set_local_euler_angles(Vec3(0.0f, self.local_euler_angles().y, 0.0f));
    // The cooldown is armed before the damage call: a strike that ends early (an
    // "enemy" without the ground enemy's record, or one without its health bar) must
    // not leave the attack switched off for good.
    start_routine(Waitforfire());
    Damageable* record = damageable_on(enemy);
    if (!record) {
      log::warning("Player_control: " + enemy.path() + " is tagged \"enemy\" but has no damage call");
      continue;
    }
    record->apply_damage(kStrikeDamage);
  }
}

// Resumes after the delay and reopens strike(); nothing else in this code clears firerate.
Routine Player_control::Waitforfire() {
  co_await wait_seconds(kStrikeCooldown);
  firerate = false;
}

// Hangs the object on Slot and takes it out of the simulation, so gravity and collisions do not
// pull it away. The parent is set first because the zero local position is measured from it.
void Player_control::pick(GameObject& object) {
  Object_picked = object;
  object.set_parent(&*Slot, true);
  object.transform().set_local_position(Vec3(0.0f));
  Rigidbody& body = object.require_component<Rigidbody>();
  body.set_use_gravity(false);
  body.set_is_kinematic(true);
  // Disabled colliders are invisible to the sensing rays, so the carried object is not seen again.
  for (Collider* collider : object.get_components<Collider>()) collider->set_enabled(false);
}

// Undoes pick() step by step, then gives a small push forward. The object needs its Rigidbody in
// both.
void Player_control::drop() {
  GameObject& object = *Object_picked;
  // The reference above is taken before this reset, which empties the handle and keeps update()
  // from dropping again next frame.
  Object_picked.reset();
  Rigidbody& body = object.require_component<Rigidbody>();
  body.set_use_gravity(true);
  // Has to precede the push, since a kinematic body does not respond to forces.
  body.set_is_kinematic(false);
  for (Collider* collider : object.get_components<Collider>()) collider->set_enabled(true);
  object.set_parent(nullptr, true);
  body.add_force(transform().forward() * kDropPush, ForceMode::Force);
}

// The flag stays set until attack_false, so holding the button keeps striking at the cooldown's
// pace, while the sound plays once per call.
void Player_control::Attack() {
  attack = true;
  audioSource_player->play_one_shot(attack_sound);
}

void Player_control::attack_false() { attack = false; }
void Player_control::Eat_true() { eat = true; }
void Player_control::Eat_false() { eat = false; }
void Player_control::For_object_pick() { can_pick = !can_pick; }
void Player_control::Player_follow_btn() { can_folw_plr = !can_folw_plr; }

// Flips whether the selected member follows the player; without a selection it does nothing.
void Player_control::Select_member() {
  if (!which_is_slected) return;
  Team& member = which_is_slected->require_component<Team>();
  member.IsWith_Player = !member.IsWith_Player;
}

// Only subtracts and shows the result: 200 health hit for 20 is traced as 180. Death is left to
// update(), which compares Health with kDeathHealth.
void Player_control::Power(float damage) {
  Feedback::damaged(game_object(), damage);
  Health -= damage;
  if (Trace::enabled())
    Trace::event(
        "damage",
        {{"path", game_object().path()}, {"amount", std::to_string(damage)}, {"health", std::to_string(Health)}});
  show_health(Phealthbar, Health, maxhealth);
}

COLONY_REGISTER_COMPONENT(Player_control)

}  // namespace colony
