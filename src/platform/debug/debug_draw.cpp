#include "platform/debug/debug_draw.h"

namespace colony {
namespace {
struct State {
  std::vector<DebugLine> current;
  std::vector<DebugLine> last;
  bool enabled = false;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

void DebugDraw::line(Vec3 from, Vec3 to, Vec4 color) {
  if (state().enabled) state().current.push_back({from, to, color});
}

void DebugDraw::ray(Vec3 origin, Vec3 direction, Vec4 color) { line(origin, origin + direction, color); }

const std::vector<DebugLine>& DebugDraw::lines() { return state().last; }

// Lines drawn outside a frame (a test, a loader) are dropped with the next frame's start.
void DebugDraw::begin_frame() { state().current.clear(); }

void DebugDraw::end_frame() {
  State& s = state();
  s.last.swap(s.current);
  s.current.clear();
}

void DebugDraw::set_enabled(bool enabled) { state().enabled = enabled; }

}  // namespace colony
