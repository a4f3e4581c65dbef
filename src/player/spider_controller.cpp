#include "player/spider_controller.h"

#include "platform/input/input.h"
#include "platform/locomotion/follow_camera.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/scene/reflect.h"

namespace colony {

void SpiderController::reflect(TypeBuilder<SpiderController>& t) {
  t.field("spider", &SpiderController::spider);
  t.field("smoothCam", &SpiderController::smoothCam);
}

Vec3 SpiderController::getInput() {
  const Transform& body = spider->transform();
  const Vec3 up = body.up();
  const Vec3 right = body.right();
  const Transform& view = smoothCam->camera_target();
  const Vec3 forward_part = normalize_or_zero(project_on_plane(view.forward(), up)) * Input::axis(kVerticalAxis);
  const Vec3 side_part = normalize_or_zero(project_on_plane(view.right(), up)) * Input::axis(kHorizontalAxis);
  Vec3 v = forward_part + side_part;
  // Tilts the joystick direction from the body's plane onto the ground's, for a body
  // not yet aligned with a wall it is stepping onto.
  const float tilt = signed_angle(up, spider->ground_normal(), right);
  v = angle_axis(tilt, right) * v;
  const float length = glm::length(v);
  if (length > 1.0f) v /= length;
  return v;
}

void SpiderController::fixed_update() {
  const Vec3 direction = getInput();
  if (Input::key_held(Key::LeftShift))
    spider->run(direction);
  else
    spider->walk(direction);
  // Turning the body must not swing the view.
  Transform& view = smoothCam->camera_target();
  const Quat view_rotation = view.rotation();
  const Vec3 view_position = view.position();
  spider->turn(direction);
  // Writing a rotation normalises it again, which can move its last bit: only what
  // the turn changed is written back, so an untouched view stays exactly as it was.
  if (view.rotation() != view_rotation) view.set_rotation(view_rotation);
  if (view.position() != view_position) view.set_position(view_position);
}

void SpiderController::update() { spider->set_ground_check(!Input::key_held(Key::Space)); }

COLONY_REGISTER_COMPONENT(SpiderController)

}  // namespace colony
