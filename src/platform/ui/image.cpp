#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/reflect.h"

namespace colony {
namespace {
float clamp_unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

void Image::reflect(TypeBuilder<Image>& t) {
  t.field("color", &Image::color_);
  t.field("fill_amount", &Image::fill_amount_);
  t.field("fill_horizontal", &Image::fill_horizontal_);
  t.field("sprite", &Image::sprite_);
}

// Scene data writes the field directly, so the read clamps too.
float Image::fill_amount() const { return clamp_unit(fill_amount_); }
void Image::set_fill_amount(float amount) { fill_amount_ = clamp_unit(amount); }

COLONY_REGISTER_COMPONENT(Image)

}  // namespace colony
