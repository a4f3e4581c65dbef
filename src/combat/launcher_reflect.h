/*
 * One template holds the registration list for a component T derived from BallisticLauncher, so a
 * member added here reaches each component whose reflect calls it.
 */
#pragma once
// The fields and operations the turret and the launcher both register.

#include "combat/ballistic_launcher.h"
#include "platform/scene/reflect.h"

namespace colony {

template <class T>
void reflect_launcher(TypeBuilder<T>& t) {
  t.field("target", &BallisticLauncher::target);
  t.field("parent", &BallisticLauncher::parent);
  t.field("shell", &BallisticLauncher::shell);
  t.field("shell_position", &BallisticLauncher::shell_position);
  t.field("speed", &BallisticLauncher::speed);
  t.field("turningspeed", &BallisticLauncher::turningspeed);
  t.field("Can_attack", &BallisticLauncher::Can_attack);
  // The cast turns the base class's member pointer into one of T and picks the form without
  // arguments.
  t.operation("Fire", static_cast<void (T::*)()>(&BallisticLauncher::Fire));
  t.operation("can_shot_again", static_cast<void (T::*)()>(&BallisticLauncher::can_shot_again));
}

}  // namespace colony
