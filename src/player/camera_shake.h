#pragma once
// Makes its object tremble about where it stood when the scene started: a slow, wide
// movement and a fast, narrow one on the world's X and Y. It owns its object's position
// (any other change is overwritten each frame), so it sits on something nothing else moves.

#include <optional>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "player/noise.h"

namespace colony {

template <class T>
class TypeBuilder;

class CameraShake : public Component {
 public:
  static void reflect(TypeBuilder<CameraShake>& t);

  float bigRadius = 3.0f;
  float bigSpeed = 0.5f;
  float smallRadius = 0.5f;
  float smallSpeed = 2.0f;

  void awake() override;
  void update() override;

 private:
  Transform* myTransform = nullptr;
  Vec3 initPos{0.0f};
  // Made when it is created, in this order, each drawing its own seed.
  std::optional<Noise> noiseBigX, noiseBigY, noiseSmallX, noiseSmallY;
};

}  // namespace colony
