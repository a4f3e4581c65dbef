/*
 * Filters trigger entries by tag and invokes the bound handlers in list order.
 */
#include "navigation/zone_event.h"

#include "platform/scene/reflect.h"
#include "platform/ui/ui_handler_codec.h"

namespace colony {

void ZoneEvent::reflect(TypeBuilder<ZoneEvent>& t) {
  t.field("tag", &ZoneEvent::tag);
  t.field("once", &ZoneEvent::once);
  t.field("on_enter", &ZoneEvent::on_enter);
}

void ZoneEvent::on_trigger_begin(GameObject& other) {
  if (!other.compare_tag(tag) || (once && fired_)) return;
  // Set before the handlers run, so with `once` an entry they cause is already ignored.
  fired_ = true;
  for (const UiHandler& handler : on_enter) handler.invoke(*this, "on_enter");
}

COLONY_REGISTER_COMPONENT(ZoneEvent)

}  // namespace colony
