#pragma once
// The scene's light, sky and fog, for the desktop program (the first active one counts).

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class Environment final : public Component {
 public:
  Vec3 light_direction{-0.4f, -1.0f, 0.3f};
  Vec3 light_color{1.0f, 0.97f, 0.9f};
  float light_intensity = 1.0f;
  Vec3 ambient{0.35f, 0.37f, 0.4f};
  Vec3 sky_top{0.35f, 0.55f, 0.85f};
  Vec3 sky_horizon{0.8f, 0.86f, 0.92f};
  Vec3 fog_color{0.7f, 0.78f, 0.85f};
  float fog_start = 60.0f;
  float fog_end = 260.0f;

  static void reflect(TypeBuilder<Environment>& t);
};

}  // namespace colony
