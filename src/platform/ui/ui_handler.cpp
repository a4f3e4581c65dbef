/*
 * Binds a UI control to a named component operation and calls it later. A binding comes either
 * from bind, in code, which throws on a mistake, or from read_ui_handler, which reports it to the
 * load context. Both look up the component type first, then the operation on that type, then check
 * the argument against the operation's kind. invoke relies on the two looked-up pointers but
 * searches the target for the component at every call, so a component removed since then is
 * noticed.
 */
#include "platform/ui/ui_handler.h"

#include <stdexcept>

#include "platform/scene/scene.h"
#include "platform/ui/ui_handler_codec.h"

namespace colony {
namespace {

const char* kind_text(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::None:
      return "no argument";
    case ArgumentKind::Int:
      return "a whole number";
    case ArgumentKind::Float:
      return "a number";
    case ArgumentKind::Bool:
      return "true or false";
    case ArgumentKind::String:
      return "a string";
  }
  return "?";
}

// An argument holding std::monostate falls through every test and counts as None.
ArgumentKind kind_of(const OperationArgument& argument) {
  if (std::holds_alternative<int>(argument)) return ArgumentKind::Int;
  if (std::holds_alternative<float>(argument)) return ArgumentKind::Float;
  if (std::holds_alternative<bool>(argument)) return ArgumentKind::Bool;
  if (std::holds_alternative<std::string>(argument)) return ArgumentKind::String;
  return ArgumentKind::None;
}

Component* component_of_type(const GameObject& object, const ComponentType& type) {
  for (auto& c : object.components())
    if (c->type() == &type) return c.get();
  return nullptr;
}

std::string has_component_text(const std::string& component) {
  return "an object with a \"" + component + "\" component";
}

std::string expected_argument_text(const OperationInfo& operation) {
  if (operation.argument == ArgumentKind::None) return "no \"argument\" (" + operation.name + " takes none)";
  return std::string(kind_text(operation.argument)) + " as the \"argument\" of " + operation.name;
}

}  // namespace

std::string UiHandler::check_argument(const OperationInfo& operation, const OperationArgument& argument,
                                      bool value_allowed) {
  const ArgumentKind given = kind_of(argument);
  if (given == operation.argument) return {};
  // The one accepted mismatch: a float operation left without an argument, whose value is supplied
  // at the call.
  if (given == ArgumentKind::None && operation.argument == ArgumentKind::Float && value_allowed) return {};
  return expected_argument_text(operation);
}

UiHandler UiHandler::bind(GameObject& target, std::string_view component, std::string_view operation,
                          OperationArgument argument, bool value_allowed) {
  UiHandler h;
  h.target_path = target.path();
  h.component = component;
  h.operation = operation;
  h.component_type = ComponentRegistry::instance().find(component);
  if (!h.component_type) throw std::invalid_argument("unknown component type \"" + h.component + "\"");
  h.operation_info = h.component_type->operation(operation);
  if (!h.operation_info) throw std::invalid_argument(h.component + " has no operation \"" + h.operation + "\"");
  // Widens a whole number before the check, which compares kinds exactly: 3 bound to a float
  // operation becomes 3.0f instead of being refused.
  if (std::holds_alternative<int>(argument) && h.operation_info->argument == ArgumentKind::Float)
    argument = static_cast<float>(std::get<int>(argument));
  if (std::string problem = check_argument(*h.operation_info, argument, value_allowed); !problem.empty())
    throw std::invalid_argument("expected " + problem);
  if (!component_of_type(target, *h.component_type))
    throw std::invalid_argument(h.target_path + " is not " + has_component_text(h.component));
  h.argument = std::move(argument);
  h.target = Ref<GameObject>(target);
  return h;
}

void UiHandler::invoke(Component& source, const char* step, std::optional<float> value) const {
  Scene::guarded(source, step, [&] {
    // Thrown inside the guarded call, so an unbound handler is dealt with like any other failing
    // one.
    if (!operation_info || !component_type) throw MissingReference("a handler that was never bound");
    GameObject& object = target.deref();
    Component* found = component_of_type(object, *component_type);
    if (!found) throw MissingReference(object.path() + " has no " + component);
    // Without a bound argument the caller's value is passed on, or 0 when the caller has none.
    if (std::holds_alternative<std::monostate>(argument) && operation_info->argument == ArgumentKind::Float)
      operation_info->call(*found, value.value_or(0.0f));
    else
      operation_info->call(*found, argument);
  });
}

void read_ui_handler(UiHandler& handler, const Json& j, LoadContext& c, bool value_allowed) {
  // Starts from an empty handler, so nothing from an earlier value survives, such as an argument
  // this JSON leaves out.
  handler = UiHandler{};
  if (!j.is_object()) c.fail(FieldCodec<UiHandler>::expected);
  // Unknown keys are refused before anything is read. A misspelled "argument" would otherwise be
  // ignored and the operation would run without it.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key != "target" && key != "component" && key != "operation" && key != "argument") {
      c.push_place(key);
      c.fail("no key \"" + key + "\" (a handler has target, component, operation and argument)");
    }
  }
  auto text_at = [&](const char* key) {
    auto it = j.find(key);
    // The place is pushed before the check, so a failure names the key even when it is absent.
    c.push_place(key);
    if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) c.fail("a non-empty string");
    std::string value = it->get<std::string>();
    c.pop_place();
    return value;
  };
  handler.target_path = text_at("target");
  handler.component = text_at("component");
  handler.operation = text_at("operation");

  c.push_place("component");
  handler.component_type = ComponentRegistry::instance().find(handler.component);
  // The lookup below goes through this pointer, so c.fail must not return when the type is
  // unknown.
  if (!handler.component_type) c.fail("a known component type, not \"" + handler.component + "\"");
  c.pop_place();

  c.push_place("operation");
  handler.operation_info = handler.component_type->operation(handler.operation);
  if (!handler.operation_info)
    c.fail("an operation of " + handler.component + "; it has no \"" + handler.operation + "\"");
  c.pop_place();

  const OperationInfo& op = *handler.operation_info;
  if (auto it = j.find("argument"); it != j.end()) {
    c.push_place("argument");
    // No number is rounded: 3.5 for an Int operation fails, while 3 for a Float operation passes
    // the next test and is stored as 3.0f.
    if (it->is_number_integer() && op.argument == ArgumentKind::Int)
      handler.argument = it->get<int>();
    else if (it->is_number() && op.argument == ArgumentKind::Float)
      handler.argument = it->get<float>();
    else if (it->is_boolean() && op.argument == ArgumentKind::Bool)
      handler.argument = it->get<bool>();
    else if (it->is_string() && op.argument == ArgumentKind::String)
      handler.argument = it->get<std::string>();
    else
      c.fail(expected_argument_text(op));
    c.pop_place();
  } else if (std::string problem = UiHandler::check_argument(op, handler.argument, value_allowed); !problem.empty()) {
    c.fail(problem);
  }

  c.push_place("target");
  UiHandler* out = &handler;
  // The callback keeps a pointer to the handler, so the handler must stay at the same address
  // until the callback has run. It returns an empty string on success, otherwise what was expected
  // of the target.
  c.resolve_object(handler.target_path, [out](GameObject& object) -> std::string {
    if (!component_of_type(object, *out->component_type)) return has_component_text(out->component);
    out->target = Ref<GameObject>(object);
    return {};
  });
  c.pop_place();
}

}  // namespace colony
