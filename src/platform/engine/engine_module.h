#pragma once
// An engine area that takes part in the frame (input, physics, navigation, UI,
// animation, audio, services). Areas register a factory from their own file; the
// engine creates one of each and calls them in the frame's order.

#include <functional>
#include <memory>
#include <vector>

namespace colony {

class Engine;
struct SceneDocument;

class EngineModule {
 public:
  virtual ~EngineModule() = default;
  // 1. Input and queued service events.
  virtual void begin_frame(float /*real_dt*/) {}
  // 3. After the components' physics steps of one fixed step: step the world, then
  //    deliver contacts.
  virtual void physics_step(float /*dt*/) {}
  // 6. Navigation agents move (game time; not called at frame time 0).
  virtual void navigation_step(float /*dt*/) {}
  // 6. Animation advances in game time.
  virtual void animation_step(float /*dt*/) {}
  // 8. After destruction, before a requested scene load.
  virtual void end_frame() {}
  // On the loading thread during a background load (or at once for a direct load):
  // work that depends only on the parsed file, such as building the walkable mesh.
  virtual std::shared_ptr<void> prepare_scene(const SceneDocument& /*document*/) { return nullptr; }
  // On the main thread, after the scene's objects exist and before their creation steps.
  virtual void scene_loaded(const SceneDocument& /*document*/, std::shared_ptr<void> /*prepared*/) {}
  // Before the objects of the old scene go.
  virtual void scene_unloading() {}
};

struct EngineModuleFactory {
  int order;  // lower first in each phase
  std::function<std::unique_ptr<EngineModule>(Engine&)> create;
};

std::vector<EngineModuleFactory>& engine_module_factories();
bool register_engine_module(int order, std::function<std::unique_ptr<EngineModule>(Engine&)> create);

}  // namespace colony
