#pragma once
// One finger on the screen (or the mouse while its button is down), as this frame saw it.

#include "platform/math/math.h"

namespace colony {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int id = 0;
  Vec2 position{0.0f};  // pixels from the bottom left
  Vec2 delta{0.0f};     // movement this frame
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace colony
