/*
 * Registers the component, which has no fields to load from scene data.
 */
#include "platform/ui/pointer_blocker.h"

#include "platform/scene/reflect.h"

namespace colony {

void PointerBlocker::reflect(TypeBuilder<PointerBlocker>&) {}

COLONY_REGISTER_COMPONENT(PointerBlocker)

}  // namespace colony
