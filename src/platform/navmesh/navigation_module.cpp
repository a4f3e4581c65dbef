/*
 * Turns a scene document into a walkable mesh and moves the registered agents over it through a
 * crowd. Preparing a scene checks its settings and loads or builds the mesh without changing the
 * module; scene_loaded then takes that mesh, makes a crowd on it and joins the agents. Each step
 * sends changed parameters and moved positions into the crowd, updates it, and writes positions
 * and headings back. An agent's id_ links the two sides: kNoNavAgent means the module knows the
 * agent but the crowd does not.
 */
#include "platform/navmesh/navigation_module.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/assets/asset_error.h"
#include "platform/assets/scene_file.h"
#include "platform/camera/camera.h"
#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/scene/game_object.h"

namespace colony {
namespace {

// Farther than this from where the agent last put it, the object was moved by code.
constexpr float kMovedByCode = 1e-3f;
// Agents near what the player sees steer round each other in full (NavCrowd::set_focus).
constexpr std::string_view kPlayerTag = "Player";
constexpr int kFocusSearchEvery = 30;  // steps
// Slower than this (units per second) the agent keeps its heading.
constexpr float kTurnMinSpeed = 1e-3f;

enum class Range { Positive, NonNegative, Slope };

struct SettingField {
  const char* name;
  float NavMeshSettings::*member;
  Range range;
};

// Parsing, range checks and the list of keys in error messages all read this table, so another
// float member of NavMeshSettings becomes a scene setting by adding a row.
constexpr SettingField kSettingFields[] = {
    {"agent_radius", &NavMeshSettings::agent_radius, Range::Positive},
    {"agent_height", &NavMeshSettings::agent_height, Range::Positive},
    {"agent_max_climb", &NavMeshSettings::agent_max_climb, Range::NonNegative},
    {"agent_max_slope", &NavMeshSettings::agent_max_slope, Range::Slope},
    {"cell_size", &NavMeshSettings::cell_size, Range::Positive},
    {"cell_height", &NavMeshSettings::cell_height, Range::Positive},
};

const char* range_text(Range range) {
  switch (range) {
    case Range::Positive:
      return "a number greater than 0";
    case Range::NonNegative:
      return "a number of at least 0";
    case Range::Slope:
      return "degrees from 0 up to (not including) 90";
  }
  return "";
}

// NaN fails each of these comparisons, so it is refused whatever the range.
bool in_range(float value, Range range) {
  switch (range) {
    case Range::Positive:
      return value > 0.0f;
    case Range::NonNegative:
      return value >= 0.0f;
    case Range::Slope:
      return value >= 0.0f && value < 90.0f;
  }
  return false;
}

std::string known_keys() {
  std::string text;
  for (const SettingField& f : kSettingFields) text += (text.empty() ? "" : ", ") + std::string(f.name);
  return text;
}

// Turns the object about world up toward its horizontal velocity, at most max_degrees.
void turn_toward(Transform& transform, Vec3 velocity, float max_degrees) {
  const Vec3 heading{velocity.x, 0.0f, velocity.z};
  if (glm::length(heading) < kTurnMinSpeed) return;
  const Vec3 forward = transform.forward();
  const float wanted = signed_angle(Vec3(forward.x, 0.0f, forward.z), heading, kWorldUp);
  const float limit = std::max(0.0f, max_degrees);
  // The limit is at least 0 because std::clamp needs its lower bound not to exceed its upper one.
  // With a limit of 6, a wanted turn of 90 degrees becomes 6, while one of -3 is made in full.
  const float turn = std::clamp(wanted, -limit, limit);
  if (turn == 0.0f) return;
  // Multiplying on the left turns about the world's up axis, not the object's own, so an object
  // that is pitched or rolled keeps its tilt.
  transform.set_rotation(angle_axis(turn, kWorldUp) * transform.rotation());
}

}  // namespace

// An empty cache folder has to stay empty: appending to it would give the relative path "navmesh"
// and write into the working directory.
NavigationModule::NavigationModule(Engine& engine)
    : cache_(engine.options().cache_dir.empty() ? std::filesystem::path() : engine.options().cache_dir / "navmesh") {}

NavigationModule::~NavigationModule() {
  // Agents still registered lose their back pointer and id, so neither refers to a module or crowd
  // that is gone.
  for (NavMeshAgent* agent : agents_) {
    agent->module_ = nullptr;
    agent->id_ = kNoNavAgent;
  }
  crowd_.reset();
}

NavMeshSettings NavigationModule::read_settings(const nlohmann::json& navigation, const std::string& file) {
  NavMeshSettings settings;
  if (navigation.is_null()) return settings;
  if (!navigation.is_object()) throw AssetError(file, "/navigation", "expected an object of navigation settings");
  for (auto it = navigation.begin(); it != navigation.end(); ++it) {
    const std::string place = "/navigation/" + it.key();
    const auto field = std::find_if(std::begin(kSettingFields), std::end(kSettingFields),
                                    [&](const SettingField& f) { return it.key() == f.name; });
    if (field == std::end(kSettingFields))
      throw AssetError(file, place, "unknown navigation setting \"" + it.key() + "\" (expected " + known_keys() + ")");
    if (!it->is_number())
      throw AssetError(file, place, std::string("expected ") + range_text(field->range) + ", found " + it->dump());
    // The range is checked after narrowing to float, the value that is really stored: 1e-60
    // becomes 0 and is refused where a positive number is required.
    const float value = it->get<float>();
    if (!in_range(value, field->range))
      throw AssetError(file, place, std::string("expected ") + range_text(field->range) + ", found " + it->dump());
    settings.*(field->member) = value;
  }
  return settings;
}

std::shared_ptr<NavMesh> NavigationModule::build_mesh(const SceneDocument& document, const NavMeshCache& cache) {
  // Settings are read before the test for empty geometry, so a bad navigation block is reported
  // even in a scene with nothing to walk on.
  const NavMeshSettings settings = read_settings(document.navigation, document.file);
  if (document.nav_source.indices.empty()) return nullptr;
  NavGeometry geometry;
  geometry.vertices = document.nav_source.vertices;
  geometry.indices = document.nav_source.indices;
  // The scene is named by its file stem: levels/forest.json gives "forest".
  NavBakeResult baked = cache.load_or_build(std::filesystem::path(document.file).stem().string(), geometry, settings);
  if (!baked.mesh) {
    throw AssetError(document.file, "",
                     "the objects marked navigation_static give no walkable mesh (" + baked.error + ")");
  }
  return std::shared_ptr<NavMesh>(std::move(baked.mesh));
}

std::shared_ptr<void> NavigationModule::prepare_scene(const SceneDocument& document) {
  return build_mesh(document, cache_);
}

void NavigationModule::scene_loaded(const SceneDocument&, std::shared_ptr<void> prepared) {
  // The old crowd goes before the mesh it refers to is replaced. Agents must have left it by then,
  // in scene_unloading, since join skips an agent that still holds an id.
  crowd_.reset();
  // This cast is valid only because prepare_scene made the pointer from a shared_ptr<NavMesh>; the
  // two types must change together.
  mesh_ = std::static_pointer_cast<const NavMesh>(prepared);
  if (mesh_) crowd_ = std::make_unique<NavCrowd>(*mesh_);
  // Agents on objects that survived the change join the new scene's mesh.
  for (NavMeshAgent* agent : agents_) join(*agent);
}

void NavigationModule::scene_unloading() {
  // Ids are given back while the crowd still exists. The agents stay in agents_, which is how they
  // join the next scene's mesh.
  for (NavMeshAgent* agent : agents_) leave(*agent);
  crowd_.reset();
  mesh_.reset();
}

void NavigationModule::add(NavMeshAgent& agent) {
  agent.module_ = this;
  agents_.push_back(&agent);
  // The agent is listed before it joins, and the result is ignored: one that finds no mesh now is
  // tried again when the next scene loads.
  join(agent);
}

void NavigationModule::remove(NavMeshAgent& agent) {
  leave(agent);
  std::erase(agents_, &agent);
  agent.module_ = nullptr;
}

bool NavigationModule::join(NavMeshAgent& agent) {
  if (agent.id_ != kNoNavAgent) return true;
  Transform& transform = agent.transform();
  // The crowd works with points on the mesh, and the object sits base_offset above them. With an
  // offset of 1, an object at height 3 asks for height 2; if the crowd places it at 2.2, the
  // object moves to 3.2.
  const Vec3 offset{0.0f, agent.base_offset, 0.0f};
  if (crowd_) {
    agent.sent_ = agent.params();
    agent.id_ = crowd_->add_agent(transform.position() - offset, agent.sent_);
  }
  if (agent.id_ == kNoNavAgent) {
    agent.warn_once(mesh_ ? "not placed: no point of the navigation mesh is near its position"
                          : "not placed: the scene has no navigation mesh");
    return false;
  }
  // A stop survives a scene change, because leave does not clear stopped_; the new crowd entry has
  // to be told again.
  if (agent.stopped_) crowd_->set_stopped(agent.id_, true);
  transform.set_position(crowd_->position(agent.id_) + offset);
  // Recorded so that the next step does not take this placement for a move made by code.
  agent.written_position_ = transform.position();
  return true;
}

void NavigationModule::leave(NavMeshAgent& agent) {
  if (agent.id_ == kNoNavAgent) return;
  if (crowd_) crowd_->remove_agent(agent.id_);
  agent.id_ = kNoNavAgent;
  agent.has_destination_ = false;
}

void NavigationModule::update_focus() {
  // Searching the scene every step would cost more than it saves; a camera or player
  // that changed is found again within a few steps, one that went away at once.
  const Camera* camera = camera_.get();
  const GameObject* player = player_.get();
  // A camera or player that was never found does not count as gone, otherwise a scene without a
  // player would be searched on every step.
  const bool gone = (camera && !camera->is_active_and_enabled()) || (player && !player->active_in_hierarchy());
  // The counter starts at 0, so the first step searches. After that it is set to 30 and reaches 0
  // on the 30th step.
  if (gone || --steps_to_search_ <= 0) {
    steps_to_search_ = kFocusSearchEvery;
    camera_ = Camera::main();
    player_ = Scene::current() ? Scene::current()->find_with_tag(kPlayerTag) : nullptr;
    camera = camera_.get();
    player = player_.get();
  }
  focus_.clear();
  if (camera) focus_.push_back(camera->transform().position());
  if (player) focus_.push_back(player->transform().position());
}

void NavigationModule::navigation_step(float dt) {
  if (!crowd_) return;
  for (NavMeshAgent* agent : agents_) {
    if (agent->id_ == kNoNavAgent) continue;
    // Fields may have been written directly since the last step.
    const NavAgentParams params = agent->params();
    // sent_ holds what the crowd was last given, so an unchanged agent costs only this comparison.
    // A new field in NavAgentParams has to be compared here too, or later changes to it never
    // reach the crowd.
    if (params.radius != agent->sent_.radius || params.height != agent->sent_.height ||
        params.speed != agent->sent_.speed || params.acceleration != agent->sent_.acceleration ||
        params.stopping_distance != agent->sent_.stopping_distance || params.area_mask != agent->sent_.area_mask) {
      crowd_->set_params(agent->id_, params);
      agent->sent_ = params;
    }
    const Vec3 at = agent->transform().position();
    // Smaller differences are not a warp and are overwritten below. A changed base_offset needs no
    // warp either: the write-back adds the new offset to the same crowd position.
    if (glm::distance(at, agent->written_position_) > kMovedByCode)
      crowd_->warp(agent->id_, at - Vec3(0.0f, agent->base_offset, 0.0f));
  }
  update_focus();
  crowd_->set_focus(focus_);
  crowd_->update(dt);
  // A second loop is needed because the crowd moves its agents together in update; positions read
  // before that call would be a step old.
  for (NavMeshAgent* agent : agents_) {
    if (agent->id_ == kNoNavAgent) continue;
    Transform& transform = agent->transform();
    const Vec3 target = crowd_->position(agent->id_) + Vec3(0.0f, agent->base_offset, 0.0f);
    if (transform.position() != target) transform.set_position(target);
    agent->written_position_ = transform.position();
    // angular_speed is in degrees per second, so 120 at a step of 0.05 s allows 6 degrees.
    turn_toward(transform, crowd_->velocity(agent->id_), agent->angular_speed * dt);
  }
}

namespace {
// Initialising this variable registers the factory before main needs it; its value is not read.
[[maybe_unused]] const bool registered = register_engine_module(
    NavigationModule::kSlot, [](Engine& engine) { return std::make_unique<NavigationModule>(engine); });
}

}  // namespace colony
