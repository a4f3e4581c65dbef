#pragma once
// Stands; pursues what it sees, and now and then (one frame in ten) starts to patrol.

#include "ai/state.h"

namespace colony {

class Idle final : public State {
 public:
  Idle(Ref<GameObject> _npc, Ref<NavMeshAgent> _agent, Ref<Animator> _anim, Ref<GameObject> _player);
  void Enter() override;
  void Update() override;
  void Exit() override;
};

}  // namespace colony
