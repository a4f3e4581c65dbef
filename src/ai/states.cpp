/*
 * The four states an NPC moves between: it idles, patrols the checkpoints, chases the player and
 * attacks at close range. Each Update decides whether to leave and builds the successor on the
 * spot, so a successor's constructor acts on the agent before the old state's Exit runs. The old
 * trigger is reset in that same call, while the new one is set by Enter at the next Process.
 */
#include <limits>

#include "ai/attack.h"
#include "ai/idle.h"
#include "ai/patrol.h"
#include "ai/persue.h"
#include "navigation/game_environment.h"
#include "platform/engine/engine.h"
#include "platform/time/time.h"

namespace colony {

namespace {
constexpr const char* kIdleTrigger = "isIdle";
constexpr const char* kWalkTrigger = "isWalking";
constexpr const char* kRunTrigger = "isRunning";
constexpr const char* kAttackTrigger = "isShooting";
constexpr int kPatrolDrawMax = 9;  // of 0..99: one chance in ten each frame
constexpr float kPatrolSpeed = 2.0f;
constexpr float kPursueSpeed = 5.0f;
constexpr float kCheckpointReached = 1.0f;
}  // namespace

Idle::Idle(Ref<GameObject> _npc, Ref<NavMeshAgent> _agent, Ref<Animator> _anim, Ref<GameObject> _player)
    : State(_npc, _agent, _anim, _player) {
  name = IDLE;
}

void Idle::Enter() {
  set_trigger(kIdleTrigger);
  State::Enter();
}

void Idle::Update() {
  // Sight comes first, so a random number is drawn only when nobody is seen.
  if (CanseePlayer() || CanseeEnemy()) {
    leave_to<Persue>();
  } else if (Engine::current().random().range(0, 100) <= kPatrolDrawMax) {
    leave_to<Patrol>();
  }
}

void Idle::Exit() {
  reset_trigger(kIdleTrigger);
  State::Exit();
}

Patrol::Patrol(Ref<GameObject> _npc, Ref<NavMeshAgent> _agent, Ref<Animator> _anim, Ref<GameObject> _player)
    : State(_npc, _agent, _anim, _player) {
  name = PATROL;
  // Attack leaves the agent stopped and Idle does not release it, so the moving states must do so
  // here.
  agent->set_speed(kPatrolSpeed);
  agent->set_stopped(false);
}

void Patrol::Enter() {
  const auto& checkpoints = GameEnvironment::Singleton().Checkpoints();
  float best = std::numeric_limits<float>::infinity();
  const Vec3 here = npc->transform().position();
  for (int i = 0; i < static_cast<int>(checkpoints.size()); ++i) {
    const float dist = glm::length(checkpoints[i]->transform().position() - here);
    if (dist < best) {
      // One before the nearest, because Update steps on before it sets a destination: nearest 3
      // stores 2, nearest 0 stores -1. On a tie the earlier checkpoint wins.
      currentIndex = i - 1;
      best = dist;
    }
  }
  set_trigger(kWalkTrigger);
  State::Enter();
}

void Patrol::Update() {
  const auto& checkpoints = GameEnvironment::Singleton().Checkpoints();
  // An agent with 1 unit or more still to go keeps its present destination, even one left over
  // from a chase.
  if (agent->remaining_distance() < kCheckpointReached && !checkpoints.empty()) {
    const int count = static_cast<int>(checkpoints.size());
    // Wraps round: with four checkpoints, 3 is followed by 0.
    currentIndex = currentIndex >= count - 1 ? 0 : currentIndex + 1;
    agent->set_destination(checkpoints[currentIndex]->transform().position());
  }
  if (CanseePlayer()) leave_to<Persue>();
}

void Patrol::Exit() {
  reset_trigger(kWalkTrigger);
  State::Exit();
}

Persue::Persue(Ref<GameObject> _npc, Ref<NavMeshAgent> _agent, Ref<Animator> _anim, Ref<GameObject> _player)
    : State(_npc, _agent, _anim, _player) {
  name = PURSUE;
  agent->set_speed(kPursueSpeed);
  agent->set_stopped(false);
}

void Persue::Enter() {
  set_trigger(kRunTrigger);
  State::Enter();
}

void Persue::Update() {
  // Asked before this frame's destination is handed over: our agent reports no path in
  // the step that gives it a destination, even the same one again, so asking after
  // would keep the chase from ever ending.
  const bool had_path = agent->has_path();
  agent->set_destination(player->transform().position());
  if (!had_path) return;
  // Range is tested before sight, so a player within 4 units is attacked even outside the view
  // angle.
  if (CanattackPlayer()) {
    leave_to<Attack>();
  } else if (!CanseePlayer()) {
    leave_to<Patrol>();
  }
}

void Persue::Exit() {
  reset_trigger(kRunTrigger);
  State::Exit();
}

Attack::Attack(Ref<GameObject> _npc, Ref<NavMeshAgent> _agent, Ref<Animator> _anim, Ref<GameObject> _player)
    : State(_npc, _agent, _anim, _player) {
  name = ATTACK;
}

void Attack::Enter() {
  set_trigger(kAttackTrigger);
  agent->set_stopped(true);
  State::Enter();
}

// Turns by a fraction of the remaining angle, frame time times RotationSpeed: 0.05 s covers a
// tenth, so the turn slows as it closes.
void Attack::Update() {
  Transform& self = npc->transform();
  const Vec3 d = player->transform().position() - self.position();
  const Vec3 flat{d.x, 0.0f, d.z};
  // Straight above or below: no way to face, so keep the current facing.
  if (glm::length(flat) > 1e-5f)
    self.set_rotation(slerp_clamped(self.rotation(), look_rotation(flat), Time::delta_time() * RotationSpeed));
  if (!CanattackPlayer()) leave_to<Idle>();
}

void Attack::Exit() {
  reset_trigger(kAttackTrigger);
  State::Exit();
}

}  // namespace colony
