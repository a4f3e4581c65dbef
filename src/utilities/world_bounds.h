#pragma once
// The edge of the playable world. Creatures (locomotion bodies) and loose bodies (simulated
// rigid bodies) cannot pass the edge of the area: they are held just inside it, as by an
// invisible wall. Whatever still gets below the world (through a gap, or pushed through
// the ground) is put back on the ground where it last stood safely, at rest, so no level
// is left without a way forward.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math/math.h"
#include "platform/memory/block_pool.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;
class LocomotionBody;
class GameObject;
class Rigidbody;

class WorldBounds : public Component {
 public:
  static void reflect(TypeBuilder<WorldBounds>& t);

  Vec2 area_min{0.0f, 0.0f};  // x and z of the area's corners
  Vec2 area_max{100.0f, 100.0f};
  float margin = 1.0f;           // kept this far inside the edge
  float fall_below = -20.0f;     // a body whose centre is below this height has left the world
  float put_back_height = 0.5f;  // above the place it last stood

  void late_update() override;

  // Times anything was put back after falling below the world (for tests and the trace).
  int put_back_count() const { return put_back_count_; }

 private:
  struct Kept {
    Vec3 safe{0.0f};
    bool has_safe = false;
    uint64_t frame = 0;
  };
  // Returns where `position` must be, or itself when it may stay.
  Vec3 keep(uint64_t key, Vec3 position, bool standing, bool& put_back);
  void note_put_back(const GameObject& object);

  // Shells come and go every second: their entries live in the block pool, and the
  // frame's lists keep their room.
  PooledMap<uint64_t, Kept> kept_;
  std::vector<LocomotionBody*> walkers_;
  std::vector<Rigidbody*> loose_;
  std::set<std::string, std::less<>> logged_;  // names already logged as put back
  int put_back_count_ = 0;
  uint64_t frame_ = 0;
};

}  // namespace colony
