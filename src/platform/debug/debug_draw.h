#pragma once
// Lines and rays recorded during a frame, for the desktop program to draw (F3).

#include <vector>

#include "platform/math/math.h"

namespace colony {

struct DebugLine {
  Vec3 from;
  Vec3 to;
  Vec4 color;
};

class DebugDraw {
 public:
  static void line(Vec3 from, Vec3 to, Vec4 color = Vec4(1, 1, 1, 1));
  static void ray(Vec3 origin, Vec3 direction, Vec4 color = Vec4(1, 0, 0, 1));
  // Lines of the frame that just ended (after Engine::step, the frame it ran).
  static const std::vector<DebugLine>& lines();
  // Called by the engine when a frame starts and when it ends; the lines recorded in
  // between become lines() until the next frame ends.
  static void begin_frame();
  static void end_frame();
  static void set_enabled(bool enabled);
};

}  // namespace colony
