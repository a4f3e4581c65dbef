#pragma once
// What both checkpoint lists share: the tag search, and a count of scene loads so a
// list built in an earlier load (whose objects are gone) is built again.

#include <cstdint>
#include <vector>

#include "platform/scene/game_object.h"

namespace colony::checkpoint_scan {

// Every active object tagged "Checkpoint", in the tag search's order.
std::vector<Ref<GameObject>> find_all();
// Changes whenever the running scene's objects are replaced (or the scene goes); 0
// while no scene runs.
uint64_t scene_generation();

}  // namespace colony::checkpoint_scan
