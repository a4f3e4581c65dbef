#include "player/general_settings.h"

#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/scene/reflect.h"

namespace colony {

void GeneralSettings::reflect(TypeBuilder<GeneralSettings>&) {}

void GeneralSettings::awake() { Input::set_cursor_locked(true); }

void GeneralSettings::update() {
  if (!Input::key_pressed(Key::Escape)) return;
  Engine& engine = Engine::current();
  // A scene built by code has no build index to load again.
  if (engine.active_scene_index() < 0) {
    log::warning("GeneralSettings: Escape pressed, but the active scene was not loaded from a scene file");
    return;
  }
  engine.load_scene(engine.active_scene_index());
}

COLONY_REGISTER_COMPONENT(GeneralSettings)

}  // namespace colony
