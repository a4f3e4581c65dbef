#pragma once
// One state of an NPC's state machine. Process runs the due steps in one call: a
// fresh state's Enter and first Update, and the Exit of a state that decides to leave
// in its Update; it returns the state for the next frame. Each state builds its own
// successor; there is no transition table.

#include <memory>

#include "platform/animation/animator.h"
#include "platform/memory/block_pool.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/scene/game_object.h"

namespace colony {

class AI;

// States come and go at every change: they live in the block pool.
class State : public PoolAllocated {
 public:
  enum STATE { IDLE = 0, PATROL = 1, PURSUE = 2, ATTACK = 3, SLEEP = 4 };
  enum EVENT { ENTER = 0, UPDATE = 1, EXIT = 2 };

  State(Ref<GameObject> _npc, Ref<NavMeshAgent> _agent, Ref<Animator> _anim, Ref<GameObject> _player);
  virtual ~State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  virtual void Enter();
  virtual void Update();
  virtual void Exit();
  // This state, or the successor it built (which the caller then takes over).
  State* Process();
  std::unique_ptr<State> take_next() { return std::move(nextState); }

  bool CanseePlayer() const;
  bool CanseeEnemy() const;
  bool CanattackPlayer() const;

  EVENT current_stage() const { return stage; }

  STATE name = IDLE;

 protected:
  // Leaves to a new S at the end of this Update; its constructor runs now.
  template <class S>
  void leave_to() {
    nextState = std::make_unique<S>(npc, agent, anim, player);
    nextState->Enemy = Enemy;
    stage = EXIT;
  }
  // The animation trigger of a state, set on entry and reset on exit (also traced).
  void set_trigger(const char* trigger);
  void reset_trigger(const char* trigger);

  EVENT stage = ENTER;
  Ref<GameObject> npc;
  Ref<Animator> anim;
  Ref<GameObject> player;
  Ref<GameObject> Enemy;
  std::unique_ptr<State> nextState;
  Ref<NavMeshAgent> agent;

 private:
  friend class AI;
  bool can_see(const GameObject& target) const;

  float visDist = 15.0f;
  float visAngle = 50.0f;
  float shootDist = 4.0f;
};

}  // namespace colony
