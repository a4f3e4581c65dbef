#pragma once

#include <cstdint>
#include <random>

#include <glm/vec3.hpp>

namespace colony {

// Seeded random numbers that come out the same on every platform for a seed:
// the generator is fully specified by the standard and the conversions to
// float and to a range are our own, not the library's distributions.
class Random {
 public:
  explicit Random(uint64_t seed = 0);
  void reseed(uint64_t seed);

  // Uniform in [0, 1).
  float value();
  // Uniform between the two bounds (either order).
  float range(float min, float max);
  // Uniform in [min, max_exclusive); min when the range is empty.
  int range(int min, int max_exclusive);
  // Uniform in the ball of radius 1.
  glm::vec3 inside_unit_sphere();

 private:
  std::mt19937_64 engine_;
};

}  // namespace colony
