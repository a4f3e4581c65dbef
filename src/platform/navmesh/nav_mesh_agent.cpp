/*
 * Links a scene object to its agent in the navigation module's crowd. Enabling hands the component
 * to the module, and while on_mesh() holds, destinations, speed, stops and queries go to the crowd
 * under id_. Off the mesh, the setters keep their values in fields and the queries fall back to
 * neutral ones. module_ and id_ are only read here, so each use of the crowd is guarded by
 * on_mesh() first.
 */
#include "platform/navmesh/nav_mesh_agent.h"

#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/navmesh/navigation_module.h"
#include "platform/scene/reflect.h"

namespace colony {

// Leaves module_, id_, sent_, the destination and warned_ at their defaults: a copied id_ would
// have two components steering one crowd agent. The list is written by hand, so a new setting that
// is not added here falls back to its default in copies.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& other)
    : Component(other),
      speed(other.speed),
      angular_speed(other.angular_speed),
      acceleration(other.acceleration),
      stopping_distance(other.stopping_distance),
      radius(other.radius),
      height(other.height),
      area_mask(other.area_mask),
      base_offset(other.base_offset),
      stopped_(other.stopped_) {}

NavMeshAgent::~NavMeshAgent() {
  if (module_) module_->remove(*this);
}

void NavMeshAgent::reflect(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed);
  t.field("angular_speed", &NavMeshAgent::angular_speed);
  t.field("acceleration", &NavMeshAgent::acceleration);
  t.field("stopping_distance", &NavMeshAgent::stopping_distance);
  t.field("radius", &NavMeshAgent::radius);
  t.field("height", &NavMeshAgent::height);
  t.field("area_mask", &NavMeshAgent::area_mask);
  t.field("base_offset", &NavMeshAgent::base_offset);
  t.operation("set_speed", &NavMeshAgent::set_speed);
  t.operation("set_stopped", &NavMeshAgent::set_stopped);
}

NavAgentParams NavMeshAgent::params() const {
  NavAgentParams p;
  p.radius = radius;
  p.height = height;
  p.speed = speed;
  p.acceleration = acceleration;
  p.stopping_distance = stopping_distance;
  // The default -1 converts to all 32 bits set, which equals kNavAllAreas.
  p.area_mask = static_cast<uint32_t>(area_mask);
  return p;
}

// One flag serves all problems, so the first one logged also silences different ones until
// on_enable clears it.
void NavMeshAgent::warn_once(const char* problem) {
  if (warned_) return;
  warned_ = true;
  log::warning("NavMeshAgent on " + game_object().path() + ": " + problem);
}

void NavMeshAgent::on_enable() {
  warned_ = false;
  Engine* engine = Engine::current_or_null();
  if (NavigationModule* module = engine ? engine->module<NavigationModule>() : nullptr)
    module->add(*this);
  else
    warn_once(engine ? "not placed: the program has no navigation module" : "not placed: no engine is running");
}

void NavMeshAgent::on_disable() {
  if (module_) module_->remove(*this);
}

bool NavMeshAgent::set_destination(Vec3 target) {
  if (!on_mesh()) {
    warn_once(module_ ? "destination ignored: the agent is not on the navigation mesh"
                      : "destination ignored: the agent is disabled or its object inactive");
    return false;
  }
  // destination_ changes only once the crowd accepts, so a refused target leaves the former one
  // standing. It keeps the point asked for, not the mesh point found for it.
  if (!module_->crowd()->set_destination(id_, target)) return false;
  destination_ = target;
  has_destination_ = true;
  return true;
}

Vec3 NavMeshAgent::destination() const { return has_destination_ ? destination_ : transform().position(); }

void NavMeshAgent::set_speed(float value) {
  speed = value;
  if (!on_mesh()) return;
  // sent_ is refreshed along with the crowd, so this change is not later taken for an unsent field
  // edit.
  sent_ = params();
  module_->crowd()->set_params(id_, sent_);
}

void NavMeshAgent::set_stopped(bool stopped) {
  stopped_ = stopped;
  if (on_mesh()) module_->crowd()->set_stopped(id_, stopped);
}

bool NavMeshAgent::has_path() const { return on_mesh() && module_->crowd()->has_path(id_); }

float NavMeshAgent::remaining_distance() const { return on_mesh() ? module_->crowd()->remaining_distance(id_) : 0.0f; }

bool NavMeshAgent::path_pending() const { return on_mesh() && module_->crowd()->path_pending(id_); }

std::vector<Vec3> NavMeshAgent::corners() const {
  return on_mesh() ? module_->crowd()->corners(id_) : std::vector<Vec3>{};
}

Vec3 NavMeshAgent::next_corner() const {
  return on_mesh() ? module_->crowd()->next_corner(id_) : transform().position();
}

bool NavMeshAgent::arrived() const { return on_mesh() && module_->crowd()->arrived(id_); }

bool NavMeshAgent::target_reachable() const { return on_mesh() && module_->crowd()->target_reachable(id_); }

Vec3 NavMeshAgent::velocity() const { return on_mesh() ? module_->crowd()->velocity(id_) : Vec3(0.0f); }

void NavMeshAgent::warp(Vec3 position) {
  if (!on_mesh()) {
    transform().set_position(position);
    return;
  }
  // The crowd works with points on the mesh, the object stands base_offset above them. With an
  // offset of 1, a warp to height 5 asks for 4; if the crowd settles at 3.8, the object goes to
  // 4.8.
  const Vec3 offset{0.0f, base_offset, 0.0f};
  module_->crowd()->warp(id_, position - offset);
  transform().set_position(module_->crowd()->position(id_) + offset);
  written_position_ = transform().position();
}

COLONY_REGISTER_COMPONENT(NavMeshAgent)

}  // namespace colony
