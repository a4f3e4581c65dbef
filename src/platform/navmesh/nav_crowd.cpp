#include "platform/navmesh/nav_crowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/navmesh/nav_mesh_detour.h"

namespace colony {

namespace {

constexpr float kPlacementDistance = kNavPathEndReach;
// Wider and wider searches for a destination off the mesh; the last covers any level.
constexpr std::array<float, 5> kDestinationSearch = {2.0f, 8.0f, 32.0f, 128.0f, 1024.0f};
// The crowd slows down in proportion to the distance left, so "exactly there" never
// comes; this close counts as arrived.
constexpr float kArrivalTolerance = 0.05f;
constexpr float kSameDestination = 1e-3f;
constexpr int kQueryNodes = 64;
// Crowd tuning, relative to the agent's radius.
constexpr float kCollisionQueryRadii = 12.0f;
constexpr float kCoarseCollisionQueryRadii = 6.0f;
constexpr float kPathOptimizationRadii = 30.0f;
constexpr float kSeparationWeight = 2.0f;
// Avoidance slots: 0 keeps Detour's defaults (7 directions, 2 rings, 5 refinements: 75
// samples per agent and step); 1 samples 5 directions, 2 rings, once: 11.
constexpr unsigned char kFullAvoidance = 0;
constexpr unsigned char kCoarseAvoidance = 1;
constexpr unsigned char kCoarseDirections = 5;
constexpr unsigned char kCoarseRings = 2;
constexpr unsigned char kCoarseDepth = 1;
// An agent goes coarse a little farther out than it comes back, so one walking along
// the border does not switch every frame.
constexpr float kCoarseHysteresis = 2.0f;

struct CrowdDeleter {
  void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};

glm::vec3 to_vec3(const float* v) { return {v[0], v[1], v[2]}; }

bool valid_params(const NavAgentParams& p) {
  const auto non_negative = [](float v) { return std::isfinite(v) && v >= 0.0f; };
  return std::isfinite(p.radius) && p.radius > 0.0f && std::isfinite(p.height) && p.height > 0.0f &&
         non_negative(p.speed) && non_negative(p.acceleration) && non_negative(p.stopping_distance);
}

void halt(dtCrowdAgent& agent) {
  dtVset(agent.vel, 0.0f, 0.0f, 0.0f);
  dtVset(agent.nvel, 0.0f, 0.0f, 0.0f);
  dtVset(agent.dvel, 0.0f, 0.0f, 0.0f);
}

}  // namespace

struct NavCrowd::Impl {
  struct Agent {
    NavAgentId id = kNoNavAgent;
    int crowd_index = -1;
    NavAgentParams params;
    bool has_destination = false;
    bool pending = false;
    bool arrived = false;
    bool stopped = false;
    bool arrived_complete = false;  // the path it arrived by reached the destination
    bool destination_near = false;  // the destination's mesh point is within reach of the point asked for
    bool coarse = false;            // far from every focus point: coarse avoidance
    NearestPoint destination;
    glm::vec3 arrival_point{0.0f};
  };

  explicit Impl(const NavMesh& nav_mesh) : mesh(nav_mesh) {}

  Agent* find(NavAgentId id) {
    const auto it = index.find(id);
    return it == index.end() ? nullptr : &agents[it->second];
  }
  const Agent* find(NavAgentId id) const { return const_cast<Impl*>(this)->find(id); }

  // Filters are a fixed set of crowd slots; each distinct area mask takes one.
  int filter_slot(uint32_t area_mask) {
    const uint16_t flags = detour_include_flags(area_mask);
    for (int i = 0; i < filter_count; ++i) {
      if (crowd->getFilter(i)->getIncludeFlags() == flags) return i;
    }
    if (filter_count == DT_CROWD_MAX_QUERY_FILTER_TYPE) {
      spdlog::error("navigation crowd: more than {} different area masks; mask {:#x} uses every area",
                    DT_CROWD_MAX_QUERY_FILTER_TYPE, area_mask);
      return 0;
    }
    crowd->getEditableFilter(filter_count)->setIncludeFlags(flags);
    return filter_count++;
  }

  dtCrowdAgentParams crowd_params(const Agent& agent) {
    dtCrowdAgentParams p{};
    p.radius = agent.params.radius;
    p.height = agent.params.height;
    p.maxAcceleration = agent.params.acceleration;
    p.maxSpeed = agent.stopped ? 0.0f : agent.params.speed;
    p.collisionQueryRange = agent.params.radius * (agent.coarse ? kCoarseCollisionQueryRadii : kCollisionQueryRadii);
    p.pathOptimizationRange = agent.params.radius * kPathOptimizationRadii;
    p.separationWeight = kSeparationWeight;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = agent.coarse ? kCoarseAvoidance : kFullAvoidance;
    p.queryFilterType = static_cast<unsigned char>(filter_slot(agent.params.area_mask));
    return p;
  }

  const dtQueryFilter& filter_of(const Agent& agent) const {
    return *crowd->getFilter(crowd->getAgent(agent.crowd_index)->params.queryFilterType);
  }

  bool place(const Agent& agent, glm::vec3 position, NearestPoint& point) {
    dtQueryFilter filter;
    filter.setIncludeFlags(detour_include_flags(agent.params.area_mask));
    return find_nearest_point(*mesh.impl().query, filter, &position.x, kPlacementDistance, point);
  }

  bool request(Agent& agent) {
    if (!crowd->requestMoveTarget(agent.crowd_index, agent.destination.polygon, agent.destination.point)) {
      return false;
    }
    agent.has_destination = true;
    agent.pending = true;
    agent.arrived = false;
    agent.arrived_complete = false;
    return true;
  }

  // The crowd has its whole path, that path ends on the destination's polygon, and that
  // polygon is near the point asked for (not merely the nearest one on the agent's areas).
  static bool path_complete(const Agent& agent, const dtCrowdAgent& crowd_agent) {
    return agent.destination_near && crowd_agent.targetState == DT_CROWDAGENT_TARGET_VALID &&
           crowd_agent.corridor.getPathCount() > 0 && crowd_agent.corridor.getLastPoly() == agent.destination.polygon;
  }

  // The corridor's corners into straight_points, at most max_points of them; the first is
  // where the corridor starts. 0 when there is none.
  int straight_path(const dtCrowdAgent& agent, int max_points) const {
    const dtPathCorridor& corridor = agent.corridor;
    const int count = corridor.getPathCount();
    if (count == 0) return 0;
    max_points = std::min(max_points, count + 2);
    straight_points.resize(static_cast<size_t>(max_points) * 3);
    int points = 0;
    // A full buffer still fills it: that is the path's beginning, which is all that was asked for.
    const dtStatus status =
        crowd->getNavMeshQuery()->findStraightPath(corridor.getPos(), corridor.getTarget(), corridor.getPath(), count,
                                                   straight_points.data(), nullptr, nullptr, &points, max_points);
    return dtStatusFailed(status) ? 0 : points;
  }

  // Length of the straight path along the corridor, from the agent to the corridor's end.
  float corridor_length(const dtCrowdAgent& agent) const {
    if (agent.corridor.getPathCount() == 0) return 0.0f;
    const int points = straight_path(agent, agent.corridor.getPathCount() + 2);
    if (points == 0) return dtVdist(agent.corridor.getPos(), agent.corridor.getTarget());
    float length = dtVdist(agent.npos, straight_points.data());
    for (int i = 1; i < points; ++i) length += dtVdist(&straight_points[(i - 1) * 3], &straight_points[i * 3]);
    return length;
  }

  // Cheap test first: the crowd's next few corners already bound the path from below.
  bool within_reach(const dtCrowdAgent& agent, float reach) const {
    if (agent.ncorners == 0) return dtVdist(agent.npos, agent.corridor.getTarget()) <= reach;
    float length = dtVdist(agent.npos, agent.cornerVerts);
    for (int i = 1; i < agent.ncorners; ++i)
      length += dtVdist(&agent.cornerVerts[(i - 1) * 3], &agent.cornerVerts[i * 3]);
    if (length > reach) return false;
    if (agent.cornerFlags[agent.ncorners - 1] & DT_STRAIGHTPATH_END) return true;
    return corridor_length(agent) <= reach;
  }

  void check_arrival(Agent& agent) {
    dtCrowdAgent& crowd_agent = *crowd->getEditableAgent(agent.crowd_index);
    if (crowd_agent.targetState != DT_CROWDAGENT_TARGET_VALID) return;
    if (!within_reach(crowd_agent, std::max(agent.params.stopping_distance, kArrivalTolerance))) return;
    agent.arrived = true;
    agent.arrived_complete = path_complete(agent, crowd_agent);
    agent.arrival_point = to_vec3(crowd_agent.corridor.getTarget());
    crowd->resetMoveTarget(agent.crowd_index);
    halt(crowd_agent);
  }

  const NavMesh& mesh;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> query;  // for edits of a path's end
  std::vector<Agent> agents;
  std::unordered_map<NavAgentId, size_t> index;
  // Moves agents between the full and the coarse avoidance by their distance to the focus.
  void update_avoidance() {
    const float full = kNavFullAvoidance * kNavFullAvoidance;
    const float coarse = (kNavFullAvoidance + kCoarseHysteresis) * (kNavFullAvoidance + kCoarseHysteresis);
    for (Agent& agent : agents) {
      bool far = false;
      if (!focus.empty()) {
        const glm::vec3 at = to_vec3(crowd->getAgent(agent.crowd_index)->npos);
        float nearest = std::numeric_limits<float>::max();
        for (const glm::vec3& point : focus) nearest = std::min(nearest, glm::dot(at - point, at - point));
        far = agent.coarse ? nearest > full : nearest > coarse;
      }
      if (far == agent.coarse) continue;
      agent.coarse = far;
      const dtCrowdAgentParams params = crowd_params(agent);
      crowd->updateAgentParameters(agent.crowd_index, &params);
    }
  }

  std::vector<glm::vec3> focus;
  NavAgentId next_id = 0;
  int filter_count = 1;  // slot 0 passes every area
  mutable std::vector<float> straight_points;
};

NavCrowd::NavCrowd(const NavMesh& mesh, int max_agents) : impl_(std::make_unique<Impl>(mesh)) {
  impl_->crowd.reset(dtAllocCrowd());
  const float max_radius = 2.0f * mesh.settings().agent_radius;
  // dtCrowd asks for a mutable mesh but only reads it.
  if (!impl_->crowd || max_agents <= 0 ||
      !impl_->crowd->init(max_agents, max_radius, const_cast<dtNavMesh*>(mesh.impl().mesh.get()))) {
    spdlog::error("navigation crowd: could not be created for {} agents; agents cannot be added", max_agents);
    impl_->crowd.reset();
    return;
  }
  impl_->crowd->getEditableFilter(0)->setIncludeFlags(detour_include_flags(kNavAllAreas));
  dtObstacleAvoidanceParams coarse = *impl_->crowd->getObstacleAvoidanceParams(kFullAvoidance);
  coarse.adaptiveDivs = kCoarseDirections;
  coarse.adaptiveRings = kCoarseRings;
  coarse.adaptiveDepth = kCoarseDepth;
  impl_->crowd->setObstacleAvoidanceParams(kCoarseAvoidance, &coarse);
  impl_->query.reset(dtAllocNavMeshQuery());
  if (!impl_->query || dtStatusFailed(impl_->query->init(mesh.impl().mesh.get(), kQueryNodes))) {
    spdlog::error("navigation crowd: could not create its mesh query; agents cannot be added");
    impl_->crowd.reset();
  }
}

NavCrowd::~NavCrowd() = default;

NavAgentId NavCrowd::add_agent(glm::vec3 position, const NavAgentParams& params) {
  if (!impl_->crowd) return kNoNavAgent;
  if (!valid_params(params)) {
    spdlog::error(
        "navigation crowd: agent parameters rejected (radius {}, height {}, speed {}, acceleration {}, "
        "stopping distance {}); expected radius and height above 0, the rest at least 0",
        params.radius, params.height, params.speed, params.acceleration, params.stopping_distance);
    return kNoNavAgent;
  }
  Impl::Agent agent;
  agent.params = params;
  NearestPoint start;
  if (!impl_->place(agent, position, start)) return kNoNavAgent;
  const dtCrowdAgentParams crowd_params = impl_->crowd_params(agent);
  agent.crowd_index = impl_->crowd->addAgent(start.point, &crowd_params);
  if (agent.crowd_index < 0) {
    spdlog::error("navigation crowd: full, agent not added");
    return kNoNavAgent;
  }
  agent.id = impl_->next_id++;
  impl_->index.emplace(agent.id, impl_->agents.size());
  impl_->agents.push_back(agent);
  return agent.id;
}

void NavCrowd::remove_agent(NavAgentId id) {
  const auto it = impl_->index.find(id);
  if (it == impl_->index.end()) return;
  const size_t slot = it->second;
  impl_->crowd->removeAgent(impl_->agents[slot].crowd_index);
  impl_->index.erase(it);
  if (slot + 1 != impl_->agents.size()) {
    impl_->agents[slot] = impl_->agents.back();
    impl_->index[impl_->agents[slot].id] = slot;
  }
  impl_->agents.pop_back();
}

void NavCrowd::set_params(NavAgentId id, const NavAgentParams& params) {
  Impl::Agent* agent = impl_->find(id);
  if (!agent) return;
  if (!valid_params(params)) {
    spdlog::error(
        "navigation crowd: parameters for agent {} rejected (radius {}, height {}, speed {}, "
        "acceleration {}, stopping distance {}); kept the old ones",
        id, params.radius, params.height, params.speed, params.acceleration, params.stopping_distance);
    return;
  }
  agent->params = params;
  const dtCrowdAgentParams crowd_params = impl_->crowd_params(*agent);
  impl_->crowd->updateAgentParameters(agent->crowd_index, &crowd_params);
}

bool NavCrowd::set_destination(NavAgentId id, glm::vec3 target) {
  Impl::Agent* agent = impl_->find(id);
  if (!agent || !std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return false;
  const dtQueryFilter& filter = impl_->filter_of(*agent);
  NearestPoint destination;
  bool found = false;
  for (float distance : kDestinationSearch) {
    if ((found = find_nearest_point(*impl_->mesh.impl().query, filter, &target.x, distance, destination))) break;
  }
  if (!found) return false;
  const bool near = dtVdist(&target.x, destination.point) <= kNavPathEndReach;
  // The same destination again (a caller that sets it every frame) keeps the path the
  // crowd is working on; restarting would throw away its refinement each time.
  const bool same = agent->has_destination && !agent->arrived && agent->destination.polygon == destination.polygon &&
                    dtVdist(agent->destination.point, destination.point) < kSameDestination;
  if (same) {
    agent->destination_near = near;
    agent->pending = true;
    return true;
  }
  // A destination that moves within the polygon the path already ends on (a followed
  // object) slides the end of the path; planning anew would restart the crowd's search.
  dtCrowdAgent& crowd_agent = *impl_->crowd->getEditableAgent(agent->crowd_index);
  dtPathCorridor& corridor = crowd_agent.corridor;
  if (agent->has_destination && !agent->arrived && crowd_agent.targetState == DT_CROWDAGENT_TARGET_VALID &&
      destination.polygon == corridor.getLastPoly() && crowd_agent.targetRef == corridor.getLastPoly() &&
      corridor.moveTargetPosition(destination.point, impl_->query.get(), &filter) &&
      corridor.getLastPoly() == destination.polygon) {
    crowd_agent.targetRef = corridor.getLastPoly();
    dtVcopy(crowd_agent.targetPos, corridor.getTarget());
    agent->destination = destination;
    agent->destination_near = near;
    agent->pending = true;
    return true;
  }
  agent->destination = destination;
  agent->destination_near = near;
  return impl_->request(*agent);
}

void NavCrowd::set_stopped(NavAgentId id, bool stopped) {
  Impl::Agent* agent = impl_->find(id);
  if (!agent || agent->stopped == stopped) return;
  agent->stopped = stopped;
  const dtCrowdAgentParams crowd_params = impl_->crowd_params(*agent);
  impl_->crowd->updateAgentParameters(agent->crowd_index, &crowd_params);
  if (stopped) halt(*impl_->crowd->getEditableAgent(agent->crowd_index));
}

void NavCrowd::warp(NavAgentId id, glm::vec3 position) {
  Impl::Agent* agent = impl_->find(id);
  if (!agent) return;
  NearestPoint point;
  if (!impl_->place(*agent, position, point)) {
    spdlog::warn("navigation crowd: agent {} not moved to ({}, {}, {}): no mesh point within {} units", id, position.x,
                 position.y, position.z, kPlacementDistance);
    return;
  }
  // Detour has no teleport: a fresh crowd slot at the new place, same parameters. The
  // slot just freed is there to take, so adding cannot fail.
  impl_->crowd->removeAgent(agent->crowd_index);
  const dtCrowdAgentParams crowd_params = impl_->crowd_params(*agent);
  agent->crowd_index = impl_->crowd->addAgent(point.point, &crowd_params);
  if (agent->has_destination) impl_->request(*agent);
}

void NavCrowd::set_focus(const std::vector<glm::vec3>& points) { impl_->focus = points; }

void NavCrowd::update(float dt) {
  if (!impl_->crowd || !(dt > 0.0f)) return;
  for (Impl::Agent& agent : impl_->agents) agent.pending = false;
  impl_->update_avoidance();
  impl_->crowd->update(dt, nullptr);
  for (Impl::Agent& agent : impl_->agents) {
    if (agent.has_destination && !agent.arrived && !agent.stopped) impl_->check_arrival(agent);
  }
}

glm::vec3 NavCrowd::position(NavAgentId id) const {
  const Impl::Agent* agent = impl_->find(id);
  return agent ? to_vec3(impl_->crowd->getAgent(agent->crowd_index)->npos) : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::velocity(NavAgentId id) const {
  const Impl::Agent* agent = impl_->find(id);
  return agent ? to_vec3(impl_->crowd->getAgent(agent->crowd_index)->vel) : glm::vec3(0.0f);
}

bool NavCrowd::has_path(NavAgentId id) const {
  const Impl::Agent* agent = impl_->find(id);
  return agent && agent->has_destination && !agent->pending;
}

bool NavCrowd::path_pending(NavAgentId id) const {
  const Impl::Agent* agent = impl_->find(id);
  return agent && agent->pending;
}

bool NavCrowd::stopped(NavAgentId id) const {
  const Impl::Agent* agent = impl_->find(id);
  return agent && agent->stopped;
}

float NavCrowd::remaining_distance(NavAgentId id) const {
  const Impl::Agent* agent = impl_->find(id);
  if (!agent || !agent->has_destination || agent->pending) return 0.0f;
  const dtCrowdAgent& crowd_agent = *impl_->crowd->getAgent(agent->crowd_index);
  if (agent->arrived) return glm::distance(to_vec3(crowd_agent.npos), agent->arrival_point);
  float length = impl_->corridor_length(crowd_agent);
  if (crowd_agent.targetState != DT_CROWDAGENT_TARGET_VALID) {
    length += dtVdist(crowd_agent.corridor.getTarget(), agent->destination.point);
  }
  return length;
}

std::vector<glm::vec3> NavCrowd::corners(NavAgentId id) const {
  std::vector<glm::vec3> result;
  const Impl::Agent* agent = impl_->find(id);
  if (!agent || !agent->has_destination || agent->pending) return result;
  const dtCrowdAgent& crowd_agent = *impl_->crowd->getAgent(agent->crowd_index);
  result.push_back(to_vec3(crowd_agent.npos));
  if (agent->arrived) {
    result.push_back(agent->arrival_point);
    return result;
  }
  const int points = impl_->straight_path(crowd_agent, crowd_agent.corridor.getPathCount() + 2);
  // The first point is where the corridor starts, which is the agent's own position.
  for (int i = 1; i < points; ++i) result.push_back(to_vec3(&impl_->straight_points[static_cast<size_t>(i) * 3]));
  if (points == 0) result.push_back(to_vec3(crowd_agent.corridor.getTarget()));
  if (crowd_agent.targetState != DT_CROWDAGENT_TARGET_VALID) result.push_back(to_vec3(agent->destination.point));
  return result;
}

glm::vec3 NavCrowd::next_corner(NavAgentId id) const {
  const Impl::Agent* agent = impl_->find(id);
  if (!agent) return glm::vec3(0.0f);
  const dtCrowdAgent& crowd_agent = *impl_->crowd->getAgent(agent->crowd_index);
  if (!agent->has_destination || agent->pending) return to_vec3(crowd_agent.npos);
  if (agent->arrived) return agent->arrival_point;
  if (impl_->straight_path(crowd_agent, 2) == 2) return to_vec3(&impl_->straight_points[3]);
  return to_vec3(crowd_agent.targetState == DT_CROWDAGENT_TARGET_VALID ? crowd_agent.corridor.getTarget()
                                                                       : agent->destination.point);
}

bool NavCrowd::arrived(NavAgentId id) const {
  const Impl::Agent* agent = impl_->find(id);
  if (!agent || !agent->has_destination || agent->pending) return false;
  if (agent->arrived) return agent->arrived_complete;
  // A stopped agent is not checked each update, yet it may stand close enough.
  const dtCrowdAgent& crowd_agent = *impl_->crowd->getAgent(agent->crowd_index);
  return agent->stopped && Impl::path_complete(*agent, crowd_agent) &&
         impl_->within_reach(crowd_agent, std::max(agent->params.stopping_distance, kArrivalTolerance));
}

bool NavCrowd::target_reachable(NavAgentId id) const {
  const Impl::Agent* agent = impl_->find(id);
  if (!agent || !agent->has_destination || agent->pending) return false;
  if (agent->arrived) return agent->arrived_complete;
  return Impl::path_complete(*agent, *impl_->crowd->getAgent(agent->crowd_index));
}

int NavCrowd::coarse_count() const {
  return static_cast<int>(
      std::count_if(impl_->agents.begin(), impl_->agents.end(), [](const Impl::Agent& agent) { return agent.coarse; }));
}

int NavCrowd::agent_count() const { return static_cast<int>(impl_->agents.size()); }

}  // namespace colony
