#pragma once

namespace colony {

// Smooth 2-D gradient noise with features about one unit across, in [0, 1]
// (0.5 at every integer lattice point). The same input gives the same value
// on every run; a coordinate that is not finite gives 0.5.
float perlin_noise(float x, float y);

}  // namespace colony
