#pragma once
// The patrol checkpoints of the scene, sorted by name, built on first use. The list
// is built again after a scene load, since the earlier load's objects are gone.

#include <cstdint>
#include <vector>

#include "platform/scene/game_object.h"

namespace colony {

class GameEnvironment {
 public:
  static GameEnvironment& Singleton();
  // The list itself, not a copy.
  std::vector<Ref<GameObject>>& Checkpoints() { return checkpoints; }

 private:
  GameEnvironment() = default;
  void build();

  static GameEnvironment* instance;
  std::vector<Ref<GameObject>> checkpoints;
  uint64_t built_for_ = 0;
};

}  // namespace colony
