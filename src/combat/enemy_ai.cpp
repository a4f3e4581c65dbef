/*
 * Drives a wild animal by distance, choosing afresh each frame between chasing, biting, going home
 * and roaming. update() measures the player, switches the roaming component and the nav agent to
 * suit the choice, and ends by measuring the distance from home for the next frame.
 * Attack_control_Wolf spaces the bites: Attack() sets it and a timed routine clears it. awake()
 * has to find the audio source before start() gives it a clip, and start() also places the home
 * marker and turns the decisions on.
 */
#include "combat/enemy_ai.h"

#include "combat/floatinghealth.h"
#include "combat/randommove.h"
#include "core/damageable.h"
#include "core/pref_keys.h"
#include "core/tags.h"
#include "platform/audio/audio_clip_codec.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "platform/visual/mesh_renderer.h"

namespace colony {

namespace {
constexpr float kNoticeWithin = 16.0f;
constexpr float kBiteFrom = 1.5f;
constexpr float kBiteWithin = 4.0f;
constexpr float kStrayedFrom = 30.0f;
constexpr float kRunSpeed = 2.5f;
constexpr float kTurnRate = 2.0f;
constexpr float kBiteRay = 7.0f;
constexpr float kBite = 3.0f;
constexpr float kFade = 0.1f;
constexpr float kDownwardForce = 200.0f;
constexpr const char* kHomeName = "Home";
}  // namespace

void EnemyAI::reflect(TypeBuilder<EnemyAI>& t) {
  t.field("firepoint", &EnemyAI::firepoint);
  t.field("player_clan", &EnemyAI::player_clan);
  t.field("attack", &EnemyAI::attack);
  t.field("Walk", &EnemyAI::Walk);
  t.field("Run", &EnemyAI::Run);
  t.field("idle", &EnemyAI::idle);
  t.field("Playerdistance", &EnemyAI::Playerdistance);
  t.field("player_clan_distance", &EnemyAI::player_clan_distance);
  t.field("walking_distance", &EnemyAI::walking_distance);
  t.field("enemy", &EnemyAI::enemy);
  t.field("Attack_control_Wolf", &EnemyAI::Attack_control_Wolf);
  t.field("this_animal_sound", &EnemyAI::this_animal_sound);
  t.field("Isgrounded", &EnemyAI::Isgrounded);
  t.field("check", &EnemyAI::check);
  t.field("position", &EnemyAI::position);
  t.field("Player_attack_controll", &EnemyAI::Player_attack_controll);
  t.operation("chasing", &EnemyAI::chasing);
  t.operation("Attack", &EnemyAI::Attack);
  t.operation("lookatplayer", &EnemyAI::lookatplayer);
}

void EnemyAI::awake() {
  Player_attack_controll = 0;
  Enemy_attack_sound = game_object().get_component<AudioSource>();
  // Silent until the first Attack() unmutes it.
  Enemy_attack_sound->set_mute(true);
  game_object().require_component<floatinghealth>().set_enabled(true);
}

void EnemyAI::start() {
  Enemy_attack_sound->set_clip(this_animal_sound);
  Enemy_attack_sound->set_volume(prefs::music.get());
  enemy = true;
  LegacyAnimation& clips = game_object().require_component<LegacyAnimation>();
  const std::pair<const std::string*, std::pair<int, WrapMode>> states[] = {{&attack, {111, WrapMode::Once}},
                                                                            {&Walk, {112, WrapMode::Loop}},
                                                                            {&Run, {113, WrapMode::Loop}},
                                                                            {&idle, {114, WrapMode::Loop}}};
  for (const auto& [clip, setting] : states) {
    clips.set_layer(*clip, setting.first);
    clips.set_wrap_mode(*clip, setting.second);
  }
  make_home();
}

// An invisible cube where the animal stands: its home.
void EnemyAI::make_home() {
  GameObject& cube = scene().create_object(kHomeName);
  cube.transform().set_position(transform().position());
  // With collider and renderer both off the marker neither blocks nor shows; only its position is
  // used.
  cube.add_component<BoxCollider>().set_enabled(false);
  cube.add_component<MeshRenderer>().set_enabled(false);
  Cube = cube;
}

void EnemyAI::update() {
  GameObject* target = scene().find_with_tag(tags::kPlayer_coll);
  Player = target;
  const Transform& player = Player->transform();
  // With `check` off the last distance stays in force. A value left at 0 lies below the bite
  // range, so the animal then neither chases nor bites.
  if (check) Playerdistance = glm::distance(player.position(), transform().position());
  if (enemy) {
    const float d = Playerdistance;
    randommove& roaming = game_object().require_component<randommove>();
    NavMeshAgent& agent = game_object().require_component<NavMeshAgent>();
    if (d < kNoticeWithin) {
      if (d > kBiteWithin) {
        roaming.set_enabled(true);
        // The bite branch leaves the agent off, so it is switched on again before chasing() gives
        // it a destination and a speed.
        agent.set_enabled(true);
        chasing();
      } else if (d > kBiteFrom && d < kBiteWithin) {
        // Both movers are off while biting, which leaves the turning to Attack(). A player at 3 is
        // bitten, one at 10 is chased.
        roaming.set_enabled(false);
        agent.set_enabled(false);
        Attack();
      }
      // Within 1.5, or at exactly 4: nothing; the last clip goes on.
    } else if (walking_distance >= kStrayedFrom) {
      roaming.set_enabled(false);
      agent.set_destination(Cube->transform().position());
      transform().look_at(Cube->transform().position());
    } else {
      roaming.set_enabled(true);
      game_object().require_component<LegacyAnimation>().cross_fade(Walk, kFade, true);
      agent.set_enabled(true);
    }
  }
  // A lost marker is replaced where the animal stands now, which becomes its new home. This has to
  // come before the distance below, which reads the marker.
  if (!Cube) make_home();
  // Pushes the animal down until its first ground contact. Nothing in this class clears the flag
  // afterwards, so the push does not come back when it leaves the ground.
  if (!Isgrounded)
    game_object().require_component<Rigidbody>().add_force(Vec3(0.0f, -kDownwardForce, 0.0f), ForceMode::Force);
  // Read by the next frame's decision.
  walking_distance = glm::distance(Cube->transform().position(), transform().position());
}

void EnemyAI::level() { transform().set_local_euler_angles(Vec3(0.0f, transform().local_euler_angles().y, 0.0f)); }

// Turns by a share of the remaining angle, so the turn slows as it closes in. At 60 frames a
// second a rate of 2 gives about 0.033 a frame; the clamp keeps a long frame from overshooting.
void EnemyAI::turn_toward(Vec3 point, float fraction) {
  Transform& self = transform();
  self.set_rotation(slerp_clamped(self.rotation(), look_rotation(point - self.position(), kWorldUp), fraction));
}

void EnemyAI::chasing() {
  level();
  game_object().require_component<LegacyAnimation>().cross_fade(Run, kFade, true);
  NavMeshAgent& agent = game_object().require_component<NavMeshAgent>();
  // Set again on each call, so the path follows a moving player. Player is filled in by update(),
  // which must have run before this is called from elsewhere.
  agent.set_destination(Player->transform().position());
  agent.set_speed(kRunSpeed);
}

void EnemyAI::Attack() {
  game_object().require_component<LegacyAnimation>().cross_fade(attack, kFade, true);
  Enemy_attack_sound->set_mute(false);  // and it stays unmuted
  // Drops pitch and roll but keeps the heading. The turn that follows aims at the player's actual
  // height and may tilt the body again.
  level();
  turn_toward(Player->transform().position(), kTurnRate * Time::delta_time());
  const Transform& mouth = firepoint->transform();
  const auto hit = Physics::raycast(mouth.position(), mouth.forward(), kBiteRay);
  // A ray that hits nothing leaves Player_attack_controll as it was; only a hit on some other
  // object clears it.
  if (!hit) return;
  if (!hit->object->compare_tag(tags::kPlayer_coll)) {
    Player_attack_controll = 0;
    return;
  }
  Player_attack_controll = 1;
  // The flag above is updated even during the cooldown; only the damage waits.
  if (Attack_control_Wolf != 0) return;
  // The player's one health record sits on the collider's object or the nearest above it.
  Damageable* prey = damageable_on_or_above(*hit->object);
  if (!prey) throw_missing_reference(typeid(Damageable));
  // The cooldown is set before the damage call, so a call that ends early still uses up the bite.
  Attack_control_Wolf = 1;
  start_routine(Waitforattack());
  prey->apply_damage(kBite);
}

void EnemyAI::lookatplayer() {
  game_object().require_component<LegacyAnimation>().cross_fade(idle, kFade, true);
  turn_toward(Player->transform().position(), kTurnRate * Time::delta_time());
}

void EnemyAI::on_contact_stay(GameObject& other) {
  // A collider without a rigid body counts as ground. Touching another creature that has a body
  // does not.
  if (!other.get_component<Rigidbody>() && other.get_component<Collider>()) Isgrounded = true;
}

// As long as the bite clip plays once; leaving the bite range does not cancel it.
Routine EnemyAI::Waitforattack() {
  // The length is read anew for each bite, so a clip of 1.2 s allows a bite every 1.2 s.
  const float clip = game_object().require_component<LegacyAnimation>().length(attack);
  // Without its bite clip the cooldown has no length: a missing reference, not a bite a frame.
  if (clip <= 0.0f) throw_missing_reference(typeid(LegacyAnimation));
  co_await wait_seconds(clip);
  Attack_control_Wolf = 0;
}

COLONY_REGISTER_COMPONENT(EnemyAI)

}  // namespace colony
