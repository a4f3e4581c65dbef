#pragma once
// The death component of companions and ground enemies: a dead body takes the
// creature's place in its exact pose, the device vibrates, the body vanishes 4 s
// later, and the living creature's object is deactivated (not destroyed, so
// references to it stay valid).

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;

class DamageManager : public Component {
 public:
  static void reflect(TypeBuilder<DamageManager>& t);

  // Dead-body templates; `Dead` takes the entry whose index it is given. Their bones
  // bear the names of the living creature's children, so the pose can be copied.
  std::vector<Ref<GameObject>> deadbody;

  // An index outside `deadbody` does nothing at all: the creature stays alive. Each
  // call creates one body, also on a creature that is already inactive.
  void Dead(int suffix);
  // Gives `dst` and its descendants the world pose of their namesakes under `src`
  // (the first child of that name); children without one keep their own pose.
  void CopyTransformsRecurse(const Transform& src, GameObject& dst);
};

}  // namespace colony
