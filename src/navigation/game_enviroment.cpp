/*
 * Refills one shared, unsorted list when the scene generation changes. A new instance holds 0 and
 * a running scene counts from 1, so the first call fills it.
 */
#include "navigation/game_enviroment.h"

#include "navigation/checkpoint_scan.h"

namespace colony {

GameEnviroment* GameEnviroment::instance = nullptr;

GameEnviroment& GameEnviroment::singleton() {
  if (!instance) instance = new GameEnviroment();  // lives for the whole run
  const uint64_t generation = checkpoint_scan::scene_generation();
  if (instance->built_for_ != generation) {
    instance->built_for_ = generation;
    instance->checkpoints = checkpoint_scan::find_all();
  }
  return *instance;
}

}  // namespace colony
