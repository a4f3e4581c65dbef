#pragma once
// Weak handles with a generation count. A handle names a slot of one process-wide
// table; destroying the entity bumps the slot's generation, so every handle to it
// reads empty from then on and none dangles.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/time/step_fault.h"

namespace colony {

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const Handle&) const = default;
  uint64_t key() const { return (static_cast<uint64_t>(generation) << 32) | index; }
  static Handle from_key(uint64_t key) {
    return Handle{static_cast<uint32_t>(key & 0xffffffffu), static_cast<uint32_t>(key >> 32)};
  }
};

class Entity {
 public:
  Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;
  virtual ~Entity();
  Handle handle() const { return handle_; }

 private:
  Handle handle_;
};

Entity* resolve_handle(Handle handle);
[[noreturn]] void throw_missing_reference(const std::type_info& type);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* pointer) : handle_(pointer ? pointer->handle() : Handle{}) {}
  Ref(T& object) : handle_(object.handle()) {}
  template <class U>
  requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : handle_(other.handle()) {}

  T* get() const { return static_cast<T*>(resolve_handle(handle_)); }
  T* operator->() const { return &deref(); }
  T& operator*() const { return deref(); }
  T& deref() const {
    T* p = get();
    if (!p) throw_missing_reference(typeid(T));
    return *p;
  }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* other) const { return get() == other; }
  void reset() { handle_ = {}; }
  Handle handle() const { return handle_; }
  void set_handle(Handle handle) { handle_ = handle; }

 private:
  Handle handle_;
};

// `items.at(i)` for lists of designer data, with the engine's rule: an index outside
// the list ends the current call like a missing reference.
template <class Vector>
decltype(auto) element(Vector& items, long long index) {
  if (index < 0 || static_cast<unsigned long long>(index) >= items.size())
    throw IndexOutsideList("index " + std::to_string(index) + " outside a list of " + std::to_string(items.size()));
  return items[static_cast<size_t>(index)];
}

}  // namespace colony
