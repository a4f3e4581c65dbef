/*
 * Drives one state through its stages and gives the concrete states their shared sight, range and
 * trigger helpers. The base steps only move the stage on, and Process tests the stages in order,
 * so a change made by one step takes effect in the same call.
 */
#include "ai/state.h"

#include "platform/debug/trace.h"

namespace colony {

State::State(Ref<GameObject> _npc, Ref<NavMeshAgent> _agent, Ref<Animator> _anim, Ref<GameObject> _player)
    : npc(_npc), anim(_anim), player(_player), agent(_agent) {}

void State::Enter() { stage = UPDATE; }
// An override that called this after leave_to would set the stage back from EXIT and lose the
// change.
void State::Update() { stage = UPDATE; }
void State::Exit() { stage = EXIT; }

State* State::Process() {
  if (stage == ENTER) Enter();
  if (stage == UPDATE) Update();
  if (stage == EXIT) {
    Exit();
    // Still owned by nextState: the caller must take_next before this state is destroyed.
    return nextState.get();
  }
  return this;
}

bool State::can_see(const GameObject& target) const {
  const Transform& self = npc->transform();
  const Vec3 direction = target.transform().position() - self.position();
  return glm::length(direction) < visDist && angle_between(direction, self.forward()) < visAngle;
}

bool State::CanseePlayer() const { return can_see(*player); }

bool State::CanseeEnemy() const {
  // Enemy may be unset, which counts as not seen.
  const GameObject* enemy = Enemy.get();
  return enemy && can_see(*enemy);
}

bool State::CanattackPlayer() const {
  return glm::length(player->transform().position() - npc->transform().position()) < shootDist;
}

void State::set_trigger(const char* trigger) {
  anim->set_trigger(trigger);
  if (Trace::enabled()) Trace::event("trigger", {{"path", npc->path()}, {"trigger", trigger}, {"state", "set"}});
}

void State::reset_trigger(const char* trigger) {
  anim->reset_trigger(trigger);
  if (Trace::enabled()) Trace::event("trigger", {{"path", npc->path()}, {"trigger", trigger}, {"state", "reset"}});
}

}  // namespace colony
