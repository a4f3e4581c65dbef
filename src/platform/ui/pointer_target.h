#pragma once
// A UI component that takes pointer presses (buttons, sliders, the on-screen joystick
// and key buttons). The UI system finds the topmost object under a press and routes
// that pointer to every pointer target on it until the pointer is released.

#include "platform/math/math.h"

namespace colony {

class PointerTarget {
 public:
  virtual ~PointerTarget() = default;
  // False while not interactable; such a target does not catch presses.
  virtual bool catches_pointer() const = 0;
  virtual void pointer_down(Vec2 /*screen_px*/) {}
  virtual void pointer_drag(Vec2 /*screen_px*/) {}
  // `over`: released over the same object that took the press.
  virtual void pointer_up(Vec2 /*screen_px*/, bool /*over*/) {}
  // The press ended without a release (the object was hidden, the scene unloaded).
  virtual void pointer_cancel() {}
  // The press goes with its scene (a scene change): end it without calling game code.
  virtual void pointer_drop() { pointer_cancel(); }
};

}  // namespace colony
