#pragma once
// Roams at random around where the creature stands: sends its agent to a random point
// within `walkingrange`, draws a new one on arrival (6), when the agent has no path, or
// when a frame count shows it has hardly moved for a while. The count is advanced by
// routines started anew every frame, each 20 s of real time late. Kept beside the animal
// enemy that switches it on and off.

#include "platform/math/math.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class randommove : public Component {
 public:
  static void reflect(TypeBuilder<randommove>& t);

  Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  // of the editor's gizmo
  int walkingrange = 10;
  Vec3 randomDirection{0.0f};
  Vec3 finalPosition{0.0f};
  float dis = 0.0f;
  float dis2 = 0.0f;
  int timer = 0;
  Vec3 player_last{0.0f};
  Ref<NavMeshAgent> m_Agent;  // looked up on first use and kept

  void awake() override;
  // After every per-frame step.
  void late_update() override;

  void RandomBot();
  Routine wait();

 private:
  NavMeshAgent& agent();
};

}  // namespace colony
