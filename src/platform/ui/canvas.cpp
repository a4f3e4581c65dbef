/*
 * Loads a canvas from scene data and keeps it listed with the UI system while it is enabled.
 */
#include "platform/ui/canvas.h"

#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui_system.h"

namespace colony {

template <>
struct FieldCodec<CanvasMode> {
  static constexpr const char* expected = "\"screen\" or \"world\"";
  // A value other than the two strings goes to c.fail() and is not stored in v.
  static void read(CanvasMode& v, const Json& j, LoadContext& c) {
    if (j == "screen")
      v = CanvasMode::Screen;
    else if (j == "world")
      v = CanvasMode::World;
    else
      c.fail(expected);
  }
};

void Canvas::reflect(TypeBuilder<Canvas>& t) {
  t.field("render_mode", &Canvas::render_mode_);
  t.field("sort_order", &Canvas::sort_order_);
}

Canvas* Canvas::of(const GameObject& object) {
  // Starts at the object itself, so its own canvas wins over an ancestor's.
  for (const GameObject* o = &object; o; o = o->parent())
    if (Canvas* canvas = o->get_component<Canvas>()) return canvas;
  return nullptr;
}

void Canvas::on_enable() { scene().system<UiSystem>().add_canvas(*this); }

void Canvas::on_disable() {
  // Looks the system up without relying on it, since there may be none to leave.
  if (UiSystem* ui = scene().find_system<UiSystem>()) ui->remove_canvas(*this);
}

COLONY_REGISTER_COMPONENT(Canvas)

}  // namespace colony
