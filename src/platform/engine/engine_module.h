#pragma once
// An engine area that takes part in the frame (input, physics, navigation, UI,
// animation, audio, services). Areas register a factory from their own file under
// their name in EngineModuleSlot; the engine creates one of each and calls them in
// that list's order. Code reaches a module through Engine::module<M>().

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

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

// Every engine module, in the order each phase of the frame calls them. Service events
// come first (a handler may change what the frame reads), then sound, then input, which
// presses the UI; locomotion bodies move before the physics world steps; navigation and
// animation follow the physics.
enum class EngineModuleSlot : uint8_t {
  Ads,
  RemoteConfig,
  Consent,
  Audio,
  Input,
  Ui,
  Locomotion,
  Physics,
  Navigation,
  Animation,
  Count
};
inline constexpr size_t kEngineModuleSlots = static_cast<size_t>(EngineModuleSlot::Count);
std::string_view to_string(EngineModuleSlot slot);

using EngineModuleFactory = std::function<std::unique_ptr<EngineModule>(Engine&)>;
// One factory per slot: a second one for a taken slot is refused, and the next engine
// to start throws std::logic_error naming the slot.
bool register_engine_module(EngineModuleSlot slot, EngineModuleFactory create);
// The factories registered so far, by slot (empty where none).
const std::array<EngineModuleFactory, kEngineModuleSlots>& engine_module_factories();

}  // namespace colony
