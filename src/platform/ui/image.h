#pragma once
// A coloured rectangle (optionally a named sprite) that can be partly filled, as a
// health bar or a loading bar.

#include <string>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class Image : public Component {
 public:
  static void reflect(TypeBuilder<Image>& t);

  Vec4 color() const { return color_; }
  void set_color(Vec4 color) { color_ = color; }
  // Always in [0, 1]: writes are clamped, so a read gives the clamped value.
  float fill_amount() const;
  void set_fill_amount(float amount);
  // Fills from the left when true, from the bottom otherwise.
  bool fill_horizontal() const { return fill_horizontal_; }
  void set_fill_horizontal(bool horizontal) { fill_horizontal_ = horizontal; }
  const std::string& sprite() const { return sprite_; }
  void set_sprite(std::string sprite) { sprite_ = std::move(sprite); }

 private:
  Vec4 color_{1.0f};
  float fill_amount_ = 1.0f;
  bool fill_horizontal_ = true;
  std::string sprite_;
};

}  // namespace colony
