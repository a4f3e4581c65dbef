#pragma once
// Draws the object as a creature of the colony: a segmented body (head, thorax,
// abdomen) along its forward axis and legs. Legs come from the object's locomotion
// body when it has one; otherwise the renderer stands it on default legs. The pose
// follows the animator's parameters ("Attack" lunges, "runn" runs) and `dead`.

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class CreatureVisual final : public Component {
 public:
  Vec4 color{0.25f, 0.2f, 0.15f, 1.0f};
  float size = 1.0f;
  bool dead = false;  // posed dead body

  static void reflect(TypeBuilder<CreatureVisual>& t);
};

}  // namespace colony
