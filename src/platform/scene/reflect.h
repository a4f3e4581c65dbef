/*
 * Turns a component's reflect function into the ComponentType record that loading, copying and
 * operation calls work from. The registration macro defines a static whose initialiser runs
 * register_component, which hands a TypeBuilder to reflect and then gives the finished record to
 * the registry. The builder wraps member pointers in functions that take a plain Component, and
 * the FieldCodec of the member's type supplies the JSON reading and, for references, the handle
 * remap. Readers report bad data through LoadContext::fail, which does not return, so the lines
 * after a check rely on it.
 */
#pragma once
// Included by a component's own .cpp to describe its fields and operations:
//
//   void Levels::reflect(TypeBuilder<Levels>& t) {
//     t.field("Player", &Levels::Player);
//     t.operation("Lvlup", &Levels::Lvlup);
//   }
//   COLONY_REGISTER_COMPONENT(Levels)

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"

namespace colony {

using Json = nlohmann::json;

// How a field type is read from scene data and re-pointed in a template copy.
template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<float> {
  static constexpr const char* expected = "a number";
  static void read(float& v, const Json& j, LoadContext& c) {
    // Whole numbers pass too, so 3 reads as 3.0.
    if (!j.is_number()) c.fail(expected);
    v = j.get<float>();
  }
};
template <>
struct FieldCodec<int> {
  static constexpr const char* expected = "a whole number";
  static void read(int& v, const Json& j, LoadContext& c) {
    // The JSON type decides, not the value: 2.0 is parsed as a float and is refused.
    if (!j.is_number_integer()) c.fail(expected);
    // Out of range would wrap to some other number without a word.
    const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                                             : j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX;
    // 3000000000 is unsigned and above 2147483647, so it fails; -5 takes the signed branch and
    // passes.
    if (!fits) c.fail("a whole number from -2147483648 to 2147483647");
    v = j.get<int>();
  }
};
template <>
struct FieldCodec<bool> {
  static constexpr const char* expected = "true or false";
  static void read(bool& v, const Json& j, LoadContext& c) {
    if (!j.is_boolean()) c.fail(expected);
    v = j.get<bool>();
  }
};
template <>
struct FieldCodec<std::string> {
  static constexpr const char* expected = "a string";
  static void read(std::string& v, const Json& j, LoadContext& c) {
    if (!j.is_string()) c.fail(expected);
    v = j.get<std::string>();
  }
};

// Writes N floats in a row from out. Callers pass the address of a vector's x, so this depends on
// the vector's members lying next to each other in order.
template <int N>
inline void read_floats(float* out, const Json& j, LoadContext& c, const char* expected) {
  if (!j.is_array() || j.size() != N) c.fail(expected);
  for (int i = 0; i < N; ++i) {
    if (!j[i].is_number()) {
      // Named at the entry, so the message says which one is not a number.
      c.push_place(std::to_string(i));
      // The place pushed above is not popped, because fail leaves the function.
      c.fail(std::string("a number here (") + expected + ")");
    }
    out[i] = j[i].get<float>();
  }
}
template <>
struct FieldCodec<Vec2> {
  static constexpr const char* expected = "a list of 2 numbers";
  static void read(Vec2& v, const Json& j, LoadContext& c) { read_floats<2>(&v.x, j, c, expected); }
};
template <>
struct FieldCodec<Vec3> {
  static constexpr const char* expected = "a list of 3 numbers";
  static void read(Vec3& v, const Json& j, LoadContext& c) { read_floats<3>(&v.x, j, c, expected); }
};
template <>
struct FieldCodec<Vec4> {
  static constexpr const char* expected = "a list of 4 numbers (a colour: red, green, blue, alpha)";
  static void read(Vec4& v, const Json& j, LoadContext& c) {
    // Three numbers leave out alpha and mean opaque: [1, 0.5, 0] reads as (1, 0.5, 0, 1). Other
    // lengths fall through to the check for four.
    if (j.is_array() && j.size() == 3) {
      read_floats<3>(&v.x, j, c, expected);
      v.w = 1.0f;
      return;
    }
    read_floats<4>(&v.x, j, c, expected);
  }
};

template <class T>
struct FieldCodec<Ref<T>> {
  static constexpr const char* expected = std::is_same_v<T, GameObject>
                                              ? "an object path (a string) or null"
                                              : "an object path (a string) to an object with that component, or null";
  static void read(Ref<T>& v, const Json& j, LoadContext& c) {
    // Cleared first, so the field reads empty until its object is resolved, and stays empty for
    // null.
    v.reset();
    if (j.is_null()) return;
    if (!j.is_string()) c.fail(expected);
    // The assignment runs later, once every object exists, and writes through this address. The
    // component and any list holding the field must not move before then.
    Ref<T>* target = &v;
    c.resolve_object(j.get<std::string>(), [target](GameObject& object) -> std::string {
      if constexpr (std::is_same_v<T, GameObject>) {
        *target = Ref<T>(object);
        return {};
      } else {
        // Takes the first component that is a T or derives from it.
        T* component = object.get_component<T>();
        if (!component) return "an object with the component this field needs";
        *target = Ref<T>(component);
        return {};
      }
    });
  }
  // A handle missing from the map points outside the copied template and is kept, so the copy
  // refers to the same object as its model.
  static void remap(Ref<T>& v, const HandleRemap& map) {
    auto it = map.find(v.handle().key());
    if (it != map.end()) v.set_handle(it->second);
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  // For a list of floats this reads "a list of a number". A nested list uses the inner short text
  // and reads "a list of a list".
  static inline const std::string expected_text = std::string("a list of ") + FieldCodec<T>::expected;
  static constexpr const char* expected = "a list";
  static void read(std::vector<T>& v, const Json& j, LoadContext& c) {
    if (!j.is_array()) c.fail(expected_text);
    v.clear();
    // Sized once, before any element is read: Ref elements hand out their addresses for later, and
    // growing the list afterwards would move them.
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      c.push_place(std::to_string(i));
      FieldCodec<T>::read(v[i], j[i], c);
      c.pop_place();
    }
  }
  // The requires clause removes this function for lists of plain values, so such fields get no
  // remap step.
  static void remap(std::vector<T>& v, const HandleRemap& map) requires requires(T& x) { FieldCodec<T>::remap(x, map); }
  {
    for (T& x : v) FieldCodec<T>::remap(x, map);
  }
};

template <class T>
concept RemappableField = requires(T& value, const HandleRemap& map) {
  FieldCodec<T>::remap(value, map);
};

template <class T>
class TypeBuilder {
 public:
  // Keeps a reference, so the record must stay where it is until reflect returns.
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  // C may be a base of T because the address of an inherited member has the base's member pointer
  // type, even when written with T's name.
  template <class M, class C>
  requires std::is_base_of_v<C, T> TypeBuilder& field(std::string name, M C::*member) {
    FieldInfo info;
    info.name = std::move(name);
    // A member type without a FieldCodec stops the build here, as the general template has no
    // definition.
    info.expected = FieldCodec<M>::expected;
    info.read = [member](Component& c, const Json& j, LoadContext& ctx) {
      // The cast is unchecked: callers must pass a component of the type this record describes.
      FieldCodec<M>::read(static_cast<T&>(c).*member, j, ctx);
    };
    if constexpr (RemappableField<M>) {
      info.remap = [member](Component& c, const HandleRemap& map) {
        FieldCodec<M>::remap(static_cast<T&>(c).*member, map);
      };
    }
    type_.fields.push_back(std::move(info));
    return *this;
  }

  TypeBuilder& operation(std::string name, void (T::*method)()) {
    return add_operation(std::move(name), ArgumentKind::None,
                         [method](Component& c, const OperationArgument&) { (static_cast<T&>(c).*method)(); });
  }
  // An argument of another kind is not converted: 2.5 given to an int operation calls it with 0,
  // as does a missing argument.
  TypeBuilder& operation(std::string name, void (T::*method)(int)) {
    return add_operation(std::move(name), ArgumentKind::Int, [method](Component& c, const OperationArgument& a) {
      (static_cast<T&>(c).*method)(std::holds_alternative<int>(a) ? std::get<int>(a) : 0);
    });
  }
  TypeBuilder& operation(std::string name, void (T::*method)(float)) {
    return add_operation(std::move(name), ArgumentKind::Float, [method](Component& c, const OperationArgument& a) {
      (static_cast<T&>(c).*method)(std::holds_alternative<float>(a) ? std::get<float>(a) : 0.0f);
    });
  }
  TypeBuilder& operation(std::string name, void (T::*method)(bool)) {
    return add_operation(std::move(name), ArgumentKind::Bool, [method](Component& c, const OperationArgument& a) {
      (static_cast<T&>(c).*method)(std::holds_alternative<bool>(a) && std::get<bool>(a));
    });
  }
  TypeBuilder& operation(std::string name, void (T::*method)(std::string)) {
    return add_operation(std::move(name), ArgumentKind::String, [method](Component& c, const OperationArgument& a) {
      (static_cast<T&>(c).*method)(std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : std::string());
    });
  }
  // The method gets a reference to a temporary that ends with the call, so it must copy the text
  // to keep it.
  TypeBuilder& operation(std::string name, void (T::*method)(const std::string&)) {
    return add_operation(std::move(name), ArgumentKind::String, [method](Component& c, const OperationArgument& a) {
      (static_cast<T&>(c).*method)(std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : std::string());
    });
  }

  // The function receives the field data and a world matrix but no component, so it has to work
  // without an instance.
  TypeBuilder& nav_geometry(std::function<void(const Json&, const Mat4&, NavSource&)> fn) {
    type_.nav_geometry = std::move(fn);
    return *this;
  }

 private:
  TypeBuilder& add_operation(std::string name, ArgumentKind kind,
                             std::function<void(Component&, const OperationArgument&)> call) {
    type_.operations.push_back(OperationInfo{std::move(name), kind, std::move(call)});
    return *this;
  }
  ComponentType& type_;
};

template <class T>
bool register_component(const char* name) {
  ComponentType type;
  type.name = name;
  type.type = typeid(T);
  type.steps = step_mask_of<T>();
  type.create = [] { return std::make_unique<T>(); };
  // Types that cannot be copied leave clone empty, and Scene::instantiate refuses a model that
  // holds one.
  if constexpr (std::is_copy_constructible_v<T>) {
    type.clone = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
  }
  TypeBuilder<T> builder(type);
  // reflect must finish before add, which moves the record away.
  T::reflect(builder);
  ComponentRegistry::instance().add(std::move(type));
  // The value only serves to initialise the macro's static.
  return true;
}

}  // namespace colony

// T must be a plain name without "::", since it is pasted into an identifier. The same text
// becomes the name the type is found by.
#define COLONY_REGISTER_COMPONENT(T)                                                       \
  namespace {                                                                              \
  [[maybe_unused]] const bool colony_registered_##T = ::colony::register_component<T>(#T); \
  }
