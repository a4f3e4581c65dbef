/*
 * Walks a path that is stored in the manager's graph, not in this component, so another search on
 * the same graph replaces the points being followed. currentNode is where the next search starts,
 * and currentWP is the position in the path. awake has to run before a trip is requested, since it
 * fills both the waypoint list and the start.
 */
#include "navigation/follow_path.h"

#include "navigation/wp_manager.h"
#include "platform/scene/reflect.h"
#include "platform/time/time.h"

namespace colony {

namespace {
// Positions in wps, so using all three destinations takes at least six waypoints.
constexpr int kHeli = 2;
constexpr int kRuin = 0;
constexpr int kBehindHeli = 5;
}  // namespace

void FollowPath::reflect(TypeBuilder<FollowPath>& t) {
  t.field("wpManager", &FollowPath::wpManager);
  t.operation("GoToHeli", &FollowPath::GoToHeli);
  t.operation("GoToRuin", &FollowPath::GoToRuin);
  t.operation("GoBehindHeli", &FollowPath::GoBehindHeli);
}

void FollowPath::awake() {
  WPManager& manager = wpManager->require_component<WPManager>();
  manager_ = Ref<WPManager>(manager);
  wps = manager.waypoints;
  g = &manager.graph;
  // The first waypoint is taken as the start, wherever the object stands.
  currentNode = element(wps, 0);
}

Graph* FollowPath::graph() {
  WPManager* manager = manager_.get();
  g = manager ? &manager->graph : nullptr;
  return g;
}

void FollowPath::go_to(int waypoint_index) {
  if (!graph()) throw MissingReference("FollowPath has no waypoint manager");
  // A failed search keeps the old path, which is then walked again from its start.
  g->AStar(currentNode, element(wps, waypoint_index));
  currentWP = 0;
}

void FollowPath::GoToHeli() { go_to(kHeli); }
void FollowPath::GoToRuin() { go_to(kRuin); }
void FollowPath::GoBehindHeli() { go_to(kBehindHeli); }

void FollowPath::late_update() {
  if (!graph()) return;
  const int length = g->getPathLength();
  if (length == 0 || currentWP == length) return;
  currentNode = g->getPathPoint(currentWP);
  Transform& self = transform();
  // This distance includes height, although the steering below ignores it.
  if (glm::length(currentNode->transform().position() - self.position()) < accuracy) currentWP++;
  if (currentWP < length) {
    goal = g->getPathPoint(currentWP);
    const Vec3 target = goal->transform().position();
    // Aiming at its own height keeps the object from pitching up or down.
    const Vec3 aim{target.x, self.position().y, target.z};
    const Quat look = look_rotation(aim - self.position());
    // The fraction applies to the turn still left: a 0.02 s frame at rotSpeed 2 closes 4% of it.
    self.set_rotation(slerp_clamped(self.rotation(), look, Time::delta_time() * rotSpeed));
    self.translate(Vec3(0.0f, 0.0f, speed * Time::delta_time()));
  }
}

COLONY_REGISTER_COMPONENT(FollowPath)

}  // namespace colony
