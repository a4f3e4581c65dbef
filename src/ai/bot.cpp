/*
 * Each update estimates the target's velocity from its last movement, predicts where it is heading
 * and sends the agent the opposite way. All steering ends in a destination for the agent that
 * awake looks up.
 */
#include "ai/bot.h"

#include "platform/scene/reflect.h"
#include "platform/time/time.h"

namespace colony {

namespace {
constexpr float kStill = 1e-3f;  // units per second below which the target counts as standing
}

void Bot::reflect(TypeBuilder<Bot>& t) { t.field("target", &Bot::target); }

void Bot::awake() { agent = game_object().get_component<NavMeshAgent>(); }

void Bot::Seek(Vec3 location) { agent->set_destination(location); }

// Mirrors the location through the current position: at x = 2, fleeing x = 5 heads for x = -1.
void Bot::Flee(Vec3 location) {
  const Vec3 here = transform().position();
  const Vec3 fleeVector = location - here;
  agent->set_destination(here - fleeVector);
}

Vec3 Bot::predicted_target() const {
  const Transform& t = target->transform();
  const float distance = glm::length(t.position() - transform().position());
  // A distance of 12 with speeds 4 and 2 looks 2 seconds ahead; if neither moves, 0 avoids a
  // division by zero.
  const float target_speed = glm::length(target_velocity_);
  const float closing = agent->speed + target_speed;
  const float look_ahead = closing > 0.0f ? distance / closing : 0.0f;
  if (target_speed > kStill) return t.position() + target_velocity_ * look_ahead;
  return t.position() + t.forward() * look_ahead;
}

void Bot::Pursue() { Seek(predicted_target()); }

void Bot::Evade() { Flee(predicted_target()); }

void Bot::update() {
  // The target's velocity from its movement over the last frame; kept while time stands still.
  const Vec3 now = target->transform().position();
  const float dt = Time::delta_time();
  // The first update has no earlier position, so the velocity stays zero.
  if (target_seen_ && dt > 0.0f) target_velocity_ = (now - target_last_) / dt;
  target_last_ = now;
  target_seen_ = true;
  Evade();
}

COLONY_REGISTER_COMPONENT(Bot)

}  // namespace colony
