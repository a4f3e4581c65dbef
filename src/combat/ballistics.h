#pragma once
// The launch angle that makes a shell leaving `from` at `speed` pass through `to` under
// gravity 9.81 with no drag: tan(angle) = (v^2 -+ sqrt(v^4 - g (g x^2 + 2 y v^2))) / (g x),
// x the horizontal distance and y the height of `to` above `from`. The lower solution
// when `low`; none when the target is out of reach.

#include <optional>

#include "platform/math/math.h"

namespace colony {

inline constexpr float kShellGravity = 9.81f;

std::optional<float> launch_angle(Vec3 from, Vec3 to, float speed, bool low);

}  // namespace colony
