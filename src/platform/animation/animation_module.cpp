/*
 * Keeps two lists of non-owning pointers, which components join in on_enable and leave in
 * on_disable, and advances what is listed on each step. An object must leave its list before it is
 * destroyed.
 */
#include "platform/animation/animation_module.h"

#include <algorithm>

#include "platform/animation/animator.h"
#include "platform/animation/legacy_animation.h"

namespace colony {

// Built on first use, so the list exists however early it is asked for.
std::vector<Animator*>& AnimationModule::animators() {
  static std::vector<Animator*> list;
  return list;
}
std::vector<LegacyAnimation*>& AnimationModule::animations() {
  static std::vector<LegacyAnimation*> list;
  return list;
}

void AnimationModule::add(Animator& a) { animators().push_back(&a); }
void AnimationModule::remove(Animator& a) { std::erase(animators(), &a); }
void AnimationModule::add(LegacyAnimation& a) { animations().push_back(&a); }
void AnimationModule::remove(LegacyAnimation& a) { std::erase(animations(), &a); }

void AnimationModule::animation_step(float dt) {
  // Indexing with a fresh size each pass stays valid if the list grows during the step.
  for (size_t i = 0; i < animators().size(); ++i) animators()[i]->advance(dt);
  for (size_t i = 0; i < animations().size(); ++i) animations()[i]->advance(dt);
}

namespace {
[[maybe_unused]] const bool registered =
    register_engine_module(AnimationModule::kSlot, [](Engine&) { return std::make_unique<AnimationModule>(); });
}

}  // namespace colony
