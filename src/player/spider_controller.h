#pragma once
// Turns the joystick's two axes into a walking or running direction on the surface
// the player creature stands on, measured from the follow camera's view.

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;
class LocomotionBody;
class FollowCamera;

class SpiderController : public Component {
 public:
  Ref<LocomotionBody> spider;
  Ref<FollowCamera> smoothCam;

  void update() override;
  void fixed_update() override;

  // The movement direction, at most 1 long.
  Vec3 getInput();

  static void reflect(TypeBuilder<SpiderController>& t);
};

}  // namespace colony
