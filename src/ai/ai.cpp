#include "ai/ai.h"

#include "ai/idle.h"
#include "core/tags.h"
#include "platform/scene/reflect.h"

namespace colony {

namespace {
constexpr float kSweepDegrees = 40.0f;  // per frame, not scaled by the frame time
constexpr float kSweepLength = 30.0f;
}  // namespace

void AI::reflect(TypeBuilder<AI>& t) {
  t.field("player", &AI::player);
  t.field("Enemy", &AI::Enemy);
  t.field("Ray_rotater", &AI::Ray_rotater);
}

void AI::awake() {
  agent = game_object().get_component<NavMeshAgent>();
  anim = game_object().get_component<Animator>();
  currentState = std::make_unique<Idle>(Ref<GameObject>(game_object()), agent, anim, player);
}

void AI::update() {
  if (!currentState) throw MissingReference("AI has no state");
  currentState->Enemy = Enemy;
  if (currentState->Process() != currentState.get()) currentState = currentState->take_next();

  for (const Ref<GameObject>& sensor : Ray_rotater) {
    Transform& t = sensor->transform();
    t.rotate(kWorldUp, kSweepDegrees, Space::Self);
    if (auto hit = Physics::raycast(t.position(), t.forward(), kSweepLength)) {
      hitt = hit;
      // Only compared: nothing in the game acts on a clan member seen here.
      [[maybe_unused]] const bool clan_member = hitt->object && hitt->object->compare_tag(tags::kClan_member);
    }
  }
}

COLONY_REGISTER_COMPONENT(AI)

}  // namespace colony
