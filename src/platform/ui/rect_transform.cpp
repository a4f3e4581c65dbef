/*
 * Computes a UI object's rectangle by first laying out its nearest ancestor that has a
 * RectTransform, and so on up to the root. No rectangle is stored: every query runs the whole
 * chain again. On a screen canvas a query also changes state, although the methods are const. It
 * turns a transform position that differs from the last one written into a new anchored_position,
 * then writes the resulting pivot point back, so the pick-up has to come before the write.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/reflect.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace colony {
namespace {

// Positions read back through the transform chain differ from what was written by
// float noise only; a real move is far larger.
constexpr float kMoveTolerance = 1e-3f;

// Halves go up for negative values too: -2.5 becomes -2, where std::round would give -3.
float snap(float v) { return std::floor(v + 0.5f); }

}  // namespace

void RectTransform::reflect(TypeBuilder<RectTransform>& t) {
  t.field("anchor_min", &RectTransform::anchor_min_);
  t.field("anchor_max", &RectTransform::anchor_max_);
  t.field("pivot", &RectTransform::pivot_);
  t.field("anchored_position", &RectTransform::anchored_position_);
  t.field("size", &RectTransform::size_);
}

bool RectTransform::on_screen_canvas() const {
  const Canvas* canvas = Canvas::of(game_object());
  return !canvas || canvas->render_mode() == CanvasMode::Screen;
}

float RectTransform::scale() const { return on_screen_canvas() ? UiSystem::screen_scale() : 1.0f; }

void RectTransform::awake() {
  // Lay out once now, so that a position written later is seen as a move.
  if (on_screen_canvas()) exact_rect();
}

Vec2 RectTransform::anchored_position() const {
  if (on_screen_canvas()) exact_rect();
  return anchored_position_;
}

void RectTransform::set_anchored_position(Vec2 v) {
  anchored_position_ = v;
  if (on_screen_canvas() && written_) {
    // The new value wins over whatever the transform holds now.
    written_local_ = Vec2(transform().local_position());
    // Lays out at once, so the transform already holds the new pivot point when this returns.
    exact_rect();
  }
}

ScreenRect RectTransform::parent_rect(bool screen) const {
  // Ancestors without a RectTransform are skipped, so plain grouping objects do not affect the
  // layout.
  for (const GameObject* o = game_object().parent(); o; o = o->parent())
    if (const RectTransform* parent = o->get_component<RectTransform>()) return parent->exact_rect();
  if (!screen) return {};
  const Vec2 size = UiSystem::screen_size();
  return {0.0f, 0.0f, size.x, size.y};
}

void RectTransform::pick_up_moved_transform(Vec2 anchor_point, float scale) const {
  if (!written_) return;
  const Vec2 local(transform().local_position());
  if (glm::length(local - written_local_) <= kMoveTolerance) return;
  // With the anchor point at (640, 360) and scale 2, a transform moved to (740, 360) gives an
  // anchored_position of (50, 0).
  anchored_position_ = (Vec2(transform().position()) - anchor_point) / scale;
}

void RectTransform::write_transform(Vec2 pivot_point) const {
  Transform& t = transform();
  const Vec3 now = t.position();
  if (glm::length(Vec2(now) - pivot_point) > kMoveTolerance * 0.5f) t.set_position(Vec3(pivot_point, now.z));
  // Read back rather than computed, because the write may have been skipped and the transform
  // chain adds noise of its own.
  written_local_ = Vec2(t.local_position());
  written_ = true;
}

ScreenRect RectTransform::exact_rect() const {
  const Canvas* canvas = Canvas::of(game_object());
  const bool screen = !canvas || canvas->render_mode() == CanvasMode::Screen;
  if (canvas && &canvas->game_object() == &game_object()) {
    ScreenRect root;
    if (screen) {
      const Vec2 size = UiSystem::screen_size();
      root = {0.0f, 0.0f, size.x, size.y};
      write_transform(root.min() + pivot_ * root.size());
    } else {
      root = {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y};
    }
    return root;
  }
  const ScreenRect parent = parent_rect(screen);
  const float scale = screen ? UiSystem::screen_scale() : 1.0f;
  const Vec2 anchor_point = parent.min() + parent.size() * glm::mix(anchor_min_, anchor_max_, pivot_);
  if (screen) pick_up_moved_transform(anchor_point, scale);
  const Vec2 pivot_point = anchor_point + anchored_position_ * scale;
  // A negative size field insets a stretched rect: at scale 1, a parent 200 wide with anchors 0
  // and 1 and size -20 gives 180. Size -300 would give -100 and is held at 0.
  const Vec2 size = glm::max(parent.size() * (anchor_max_ - anchor_min_) + size_ * scale, Vec2(0.0f));
  const Vec2 min = pivot_point - pivot_ * size;
  if (screen) write_transform(pivot_point);
  return {min.x, min.y, size.x, size.y};
}

ScreenRect RectTransform::rect() const {
  const ScreenRect r = exact_rect();
  return {snap(r.x), snap(r.y), snap(r.width), snap(r.height)};
}

COLONY_REGISTER_COMPONENT(RectTransform)

}  // namespace colony
