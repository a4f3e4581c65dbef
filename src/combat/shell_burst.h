#pragma once
// A shell bursts where it meets the ground or a solid thing that stands still (rocks,
// walls, logs). Shells are triggers, so that they fly through the creatures they hurt:
// without this they would sink through the ground until their life ran out.

#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class ShellBurst : public Component {
 public:
  static void reflect(TypeBuilder<ShellBurst>& t);

  void on_trigger_begin(GameObject& other) override;

  // Whether `other` stops a shell: a solid collider without a body of its own.
  static bool stops_shells(const GameObject& other);
};

}  // namespace colony
