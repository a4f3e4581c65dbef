#pragma once
// Drives a locomotion body along a fixed path for the demonstration scene: each leg
// of the path is a world direction held for some seconds. The body walks along its
// own forward axis and turns toward the direction laid onto its ground plane, so on
// a wall that faces the direction it simply keeps climbing. While the trace is open
// it writes where the body is every `trace_interval` seconds, and once at the end.

#include <algorithm>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace colony {

template <class T>
class TypeBuilder;
class LocomotionBody;

class DemoWalker final : public Component {
 public:
  Ref<LocomotionBody> body;
  std::vector<Vec3> directions;
  std::vector<float> seconds;  // how long each direction is held
  bool running = false;
  float trace_interval = 0.5f;

  // The leg of the path now walked; the number of legs once the path is done.
  size_t leg() const { return leg_; }
  size_t leg_count() const { return std::min(directions.size(), seconds.size()); }
  bool done() const { return leg_ >= leg_count(); }

  void start() override;
  void fixed_update() override;

  static void reflect(TypeBuilder<DemoWalker>& t);

 private:
  void trace_pose(const LocomotionBody& walker) const;

  size_t leg_ = 0;
  float elapsed_ = 0.0f;
  float since_trace_ = 0.0f;
  bool reported_done_ = false;
};

}  // namespace colony
