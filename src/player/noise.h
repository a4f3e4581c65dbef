#pragma once
// A walk through the gradient-noise field: each update moves the sampling point along
// the diagonal by speed x frame time and samples there, giving about -1 to 1.

#include "platform/math/math.h"

namespace colony {

class Noise {
 public:
  // Draws the starting point: two successive values of the engine's random numbers.
  explicit Noise(float speed);

  float Update();

  Vec2 seed{0.0f};
  float speed = 0.0f;
};

}  // namespace colony
