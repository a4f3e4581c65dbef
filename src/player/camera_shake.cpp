/*
 * Moves a transform around its starting position by the sum of slow and fast noise. awake must run
 * before update, which dereferences the transform and generators set there.
 */
#include "player/camera_shake.h"

#include "platform/scene/reflect.h"

namespace colony {

void CameraShake::reflect(TypeBuilder<CameraShake>& t) {
  t.field("bigRadius", &CameraShake::bigRadius);
  t.field("bigSpeed", &CameraShake::bigSpeed);
  t.field("smallRadius", &CameraShake::smallRadius);
  t.field("smallSpeed", &CameraShake::smallSpeed);
}

void CameraShake::awake() {
  myTransform = &transform();
  initPos = myTransform->position();
  noiseBigX.emplace(bigSpeed);
  noiseBigY.emplace(bigSpeed);
  noiseSmallX.emplace(smallSpeed);
  noiseSmallY.emplace(smallSpeed);
}

void CameraShake::update() {
  // Sampled in this order: the draws of the field depend on it.
  const float a = noiseBigX->Update();
  const float b = noiseSmallX->Update();
  const float c = noiseBigY->Update();
  const float d = noiseSmallY->Update();
  // Added to initPos, not the current position, so offsets do not build up: with the defaults, a =
  // 1 and b = -1 shift X by 3 - 0.5 = 2.5.
  myTransform->set_position(initPos + Vec3(a * bigRadius + b * smallRadius, c * bigRadius + d * smallRadius, 0.0f));
}

COLONY_REGISTER_COMPONENT(CameraShake)

}  // namespace colony
