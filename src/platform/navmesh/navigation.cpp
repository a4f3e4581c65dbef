#include "platform/navmesh/navigation.h"

#include "platform/navmesh/navigation_module.h"

namespace colony {

std::optional<Vec3> Navigation::sample_position(Vec3 point, float max_distance, uint32_t area_mask) {
  const NavigationModule* module = NavigationModule::current();
  if (!module || !module->mesh()) return std::nullopt;
  return module->mesh()->sample_position(point, max_distance, area_mask);
}

std::optional<std::vector<Vec3>> Navigation::find_path(Vec3 from, Vec3 to, uint32_t area_mask) {
  const NavigationModule* module = NavigationModule::current();
  if (!module || !module->mesh()) return std::nullopt;
  return module->mesh()->find_path(from, to, area_mask);
}

}  // namespace colony
