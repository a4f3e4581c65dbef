/*
 * Refills one shared list when the scene generation differs from the one it was built for, then
 * sorts it by name. With no scene running both values start at 0, so the list stays empty.
 */
#include "navigation/game_environment.h"

#include <algorithm>

#include "navigation/checkpoint_scan.h"
#include "navigation/culture_compare.h"

namespace colony {

GameEnvironment* GameEnvironment::instance = nullptr;

GameEnvironment& GameEnvironment::Singleton() {
  if (!instance) instance = new GameEnvironment();  // lives for the whole run
  const uint64_t generation = checkpoint_scan::scene_generation();
  if (instance->built_for_ != generation) {
    instance->built_for_ = generation;
    instance->build();
  }
  return *instance;
}

void GameEnvironment::build() {
  std::vector<Ref<GameObject>> found = checkpoint_scan::find_all();
  // Stable, so checkpoints with equal names keep the tag search's order.
  std::stable_sort(found.begin(), found.end(), [](const Ref<GameObject>& a, const Ref<GameObject>& b) {
    return culture_compare(a->name(), b->name()) < 0;
  });
  checkpoints = std::move(found);
}

}  // namespace colony
