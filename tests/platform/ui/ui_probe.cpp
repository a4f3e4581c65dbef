/*
 * Publishes UiProbe's operations under the names that handlers use and registers the component, so
 * scene text can create it by type.
 */
#include "platform/scene/reflect.h"
#include "ui_fixture.h"

namespace colony::test {

void UiProbe::reflect(TypeBuilder<UiProbe>& t) {
  t.operation("ping", &UiProbe::ping);
  t.operation("take_int", &UiProbe::take_int);
  t.operation("take_float", &UiProbe::take_float);
  t.operation("take_bool", &UiProbe::take_bool);
  t.operation("take_string", &UiProbe::take_string);
}

COLONY_REGISTER_COMPONENT(UiProbe)

}  // namespace colony::test
