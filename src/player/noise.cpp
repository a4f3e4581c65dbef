/*
 * Steps a sampling point through Perlin noise by frame time, from a random start.
 */
#include "player/noise.h"

#include "platform/engine/engine.h"
#include "platform/math/noise.h"
#include "platform/time/time.h"

namespace colony {

Noise::Noise(float speed) : speed(speed) {
  Random& random = Engine::current().random();
  seed.x = random.value();
  seed.y = random.value();
}

float Noise::Update() {
  const float step = speed * Time::delta_time();
  seed += Vec2(step, step);
  // Stretches noise of 0 to 1 onto -1 to 1: 0.75 gives 0.5.
  return 2.0f * perlin_noise(seed.x, seed.y) - 1.0f;
}

}  // namespace colony
