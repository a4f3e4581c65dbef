#pragma once
// The damage call that every creature of the game shares.

#include "platform/scene/handle.h"

namespace colony {

class Image;

// health := health - damage, then the bar shows health / max_health. Health is not
// clamped and the sign of the damage is not tested: death is the owner's business,
// in its own per-frame step. A missing bar ends the call after health has changed.
void take_damage(float& health, float max_health, const Ref<Image>& bar, float damage);

}  // namespace colony
