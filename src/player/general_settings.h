#pragma once
// Locks the cursor, and reloads the active scene when Escape is pressed.

#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class GeneralSettings : public Component {
 public:
  void awake() override;
  void update() override;

  static void reflect(TypeBuilder<GeneralSettings>& t);
};

}  // namespace colony
