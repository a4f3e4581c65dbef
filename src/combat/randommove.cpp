#include "combat/randommove.h"

#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/navmesh/navigation.h"
#include "platform/scene/reflect.h"

namespace colony {

namespace {
constexpr int kCheckpointAbove = 70;
constexpr int kStuckAbove = 60;
constexpr float kStuckWithin = 7.0f;
constexpr float kArrivedWithin = 6.0f;
constexpr float kCountDelayRealSeconds = 20.0f;
constexpr float kTailGameSeconds = 3.0f;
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

void randommove::awake() { player_last = transform().position(); }

NavMeshAgent& randommove::agent() {
  if (!m_Agent) m_Agent = game_object().get_component<NavMeshAgent>();
  return *m_Agent;
}

void randommove::late_update() {
  start_routine(wait());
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

// A frame counter 20 s late: one of these starts every frame.
Routine randommove::wait() {
  co_await wait_real_seconds(kCountDelayRealSeconds);
  timer = timer + 1;
  co_await wait_seconds(kTailGameSeconds);
}

COLONY_REGISTER_COMPONENT(randommove)

}  // namespace colony
