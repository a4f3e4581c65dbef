// Contact events from Bullet's manifolds: Begin, Stay and TriggerBegin per owner pair.

#include <algorithm>
#include <vector>

#include "platform/physics/physics_internal.h"

namespace colony {

using namespace physics_detail;

void PhysicsWorld::Impl::forget_pairs(PhysicsOwner key) {
  std::erase_if(events, [key](const ContactEvent& e) { return e.a == key || e.b == key; });
  const auto involves = [key](const OwnerPair& pair) { return pair.first == key || pair.second == key; };
  std::erase_if(touching, involves);
  std::erase_if(inside_triggers, involves);
}

void PhysicsWorld::Impl::collect_contacts() {
  std::set<OwnerPair> now_touching;
  std::set<OwnerPair> now_inside;
  const int count = dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
    bool touches = false;
    for (int p = 0; p < manifold->getNumContacts() && !touches; ++p) {
      touches = manifold->getContactPoint(p).getDistance() < kTouchDistance;
    }
    if (!touches) {
      continue;
    }
    const OwnerState* a = owner_of(manifold->getBody0());
    const OwnerState* b = owner_of(manifold->getBody1());
    if (a == b) {
      continue;
    }
    const OwnerPair pair = std::minmax(a->key, b->key);
    if (is_trigger(manifold->getBody0()) || is_trigger(manifold->getBody1())) {
      now_inside.insert(pair);
    } else {
      now_touching.insert(pair);
    }
  }
  for (const OwnerPair& pair : now_touching) {
    const ContactKind kind = touching.contains(pair) ? ContactKind::Stay : ContactKind::Begin;
    events.push_back({kind, pair.first, pair.second});
  }
  for (const OwnerPair& pair : now_inside) {
    if (!inside_triggers.contains(pair)) {
      events.push_back({ContactKind::TriggerBegin, pair.first, pair.second});
    }
  }
  touching = std::move(now_touching);
  inside_triggers = std::move(now_inside);
}

const std::vector<ContactEvent>& PhysicsWorld::contact_events() const { return impl_->events; }

}  // namespace colony
