#pragma once
// The patrol checkpoints in the order the tag search finds them, built on first use
// and again after a scene load. No game code reads it.

#include <cstdint>
#include <vector>

#include "platform/scene/game_object.h"

namespace colony {

class GameEnviroment {
 public:
  static GameEnviroment& singleton();
  std::vector<Ref<GameObject>>& Checkpoints() { return checkpoints; }

 private:
  GameEnviroment() = default;

  static GameEnviroment* instance;
  std::vector<Ref<GameObject>> checkpoints;
  uint64_t built_for_ = 0;
};

}  // namespace colony
