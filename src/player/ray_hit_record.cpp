/*
 * Copies a raycast result into a record that can be kept after the query.
 */
#include "player/ray_hit_record.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"

namespace colony {

RayHitRecord RayHitRecord::from(const RaycastHit& hit) {
  RayHitRecord record;
  record.object = hit.object;
  record.collider = Ref<Collider>(hit.collider);
  record.point = hit.point;
  record.normal = hit.normal;
  record.distance = hit.distance;
  return record;
}

// Needs a record filled by from() whose collider still exists; a default record has none to
// dereference.
Transform& RayHitRecord::transform() const { return collider->transform(); }

}  // namespace colony
