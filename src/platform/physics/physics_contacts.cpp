// Contact events from Bullet's manifolds: Begin, Stay and TriggerBegin per owner pair.

#include <algorithm>
#include <vector>

#include "platform/physics/physics_internal.h"

namespace colony {

using namespace physics_detail;

// Drops what the world remembers of one owner: its queued events and its pairs from the last step.
// With the pairs gone, a contact found after the owner comes back counts as Begin again, not Stay.
// Erasing keeps the rest in order, which the binary searches in collect_contacts need.
void PhysicsWorld::Impl::forget_pairs(PhysicsOwner key) {
  std::erase_if(events, [key](const ContactEvent& e) { return e.a == key || e.b == key; });
  const auto involves = [key](const OwnerPair& pair) { return pair.first == key || pair.second == key; };
  std::erase_if(touching, involves);
  std::erase_if(inside_triggers, involves);
}

void PhysicsWorld::Impl::collect_contacts() {
  now_touching.clear();
  now_inside.clear();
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
    // Two collision objects of one owner, such as a mesh collider beside its body, can share a
    // manifold; an owner has no contact with itself.
    if (a == b) {
      continue;
    }
    // The smaller key goes first, so 7 meeting 3 and 3 meeting 7 both give {3, 7}; duplicates and
    // last step's pairs then compare equal.
    const OwnerPair pair = std::minmax(a->key, b->key);
    if (is_trigger(manifold->getBody0()) || is_trigger(manifold->getBody1())) {
      now_inside.push_back(pair);
    } else {
      now_touching.push_back(pair);
    }
  }
  // An owner of several colliders meets another in several manifolds: one pair each.
  for (std::vector<OwnerPair>* pairs : {&now_touching, &now_inside}) {
    std::sort(pairs->begin(), pairs->end());
    pairs->erase(std::unique(pairs->begin(), pairs->end()), pairs->end());
  }
  for (const OwnerPair& pair : now_touching) {
    const bool stays = std::binary_search(touching.begin(), touching.end(), pair);
    events.push_back({stays ? ContactKind::Stay : ContactKind::Begin, pair.first, pair.second});
  }
  for (const OwnerPair& pair : now_inside) {
    if (!std::binary_search(inside_triggers.begin(), inside_triggers.end(), pair)) {
      events.push_back({ContactKind::TriggerBegin, pair.first, pair.second});
    }
  }
  // This step's sorted lists become the ones the next step compares with; the old ones are cleared
  // at the next call.
  touching.swap(now_touching);
  inside_triggers.swap(now_inside);
}

const std::vector<ContactEvent>& PhysicsWorld::contact_events() const { return impl_->events; }

}  // namespace colony
