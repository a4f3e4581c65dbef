#include "platform/physics/physics_internal.h"

namespace colony::physics_detail {

// Pairs that report contacts (a moving, non-kinematic body on one side) and pairs
// with a trigger on either side; never two parts of one owner, nor a body without
// a solid collider.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  if (owner_of(a) == owner_of(b)) {
    return false;
  }
  if (a->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE ||
      b->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE) {
    return false;
  }
  if (is_trigger(a) || is_trigger(b)) {
    return true;
  }
  return !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
}

}  // namespace colony::physics_detail
