#pragma once
// A pause that can be undone: scene buttons call Pause and Resume. Resume gives back
// only a pause of its own, so it never restarts time that a result screen stopped.

#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class Pausing : public Component {
 public:
  static void reflect(TypeBuilder<Pausing>& t);

  // Game time stands still; the scale it ran at is kept for Resume.
  void Pause();
  // Game time runs again at the kept scale, if this component paused it and nothing
  // has set the scale since.
  void Resume();

  bool paused() const { return paused_; }

 private:
  bool paused_ = false;
  float resume_scale_ = 1.0f;
};

}  // namespace colony
