#include "platform/math/noise.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace colony {

namespace {

constexpr int kLatticeSize = 256;

// A fixed shuffle of 0..255 (splitmix64 driving Fisher-Yates), repeated twice so
// that lattice lookups never need a wrap.
constexpr std::array<uint8_t, 2 * kLatticeSize> make_permutation() {
  std::array<uint8_t, kLatticeSize> shuffled{};
  for (int i = 0; i < kLatticeSize; ++i) shuffled[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  uint64_t state = 0x436f6c6f6e79ull;
  for (int i = kLatticeSize - 1; i > 0; --i) {
    state += 0x9e3779b97f4a7c15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    const auto j = static_cast<size_t>(z % static_cast<uint64_t>(i + 1));
    const uint8_t swap = shuffled[static_cast<size_t>(i)];
    shuffled[static_cast<size_t>(i)] = shuffled[j];
    shuffled[j] = swap;
  }
  std::array<uint8_t, 2 * kLatticeSize> doubled{};
  for (size_t i = 0; i < doubled.size(); ++i) doubled[i] = shuffled[i % kLatticeSize];
  return doubled;
}

constexpr std::array<uint8_t, 2 * kLatticeSize> kPermutation = make_permutation();

// Quintic ease: zero first and second derivative at the lattice, so the noise has no creases.
double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

double lerp(double a, double b, double t) { return a + t * (b - a); }

// One of eight directions (the four axes and four diagonals) dotted with the offset.
double gradient(uint8_t hash, double dx, double dy) {
  switch (hash & 7) {
    case 0:
      return dx + dy;
    case 1:
      return -dx + dy;
    case 2:
      return dx - dy;
    case 3:
      return -dx - dy;
    case 4:
      return dx;
    case 5:
      return -dx;
    case 6:
      return dy;
    default:
      return -dy;
  }
}

// The lattice cell index modulo 256, exact for any finite coordinate.
size_t cell(double floored) { return static_cast<size_t>(floored - kLatticeSize * std::floor(floored / kLatticeSize)); }

}  // namespace

float perlin_noise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const double fx = std::floor(static_cast<double>(x));
  const double fy = std::floor(static_cast<double>(y));
  const size_t xi = cell(fx);
  const size_t yi = cell(fy);
  const double dx = static_cast<double>(x) - fx;
  const double dy = static_cast<double>(y) - fy;

  const uint8_t h00 = kPermutation[kPermutation[xi] + yi];
  const uint8_t h10 = kPermutation[kPermutation[xi + 1] + yi];
  const uint8_t h01 = kPermutation[kPermutation[xi] + yi + 1];
  const uint8_t h11 = kPermutation[kPermutation[xi + 1] + yi + 1];

  const double u = fade(dx);
  const double v = fade(dy);
  const double bottom = lerp(gradient(h00, dx, dy), gradient(h10, dx - 1.0, dy), u);
  const double top = lerp(gradient(h01, dx, dy - 1.0), gradient(h11, dx - 1.0, dy - 1.0), u);
  // With these gradients the sum lies in [-1, 1].
  return static_cast<float>(0.5 + 0.5 * lerp(bottom, top, v));
}

}  // namespace colony
