/*
 * Gives each entity a slot in one process-wide table for as long as it lives, and turns handles
 * back into pointers. The Entity constructor takes a slot and the destructor returns it with a
 * raised generation, so resolve_handle can tell an old handle from one to the slot's next
 * occupant.
 */
#include "platform/scene/handle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace colony {
namespace {

struct Slot {
  Entity* entity = nullptr;
  uint32_t generation = 1;
};

// Main thread only: the background loader parses data and never creates entities.
struct HandleTable {
  std::vector<Slot> slots{Slot{}};  // index 0 is never used, so a zero handle is empty
  std::vector<uint32_t> free;

  Handle add(Entity* entity) {
    uint32_t index;
    if (!free.empty()) {
      index = free.back();
      free.pop_back();
    } else {
      index = static_cast<uint32_t>(slots.size());
      slots.emplace_back();
    }
    slots[index].entity = entity;
    return Handle{index, slots[index].generation};
  }

  void remove(Handle handle) {
    Slot& slot = slots[handle.index];
    slot.entity = nullptr;
    // An entity at {5, 1} leaves slot 5 at generation 2. The next one there gets {5, 2}, and {5,
    // 1} no longer matches.
    ++slot.generation;
    free.push_back(handle.index);
  }
};

HandleTable& table() {
  static HandleTable t;
  return t;
}

std::string readable_name(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string text = status == 0 && name ? name.get() : type.name();
  if (text.rfind("colony::", 0) == 0) text = text.substr(8);
  return text;
}

}  // namespace

Entity::Entity() : handle_(table().add(this)) {}

// A base destructor runs last, so the handle still resolves while the derived destructors run.
Entity::~Entity() { table().remove(handle_); }

Entity* resolve_handle(Handle handle) {
  const HandleTable& t = table();
  if (handle.index == 0 || handle.index >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[handle.index];
  return slot.generation == handle.generation ? slot.entity : nullptr;
}

void throw_missing_reference(const std::type_info& type) {
  throw MissingReference("missing reference to a " + readable_name(type));
}

}  // namespace colony
