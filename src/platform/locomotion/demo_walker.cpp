/*
 * Steers a locomotion body through a list of timed legs, one fixed step at a time. Each step turns
 * the body, moves it forward, then advances the leg and trace clocks, which run separately, so a
 * trace interval can span two legs. Once the legs run out, the body gets no more movement calls
 * and its pose is traced a last time.
 */
#include "platform/locomotion/demo_walker.h"

#include <cstdio>
#include <string>

#include "platform/debug/log.h"
#include "platform/debug/trace.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"
#include "platform/time/time.h"

namespace colony {
namespace {

// A direction laid onto the ground plane shorter than this (the body faces a wall
// along it) does not steer.
constexpr float kSteerLength = 0.3f;

std::string text_of(Vec3 v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f %.3f %.3f", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return buffer;
}

}  // namespace

void DemoWalker::reflect(TypeBuilder<DemoWalker>& t) {
  t.field("body", &DemoWalker::body);
  t.field("directions", &DemoWalker::directions);
  t.field("seconds", &DemoWalker::seconds);
  t.field("running", &DemoWalker::running);
  t.field("trace_interval", &DemoWalker::trace_interval);
}

void DemoWalker::start() {
  if (directions.size() != seconds.size())
    log::warning(game_object().path() + ": DemoWalker has " + std::to_string(directions.size()) + " directions and " +
                 std::to_string(seconds.size()) + " durations; the path stops at the shorter");
}

void DemoWalker::fixed_update() {
  LocomotionBody& walker = body.deref();
  // Checked before the leg is used as an index, which keeps it inside both lists even when their
  // lengths differ.
  if (done()) {
    if (!reported_done_) trace_pose(walker);
    reported_done_ = true;
    return;
  }
  const Transform& pose = walker.transform();
  const Vec3 goal = project_on_plane(directions[leg_], pose.up());
  // A unit direction 80 degrees off the ground plane projects to a length of 0.17, under 0.3, so
  // the body keeps its heading. Directions are not normalised, so a longer one steers at steeper
  // angles.
  if (glm::length(goal) > kSteerLength) walker.turn(goal);
  if (running)
    walker.run(pose.forward());
  else
    walker.walk(pose.forward());

  const float dt = Time::fixed_delta_time();
  elapsed_ += dt;
  since_trace_ += dt;
  // The small tolerance absorbs rounding in the summed steps: 25 steps of 0.02 may add up to just
  // under 0.5 and would otherwise wait for one more.
  if (trace_interval > 0.0f && since_trace_ + 1e-4f >= trace_interval) {
    since_trace_ = 0.0f;
    trace_pose(walker);
  }
  // Time past the end of a leg is dropped, not carried over, and a leg of zero seconds still lasts
  // one step.
  if (elapsed_ + 1e-4f >= seconds[leg_]) {
    elapsed_ = 0.0f;
    ++leg_;
  }
}

void DemoWalker::trace_pose(const LocomotionBody& walker) const {
  if (!Trace::enabled()) return;
  const Transform& pose = walker.transform();
  Trace::event("walker", {{"path", walker.game_object().path()},
                          {"leg", std::to_string(leg_)},
                          {"done", done() ? "true" : "false"},
                          {"position", text_of(pose.position())},
                          {"up", text_of(pose.up())},
                          {"grounded", walker.grounded() ? "true" : "false"}});
}

COLONY_REGISTER_COMPONENT(DemoWalker)

}  // namespace colony
