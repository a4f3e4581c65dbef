#pragma once
// How the desktop program draws an object: a unit shape scaled by the object's
// transform (and `size`), in one colour. The headless program ignores it.

#include <string>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Plane };

class MeshRenderer final : public Component {
 public:
  MeshShape mesh = MeshShape::Box;
  Vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
  Vec3 offset{0.0f};  // local, before scaling by `size`
  Vec3 size{1.0f};    // local scale on top of the object's

  static void reflect(TypeBuilder<MeshRenderer>& t);
};

}  // namespace colony
