#pragma once
// Roams at random around where the creature stands: sends its agent to a random point
// within `walkingrange`, draws a new one on arrival (6), when the agent has no path, or
// when a frame count shows it has hardly moved for a while. Every frame adds one to the
// count 20 s of real time later; the frames still to come due wait in a ring, and one
// routine adds them as they fall due (while the component is switched off too, not once
// its object is switched off). Kept beside the animal enemy that switches it on and off.

#include <cstddef>
#include <vector>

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
  // Adds each frame's one to `timer` as it falls due, while frames are waiting.
  Routine wait();

 private:
  NavMeshAgent& agent();
  void count_this_frame();

  // Real times at which a frame's one falls due, oldest first, in a ring that keeps its room.
  std::vector<double> due_;
  size_t due_head_ = 0;
  size_t due_count_ = 0;
};

}  // namespace colony
