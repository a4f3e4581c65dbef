#pragma once
// The scene's UI: its live canvases, hit tests and pointer routing. Both programs
// send presses here (the desktop's mouse and touches, the headless program's
// scripted touches and button presses), by way of the input module.
//
// Drawing order, which is also the order presses see from the top down: canvases by
// sort_order (then the order they became active), and inside a canvas depth first,
// a parent before its children, children in order. Only pointer targets (buttons,
// sliders, the joystick, key buttons) that are active and interactable catch a
// press; images and texts let it through.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene.h"
#include "platform/ui/screen_rect.h"

namespace colony {

class Canvas;
class RectTransform;

class UiSystem final : public SceneSystem {
 public:
  explicit UiSystem(Scene& scene) : scene_(scene) {}

  // The engine's screen size in pixels (1280x720 with no engine).
  static Vec2 screen_size();
  // Screen canvases are designed in pixels of a 1280x720 screen and drawn scaled by
  // the largest factor that still fits that reference on the screen, so the UI grows
  // with the window and nothing laid out for 1280x720 leaves a narrower one.
  static constexpr Vec2 kReferenceScreen{1280.0f, 720.0f};
  static float scale_for(Vec2 screen_pixels);
  // The scale of screen canvases at the engine's screen size.
  static float screen_scale();

  void add_canvas(Canvas& canvas);
  void remove_canvas(Canvas& canvas);
  // Live canvases, bottom first.
  std::vector<Canvas*> canvases() const;

  // The topmost active object on a screen canvas whose rect holds the point and
  // that has an interactable pointer target, or nullptr.
  GameObject* hit_test(Vec2 screen_px) const;

  // A pointer (mouse, a finger, a script) goes down, moves, comes up. pointer_down
  // returns true when a control took the pointer; the other calls go to that control
  // until the release. A button clicks at a release over itself.
  bool pointer_down(int pointer, Vec2 screen_px);
  void pointer_move(int pointer, Vec2 screen_px);
  void pointer_up(int pointer, Vec2 screen_px);
  bool pointer_captured(int pointer) const { return captures_.count(pointer) > 0; }
  // Ends one pointer's press without a click (the input was let go).
  void pointer_cancel(int pointer);
  // Ends every press without clicks (losing focus); hold-to-act buttons hear their release.
  void cancel_all();
  // Ends every press without calling game code (the scene is going).
  void drop_all();

  // Where a scripted finger presses the control at `path`: the centre of its rect,
  // provided a press there reaches it (it exists, is shown, is interactable and
  // nothing covers it). Otherwise nothing, and `problem` says why.
  std::optional<Vec2> control_centre(std::string_view path, std::string* problem = nullptr) const;
  // Presses and releases at control_centre(path) through the same path as a player:
  // true when that clicked the button at `path`.
  bool press_button(std::string_view path, std::string* problem = nullptr);

  // Every active object with a RectTransform on the screen canvases, in drawing
  // order, with its snapped rect.
  void visit_screen(const std::function<void(GameObject&, const ScreenRect&)>& visit) const;

  void on_scene_unload() override;

 private:
  struct Capture {
    Ref<GameObject> object;
    Vec2 last{0.0f};
  };
  struct CanvasEntry {
    Ref<Canvas> canvas;
    uint64_t sequence = 0;
  };

  std::vector<Canvas*> sorted_canvases() const;

  Scene& scene_;
  std::vector<CanvasEntry> canvases_;
  uint64_t next_sequence_ = 0;
  std::unordered_map<int, Capture> captures_;
  int script_pointer_ = 1 << 20;
};

}  // namespace colony
