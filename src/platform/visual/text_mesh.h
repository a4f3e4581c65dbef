#pragma once
// Text drawn in the world at its object's position, facing the camera (labels over
// waypoints and the like). The desktop program draws it; the headless program ignores it.

#include <string>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class TextMesh final : public Component {
 public:
  std::string text;
  Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  float font_size = 18.0f;  // UI units at the 1280x720 reference screen

  static void reflect(TypeBuilder<TextMesh>& t);
};

}  // namespace colony
