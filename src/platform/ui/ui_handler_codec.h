#pragma once
// Reading UI handlers from scene data. Include from a component's .cpp that lists a
// UiHandler field. Checked at load time: the component type and the operation exist,
// the argument is of the operation's kind, and (once every object exists) the target
// object carries that component.

#include "platform/scene/reflect.h"
#include "platform/ui/ui_handler.h"

namespace colony {

// `value_allowed`: a float operation may be bound without an argument (slider handlers).
void read_ui_handler(UiHandler& handler, const Json& j, LoadContext& context, bool value_allowed);

template <>
struct FieldCodec<UiHandler> {
  static constexpr const char* expected =
      "a handler (an object with \"target\", \"component\", \"operation\" and an optional \"argument\")";
  static void read(UiHandler& v, const Json& j, LoadContext& c) { read_ui_handler(v, j, c, false); }
  static void remap(UiHandler& v, const HandleRemap& map) {
    auto it = map.find(v.target.handle().key());
    if (it != map.end()) v.target.set_handle(it->second);
  }
};

}  // namespace colony
