/*
 * Static access to the clock that is currently installed. A built-in default clock serves until
 * install() is called, so reads work at any time.
 */
#include "platform/time/time.h"

namespace colony {
namespace {
Time::Clock g_default_clock;
Time::Clock* g_clock = &g_default_clock;
}  // namespace

Time::Clock& Time::clock() { return *g_clock; }
// Null goes back to the default clock, so g_clock is never null. Only the pointer is kept: the
// clock must outlive its installation.
void Time::install(Clock* clock) { g_clock = clock ? clock : &g_default_clock; }

float Time::delta_time() { return g_clock->delta; }
float Time::unscaled_delta_time() { return g_clock->unscaled_delta; }
float Time::fixed_delta_time() { return g_clock->fixed_step; }
float Time::time_scale() { return g_clock->time_scale; }
void Time::set_time_scale(float scale) {
  if (scale < 0.0f) scale = 0.0f;
  g_clock->time_scale = scale;
  // Called after the store, so the callback already reads the new scale, and also when the value
  // did not change.
  if (g_clock->on_time_scale_changed) g_clock->on_time_scale_changed(scale);
}
double Time::game_time() { return g_clock->game_time; }
double Time::real_time() { return g_clock->real_time; }
uint64_t Time::frame_count() { return g_clock->frame; }
bool Time::in_physics_step() { return g_clock->in_physics_step; }

}  // namespace colony
