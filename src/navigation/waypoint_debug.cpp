/*
 * Keeps a label's text equal to its direct parent's name on each update, and has awake and
 * on_destroy renumber the scene's tagged waypoints from 1, leaving no gap for the object passed as
 * overlook.
 */
#include "navigation/waypoint_debug.h"

#include <cstdio>
#include <string_view>

#include "core/tags.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/visual/text_mesh.h"

namespace colony {

namespace {
constexpr std::string_view kFreshWaypointName = "WayPoint";
}  // namespace

void WaypointDebug::reflect(TypeBuilder<WaypointDebug>& /*t*/) {}

void WaypointDebug::awake() {
  const GameObject* parent = game_object().parent();
  if (parent && parent->name() == kFreshWaypointName) RenameWPs(nullptr);
}

void WaypointDebug::update() {
  const GameObject* parent = game_object().parent();
  if (!parent) throw MissingReference("the label has no waypoint above it");
  game_object().require_component<TextMesh>().text = parent->name();
}

void WaypointDebug::on_destroy() { RenameWPs(&game_object()); }

void WaypointDebug::RenameWPs(const GameObject* overlook) {
  int number = 1;
  for (GameObject* wp : scene().find_all_with_tag(tags::kWp)) {
    if (wp == overlook) continue;
    // Sixteen bytes hold even the largest int. Three digits are a minimum width: 7 gives WP007 and
    // 1000 gives WP1000.
    char name[16];
    std::snprintf(name, sizeof name, "WP%03d", number++);
    wp->set_name(name);
  }
}

COLONY_REGISTER_COMPONENT(WaypointDebug)

}  // namespace colony
