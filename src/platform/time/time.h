#pragma once
// Game time and real time of the running engine. Frame time is the real frame time
// times the time scale; at scale 0 game time stands still while frames go on.

#include <cstdint>

namespace colony {

class Time {
 public:
  static constexpr float kDefaultFixedStep = 0.02f;
  static constexpr int kMaxPhysicsStepsPerFrame = 10;

  // Seconds of the current frame, scaled.
  static float delta_time();
  static float unscaled_delta_time();
  static float fixed_delta_time();
  static float time_scale();
  static void set_time_scale(float scale);
  static double game_time();
  static double real_time();
  static uint64_t frame_count();
  // Inside a physics step: the step's game time.
  static bool in_physics_step();

  // The engine's clock; one per engine.
  struct Clock {
    float time_scale = 1.0f;
    float delta = 0.0f;
    float unscaled_delta = 0.0f;
    float fixed_step = kDefaultFixedStep;
    double game_time = 0.0;
    double real_time = 0.0;
    double physics_accumulator = 0.0;
    uint64_t frame = 0;
    bool in_physics_step = false;
    void (*on_time_scale_changed)(float) = nullptr;
  };
  static Clock& clock();
  static void install(Clock* clock);
};

}  // namespace colony
