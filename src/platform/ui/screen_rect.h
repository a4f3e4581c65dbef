#pragma once
// An axis-aligned rectangle: screen pixels from the bottom left for a screen canvas,
// canvas units for a world canvas.

#include "platform/math/math.h"

namespace colony {

struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Half-open on the top and right, so neighbouring rects never both contain a point.
  bool contains(Vec2 point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
  bool operator==(const ScreenRect&) const = default;
};

}  // namespace colony
