#pragma once
// The layout rectangle of a UI object, relative to the parent RectTransform (or to
// the whole screen for the root of a screen canvas).
//
// Layout, per axis, with P the parent's rectangle:
//   anchor point = P.min + P.size * lerp(anchor_min, anchor_max, pivot)
//   pivot point  = anchor point + anchored_position
//   size         = P.size * (anchor_max - anchor_min) + size field
//   min corner   = pivot point - pivot * size
// With equal anchors the size field is the size itself. The object carrying a
// screen Canvas is the whole screen, whatever its fields say.
//
// On a screen canvas anchored_position and size are in UI units, pixels of the
// 1280x720 reference screen, and are multiplied by the canvas scale
// (UiSystem::screen_scale()); the rectangles that come out are screen pixels.
//
// On a screen canvas the object's transform position is its pivot point in screen
// pixels (z is left alone): the layout writes it, and a position written by game
// code (the objective marker sets (x, y, 0)) moves anchored_position so that the
// pivot lands on that pixel. A world canvas is laid out in its own units, at scale
// 1, and leaves transforms alone.

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/ui/screen_rect.h"

namespace colony {

template <class T>
class TypeBuilder;

class RectTransform : public Component {
 public:
  static void reflect(TypeBuilder<RectTransform>& t);

  Vec2 anchor_min() const { return anchor_min_; }
  Vec2 anchor_max() const { return anchor_max_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 size() const { return size_; }
  void set_anchor_min(Vec2 v) { anchor_min_ = v; }
  void set_anchor_max(Vec2 v) { anchor_max_ = v; }
  void set_anchors(Vec2 v) { anchor_min_ = anchor_max_ = v; }
  void set_pivot(Vec2 v) { pivot_ = v; }
  void set_size(Vec2 v) { size_ = v; }
  // Picks up a position that game code wrote to the transform first.
  Vec2 anchored_position() const;
  void set_anchored_position(Vec2 v);

  // The laid-out rectangle snapped to whole pixels: x and y rounded (halves up),
  // width and height rounded on their own so a moving rect keeps its size.
  ScreenRect rect() const;
  // The same before snapping.
  ScreenRect exact_rect() const;
  // True when the object lies under a screen canvas (or under no canvas at all).
  bool on_screen_canvas() const;
  // Screen pixels per UI unit: the screen scale on a screen canvas, 1 on a world canvas.
  float scale() const;

  void awake() override;

 private:
  void pick_up_moved_transform(Vec2 anchor_point, float scale) const;
  void write_transform(Vec2 pivot_point) const;
  ScreenRect parent_rect(bool screen) const;

  Vec2 anchor_min_{0.5f};
  Vec2 anchor_max_{0.5f};
  Vec2 pivot_{0.5f};
  mutable Vec2 anchored_position_{0.0f};  // a transform write moves it during layout
  Vec2 size_{100.0f};
  // The last pivot point the layout wrote to the transform; a different position
  // there means game code moved the object.
  // Kept in parent-local terms, so a parent that moves does not look like a write.
  mutable Vec2 written_local_{0.0f};
  mutable bool written_ = false;
};

}  // namespace colony
