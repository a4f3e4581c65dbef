#pragma once
// Takes every press over its rectangle and does nothing with it: the backdrop of a
// modal popup, so the panels behind it cannot be pressed while it shows.

#include "platform/scene/component.h"
#include "platform/ui/pointer_target.h"

namespace colony {

template <class T>
class TypeBuilder;

class PointerBlocker : public Component, public PointerTarget {
 public:
  static void reflect(TypeBuilder<PointerBlocker>& t);
  bool catches_pointer() const override { return enabled(); }
};

}  // namespace colony
