#include "utilities/pausing.h"

#include "platform/scene/reflect.h"
#include "platform/time/time.h"

namespace colony {

void Pausing::reflect(TypeBuilder<Pausing>& t) {
  t.operation("Pause", &Pausing::Pause);
  t.operation("Resume", &Pausing::Resume);
}

void Pausing::Pause() {
  if (paused_ || Time::time_scale() == 0.0f) return;  // already standing still: nothing to give back later
  resume_scale_ = Time::time_scale();
  paused_ = true;
  Time::set_time_scale(0.0f);
}

void Pausing::Resume() {
  if (!paused_) return;
  paused_ = false;
  // Something else stopped or changed time meanwhile (a result screen): leave it.
  if (Time::time_scale() != 0.0f) return;
  Time::set_time_scale(resume_scale_);
}

COLONY_REGISTER_COMPONENT(Pausing)

}  // namespace colony
