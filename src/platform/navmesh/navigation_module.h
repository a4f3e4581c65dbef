#pragma once
// The scene's walkable mesh and the crowd its agents walk in. The mesh is built from
// the scene file on the loading thread; the crowd lives on the main thread from the
// scene's activation until the next scene unloads. Each navigation step moves every
// agent that is on the mesh and writes its pose into its object.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/engine_module.h"
#include "platform/math/math.h"
#include "platform/navmesh/nav_crowd.h"
#include "platform/navmesh/nav_mesh.h"
#include "platform/navmesh/nav_mesh_cache.h"
#include "platform/scene/handle.h"

namespace colony {

class Camera;
class Engine;
class GameObject;
class NavMeshAgent;

class NavigationModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Navigation;
  explicit NavigationModule(Engine& engine);
  ~NavigationModule() override;
  NavigationModule(const NavigationModule&) = delete;
  NavigationModule& operator=(const NavigationModule&) = delete;

  std::shared_ptr<void> prepare_scene(const SceneDocument& document) override;
  void scene_loaded(const SceneDocument& document, std::shared_ptr<void> prepared) override;
  void scene_unloading() override;
  void navigation_step(float dt) override;

  // The scene's navigation settings (null: the defaults). Throws AssetError naming
  // `file` and /navigation/<key> for an unknown key or a bad value.
  static NavMeshSettings read_settings(const nlohmann::json& navigation, const std::string& file);
  // nullptr when the document has no walkable triangles; AssetError when they give no
  // mesh. Read from the cache when it holds a good one for exactly this input.
  static std::shared_ptr<NavMesh> build_mesh(const SceneDocument& document, const NavMeshCache& cache = NavMeshCache());
  // Where scene loads keep their baked meshes: "navmesh" in the engine's cache folder.
  const NavMeshCache& cache() const { return cache_; }

  // nullptr while the scene has no mesh.
  const NavMesh* mesh() const { return mesh_.get(); }
  // Where agents avoid each other in full in the last step: the main camera and the first
  // object tagged "Player", when there are.
  const std::vector<Vec3>& focus() const { return focus_; }
  // Live agents (enabled, object active), on the mesh or not, in the order they went live.
  const std::vector<NavMeshAgent*>& agents() const { return agents_; }

 private:
  friend class NavMeshAgent;
  // Called by the agent when it goes live and when it stops being live.
  void add(NavMeshAgent& agent);
  void remove(NavMeshAgent& agent);
  // Puts a live agent into the crowd at its object's position; false when off the mesh.
  bool join(NavMeshAgent& agent);
  void leave(NavMeshAgent& agent);
  NavCrowd* crowd() { return crowd_.get(); }
  void update_focus();

  const NavMeshCache cache_;  // read from the loading thread too; never changes
  std::shared_ptr<const NavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;  // declared after mesh_: it refers to the mesh
  std::vector<NavMeshAgent*> agents_;
  std::vector<Vec3> focus_;  // the camera and the player, this step
  Ref<Camera> camera_;
  Ref<GameObject> player_;
  int steps_to_search_ = 0;
};

}  // namespace colony
