#pragma once
// Agents that walk a NavMesh together, steering around each other (main thread only).
// The mesh must outlive the crowd.
//
// Path timing: set_destination only records the request; the next update computes the
// path, so has_path is false and path_pending true until then. Long paths are refined
// by the crowd over the following updates; meanwhile remaining_distance adds the straight
// gap between the known part and the destination, so it never reads short.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/navmesh/nav_mesh.h"

namespace colony {

using NavAgentId = int;
inline constexpr NavAgentId kNoNavAgent = -1;

// Within this distance (units, straight) of a focus point an agent avoids others in full.
inline constexpr float kNavFullAvoidance = 30.0f;

struct NavAgentParams {
  float radius = 0.5f;
  float height = 2.0f;
  float speed = 3.5f;
  float acceleration = 8.0f;
  float stopping_distance = 0.0f;  // the agent halts once this close, along its path, to the end
  uint32_t area_mask = kNavAllAreas;
};

class NavCrowd {
 public:
  explicit NavCrowd(const NavMesh& mesh, int max_agents = 512);
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // kNoNavAgent when no mesh point on the agent's areas is within a few units, when the
  // parameters are invalid, or when the crowd is full. Ids are never reused.
  NavAgentId add_agent(glm::vec3 position, const NavAgentParams& params);
  void remove_agent(NavAgentId agent);
  void set_params(NavAgentId agent, const NavAgentParams& params);
  // The target is moved to the nearest mesh point on the agent's areas; a target that
  // cannot be reached gives a path to the nearest reachable point. False when no mesh
  // point is found at all (the agent keeps what it was doing).
  bool set_destination(NavAgentId agent, glm::vec3 target);
  // Halts at once and keeps the path; clearing it walks on.
  void set_stopped(NavAgentId agent, bool stopped);
  // Teleports to the nearest mesh point and plans again towards the destination, if any.
  void warp(NavAgentId agent, glm::vec3 position);
  // Steering round each other is most of a crowd's cost. Agents within kNavFullAvoidance
  // of one of these points (the camera, the player) get the full avoidance sampling;
  // farther ones a coarse one, several times cheaper, where nobody sees the difference.
  // No points (the default): every agent in full.
  void set_focus(const std::vector<glm::vec3>& points);
  void update(float dt);

  glm::vec3 position(NavAgentId agent) const;
  glm::vec3 velocity(NavAgentId agent) const;
  // True from the update after set_destination; stays true after arrival until the
  // next destination or removal.
  bool has_path(NavAgentId agent) const;
  bool path_pending(NavAgentId agent) const;
  bool stopped(NavAgentId agent) const;
  // Along the path, 0 without a path.
  float remaining_distance(NavAgentId agent) const;
  // The rest of the path as mesh points: the agent's position first, then each corner,
  // the path's end last. Empty without a path. While the crowd is still planning a long
  // path, its last leg runs straight to the destination.
  std::vector<glm::vec3> corners(NavAgentId agent) const;
  // The corner the agent walks toward; its own position without a path.
  glm::vec3 next_corner(NavAgentId agent) const;
  // Halted within its stopping distance of the end of its path, the target being reachable.
  bool arrived(NavAgentId agent) const;
  // The path ends at the destination's mesh point (not at the nearest point the agent
  // could reach), and that point is within kNavPathEndReach of the destination (so a
  // destination far off the mesh, or on areas the agent may not use, is not reachable).
  // False without a path, and while the crowd is still planning one.
  bool target_reachable(NavAgentId agent) const;
  int agent_count() const;
  // Agents that use the coarse avoidance now (for tests and benchmarks).
  int coarse_count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace colony
