#pragma once
// The root of a UI tree. A screen canvas lays its RectTransforms out in screen
// pixels with the origin at the bottom left, scaled with the screen from a 1280x720
// reference (UiSystem::screen_scale());
// a world canvas (the "Canvas" child of a creature) is laid out in its own units
// and drawn in the world by the renderer. Higher sort_order draws on top and takes
// presses first.

#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

enum class CanvasMode { Screen, World };

class Canvas : public Component {
 public:
  static void reflect(TypeBuilder<Canvas>& t);

  CanvasMode render_mode() const { return render_mode_; }
  void set_render_mode(CanvasMode mode) { render_mode_ = mode; }
  int sort_order() const { return sort_order_; }
  void set_sort_order(int order) { sort_order_ = order; }

  // The nearest canvas on the object or its ancestors, or nullptr.
  static Canvas* of(const GameObject& object);

  void on_enable() override;
  void on_disable() override;

 private:
  CanvasMode render_mode_ = CanvasMode::Screen;
  int sort_order_ = 0;
};

}  // namespace colony
