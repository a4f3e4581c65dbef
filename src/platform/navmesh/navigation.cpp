/*
 * Answers scene-wide position and path queries by forwarding them to the mesh of the running
 * engine's navigation module, looked up again on each call.
 */
#include "platform/navmesh/navigation.h"

#include "platform/engine/engine.h"
#include "platform/navmesh/navigation_module.h"

namespace colony {
namespace {
// Gives nullptr without an engine, a module or a mesh. The pointer is for immediate use: the
// module drops its hold on the mesh when the scene unloads.
const NavMesh* running_mesh() {
  const Engine* engine = Engine::current_or_null();
  const NavigationModule* module = engine ? engine->module<NavigationModule>() : nullptr;
  return module ? module->mesh() : nullptr;
}
}  // namespace

std::optional<Vec3> Navigation::sample_position(Vec3 point, float max_distance, uint32_t area_mask) {
  const NavMesh* mesh = running_mesh();
  if (!mesh) return std::nullopt;
  return mesh->sample_position(point, max_distance, area_mask);
}

std::optional<std::vector<Vec3>> Navigation::find_path(Vec3 from, Vec3 to, uint32_t area_mask) {
  const NavMesh* mesh = running_mesh();
  if (!mesh) return std::nullopt;
  return mesh->find_path(from, to, area_mask);
}

}  // namespace colony
