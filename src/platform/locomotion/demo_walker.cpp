#include "platform/locomotion/demo_walker.h"

#include "platform/locomotion/locomotion_body.h"
#include "platform/scene/reflect.h"
#include "platform/time/time.h"

namespace colony {
namespace {

// A direction laid onto the ground plane shorter than this (the body faces a wall
// along it) does not steer.
constexpr float kSteerLength = 0.3f;

}  // namespace

void DemoWalker::reflect(TypeBuilder<DemoWalker>& t) {
  t.field("body", &DemoWalker::body);
  t.field("directions", &DemoWalker::directions);
  t.field("seconds", &DemoWalker::seconds);
  t.field("running", &DemoWalker::running);
}

void DemoWalker::fixed_update() {
  if (leg_ >= directions.size()) return;
  LocomotionBody& walker = body.deref();
  const Transform& pose = walker.transform();
  const Vec3 goal = project_on_plane(element(directions, static_cast<long long>(leg_)), pose.up());
  if (glm::length(goal) > kSteerLength) walker.turn(goal);
  if (running) walker.run(pose.forward());
  else walker.walk(pose.forward());
  elapsed_ += Time::fixed_delta_time();
  if (elapsed_ >= element(seconds, static_cast<long long>(leg_))) {
    elapsed_ = 0.0f;
    ++leg_;
  }
}

COLONY_REGISTER_COMPONENT(DemoWalker)

}  // namespace colony
