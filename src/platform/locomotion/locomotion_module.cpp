/*
 * Keeps a list of raw pointers to registered bodies and settles the active ones in order on each
 * physics step. Bodies enter and leave through add and remove, and the stepping flag tells remove
 * whether a walk is under way.
 */
#include "platform/locomotion/locomotion_module.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {

// Between the UI (20) and the physics world (30).
[[maybe_unused]] const bool registered =
    register_engine_module(LocomotionModule::kSlot, [](Engine&) { return std::make_unique<LocomotionModule>(); });

}  // namespace

LocomotionModule* LocomotionModule::current() {
  Engine* engine = Engine::current_or_null();
  return engine ? engine->module<LocomotionModule>() : nullptr;
}

void LocomotionModule::add(LocomotionBody& body) {
  // A repeated add is ignored, so one body never settles twice in a step.
  if (std::find(bodies_.begin(), bodies_.end(), &body) == bodies_.end()) bodies_.push_back(&body);
}

void LocomotionModule::remove(LocomotionBody& body) {
  auto it = std::find(bodies_.begin(), bodies_.end(), &body);
  if (it == bodies_.end()) return;
  // A body may go while the list is walked; the walk compacts it afterwards.
  if (stepping_)
    *it = nullptr;
  else
    bodies_.erase(it);
}

size_t LocomotionModule::body_count() const {
  return static_cast<size_t>(std::count_if(bodies_.begin(), bodies_.end(), [](auto* b) { return b != nullptr; }));
}

void LocomotionModule::physics_step(float dt) {
  stepping_ = true;
  // Index and size are read afresh each turn because a settling body may add another, which can
  // reallocate the vector; the newcomer is reached in this same walk.
  for (size_t i = 0; i < bodies_.size(); ++i) {
    LocomotionBody* body = bodies_[i];
    if (!body || !body->is_active_and_enabled()) continue;
    Scene::guarded(*body, "physics step", [&] { body->settle(dt); });
  }
  stepping_ = false;
  std::erase(bodies_, nullptr);
}

}  // namespace colony
