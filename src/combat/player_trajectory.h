#pragma once
// The launcher: works only while `Can_attack` is on, its base turns about the
// vertical only, and it lobs shells on the steeper of the two launch angles.

#include "combat/ballistic_launcher.h"

namespace colony {

template <class T>
class TypeBuilder;

class player_trajectory final : public BallisticLauncher {
 public:
  player_trajectory() : BallisticLauncher(false, 0.0f) {}
  static void reflect(TypeBuilder<player_trajectory>& t);
  void update() override;
};

}  // namespace colony
