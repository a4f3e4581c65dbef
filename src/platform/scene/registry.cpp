/*
 * Keeps the table of component types, searched by name or by C++ type. The name map owns the
 * records and the type map points at them; no method removes a record, so pointers handed out stay
 * valid.
 */
#include "platform/scene/registry.h"

#include <stdexcept>

namespace colony {

const FieldInfo* ComponentType::field(std::string_view field_name) const {
  for (const FieldInfo& f : fields)
    if (f.name == field_name) return &f;
  return nullptr;
}

const OperationInfo* ComponentType::operation(std::string_view operation_name) const {
  for (const OperationInfo& op : operations)
    if (op.name == operation_name) return &op;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::instance() {
  // Built on first use, so registrations from static initialisers find it ready whatever order
  // their files start in.
  static ComponentRegistry registry;
  return registry;
}

ComponentType& ComponentRegistry::add(ComponentType type) {
  // Thrown from a static initialiser, this ends the program at startup.
  if (by_name_.count(type.name)) throw std::logic_error("component type registered twice: " + type.name);
  auto owned = std::make_unique<ComponentType>(std::move(type));
  ComponentType& ref = *owned;
  by_type_[ref.type] = &ref;
  // The record stays put on the heap when its owner moves into the map, so ref remains good.
  by_name_.emplace(ref.name, std::move(owned));
  return ref;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [name, type] : by_name_) out.push_back(name);
  return out;
}

}  // namespace colony
