#pragma once
// A binding from a UI control to a public operation of a component, by name, as the
// scene data gives it:
//   {"target": "Menu/Manager", "component": "manuscript", "operation": "levelselector", "argument": 3}
// The loader checks the binding (see ui_handler_codec.h); calling it runs the
// operation the way the engine runs any component call, so a missing reference
// ends this handler only.

#include <optional>
#include <string>
#include <string_view>

#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"
#include "platform/scene/registry.h"

namespace colony {

struct UiHandler {
  std::string target_path;
  std::string component;
  std::string operation;
  OperationArgument argument;  // empty when the scene gives none
  Ref<GameObject> target;
  const ComponentType* component_type = nullptr;
  const OperationInfo* operation_info = nullptr;

  // A handler made in code. Throws std::invalid_argument when the target has no such
  // component, the component no such operation, or the argument does not fit it.
  // `value_allowed`: a float operation may go without an argument (it gets a slider's value).
  static UiHandler bind(GameObject& target, std::string_view component, std::string_view operation,
                        OperationArgument argument = {}, bool value_allowed = false);

  // Calls the operation on the target's component. `value` goes to a float operation
  // that was bound without an argument. Failures are logged against `source`.
  void invoke(Component& source, const char* step, std::optional<float> value = std::nullopt) const;

  // "" when `argument` suits the operation, else what was expected.
  static std::string check_argument(const OperationInfo& operation, const OperationArgument& argument,
                                    bool value_allowed);
};

}  // namespace colony
