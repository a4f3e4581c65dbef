#pragma once
// A navigation agent: walks its object over the scene's walkable mesh towards a
// destination and turns it along the way. It is in the crowd while it is enabled, its
// object is active and its position was near the mesh when it went live.
//
// Calls on an agent that is not in the crowd (disabled, object inactive, off the mesh)
// never throw: a destination is ignored with one warning until the agent is enabled
// again; speed and the stopped flag are kept and apply when it joins.
//
// Path timing: a destination set in a frame has its path from that frame's navigation
// step, so has_path() is false in the step that set it and true from the next frame.
// It stays true after arrival until a new destination or the agent leaves the crowd.

#include <cstdint>
#include <vector>

#include "platform/math/math.h"
#include "platform/navmesh/nav_crowd.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;
class NavigationModule;

class NavMeshAgent final : public Component {
 public:
  float speed = 3.5f;
  float angular_speed = 120.0f;  // degrees per second about world up
  float acceleration = 8.0f;
  float stopping_distance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  int area_mask = -1;        // bit (a - 1) selects area a; -1 selects every area
  float base_offset = 0.0f;  // the object stands this high above its point on the mesh

  NavMeshAgent() = default;
  // A template copy takes the settings, never the crowd place of the model.
  NavMeshAgent(const NavMeshAgent& other);
  ~NavMeshAgent() override;
  static void reflect(TypeBuilder<NavMeshAgent>& t);

  void on_enable() override;
  void on_disable() override;

  // Off-mesh targets go to the nearest mesh point; unreachable ones give a path to the
  // nearest reachable point. False when the agent is not in the crowd or no mesh point
  // is near the target.
  bool set_destination(Vec3 target);
  // The last destination accepted; the object's position when there is none.
  Vec3 destination() const;
  void set_speed(float value);
  bool is_stopped() const { return stopped_; }
  // Halts at once and keeps the path; clearing it walks on.
  void set_stopped(bool stopped);
  bool has_path() const;
  // Along the path; 0 without one.
  float remaining_distance() const;
  bool path_pending() const;
  // The rest of the path as points on the mesh (the object stands base_offset above
  // them): the agent's own point first, the path's end last. Empty without a path.
  std::vector<Vec3> corners() const;
  // The corner the agent walks toward; its own point on the mesh without a path, the
  // object's position when it is not in the crowd.
  Vec3 next_corner() const;
  // Halted within stopping_distance of the end of a path that reaches the destination
  // (an unreachable destination is never arrived at). Like has_path, from the next
  // frame on, and kept until a new destination.
  bool arrived() const;
  // The path ends at the destination's mesh point, not at the nearest point the agent
  // can reach, and that point is within kNavPathEndReach (3 units) of the destination:
  // far off the mesh, or on areas the agent may not use, is not reachable. False
  // without a path.
  bool target_reachable() const;
  // Moves the object to the nearest mesh point and plans again towards the destination.
  // Off the crowd it only moves the object.
  void warp(Vec3 position);
  Vec3 velocity() const;
  bool on_mesh() const { return id_ != kNoNavAgent; }

 private:
  friend class NavigationModule;

  NavAgentParams params() const;
  // One warning per agent until it is enabled again.
  void warn_once(const char* problem);

  NavigationModule* module_ = nullptr;  // set while live
  NavAgentId id_ = kNoNavAgent;
  NavAgentParams sent_;          // what the crowd has, to notice field changes
  Vec3 written_position_{0.0f};  // where the agent last put its object
  Vec3 destination_{0.0f};
  bool has_destination_ = false;
  bool stopped_ = false;
  bool warned_ = false;
};

}  // namespace colony
