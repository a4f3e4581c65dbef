/*
 * Lowers a caller's health in place and redraws its bar.
 */
#include "core/health.h"

#include "platform/ui/image.h"

namespace colony {

void take_damage(float& health, float max_health, const Ref<Image>& bar, float damage) {
  health -= damage;
  bar->set_fill_amount(health / max_health);
}

}  // namespace colony
