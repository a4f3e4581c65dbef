#include "combat/randommove.h"

#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/navmesh/navigation.h"
#include "platform/scene/reflect.h"
#include "platform/time/time.h"

namespace colony {

namespace {
constexpr int kCheckpointAbove = 70;
constexpr int kStuckAbove = 60;
constexpr float kStuckWithin = 7.0f;
constexpr float kArrivedWithin = 6.0f;
constexpr float kCountDelayRealSeconds = 20.0f;
// A wait within this much of its end counts as over, as for the engine's routines.
constexpr double kDueTolerance = 1e-6;
// Room for the delay's frames at 100 frames a second; a faster machine grows it once.
constexpr size_t kDueRoom = 2048;
constexpr uint32_t kWalkableArea = 1;
}  // namespace

void randommove::reflect(TypeBuilder<randommove>& t) {
  t.field("color", &randommove::color);
  t.field("walkingrange", &randommove::walkingrange);
  t.field("randomDirection", &randommove::randomDirection);
  t.field("finalPosition", &randommove::finalPosition);
  t.field("dis", &randommove::dis);
  t.field("dis2", &randommove::dis2);
  t.field("timer", &randommove::timer);
  t.field("player_last", &randommove::player_last);
  t.operation("RandomBot", &randommove::RandomBot);
}

void randommove::awake() {
  player_last = transform().position();
  due_.resize(kDueRoom);
}

NavMeshAgent& randommove::agent() {
  if (!m_Agent) m_Agent = game_object().get_component<NavMeshAgent>();
  return *m_Agent;
}

void randommove::late_update() {
  count_this_frame();
  const Vec3 here = transform().position();
  dis = glm::distance(randomDirection, here);
  dis2 = glm::distance(here, player_last);
  if (timer > kCheckpointAbove) {
    player_last = here;
    timer = 0;
  }
  if (dis2 <= kStuckWithin && timer > kStuckAbove) {
    log::info("has path");
    RandomBot();
  } else if (dis <= kArrivedWithin) {
    player_last = here;
    log::info("n path");
    RandomBot();
  } else if (agent().has_path()) {
    // Walking: nothing more.
  } else {
    timer = 0;
    log::info("reset");
    RandomBot();
  }
}

void randommove::RandomBot() {
  const float range = static_cast<float>(walkingrange);
  randomDirection = Engine::current().random().inside_unit_sphere() * range + transform().position();
  // Only stored: the agent resolves the point onto the mesh itself.
  if (auto found = Navigation::sample_position(randomDirection, range, kWalkableArea)) finalPosition = *found;
  agent().set_destination(randomDirection);
}

void randommove::count_this_frame() {
  // No routine running: none was, or switching the object off stopped it and the frames
  // it was waiting for went with it.
  if (running_routines() == 0) due_count_ = 0;
  if (due_count_ == due_.size()) {
    // Full: unroll the ring into a list twice as long.
    std::vector<double> grown(due_.size() * 2 + 1);
    for (size_t i = 0; i < due_count_; ++i) grown[i] = due_[(due_head_ + i) % due_.size()];
    due_.swap(grown);
    due_head_ = 0;
  }
  due_[(due_head_ + due_count_) % due_.size()] = Time::real_time() + static_cast<double>(kCountDelayRealSeconds);
  ++due_count_;
  if (running_routines() == 0) start_routine(wait());
}

Routine randommove::wait() {
  while (due_count_ > 0) {
    co_await next_frame();
    while (due_count_ > 0 && due_[due_head_] <= Time::real_time() + kDueTolerance) {
      timer = timer + 1;
      due_head_ = (due_head_ + 1) % due_.size();
      --due_count_;
    }
  }
}

COLONY_REGISTER_COMPONENT(randommove)

}  // namespace colony
