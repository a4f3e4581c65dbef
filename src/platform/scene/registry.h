#pragma once
// Component types by name: each type lists its fields and public operations once, in
// its own file (see reflect.h), and that one table feeds the scene loader, the UI
// handler binding, template copies and the trace.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/math/math.h"
#include "platform/memory/block_pool.h"
#include "platform/scene/handle.h"

namespace colony {

class Component;
class GameObject;

// What a field reader needs from the loader: deferred reference resolution, the
// assets folder, and errors that name the file and the place in it.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Calls `assign` once every object exists. Paths are from the scene root
  // ("World/Queen"); "#Name/child" addresses a template and its parts.
  // `assign` returns an error text, or "" when the object suits the field.
  virtual void resolve_object(const std::string& path, std::function<std::string(GameObject&)> assign) = 0;
  // The place in the file, for errors: fields and list indices are pushed as they are read.
  virtual void push_place(const std::string& key) = 0;
  virtual void pop_place() = 0;
  virtual std::string asset_path(const std::string& relative) const = 0;
  [[noreturn]] virtual void fail(const std::string& expected) const = 0;
};

// Handles of template parts mapped to the handles of their copies.
using HandleRemap = PooledMap<uint64_t, Handle>;

using OperationArgument = std::variant<std::monostate, int, float, bool, std::string>;
enum class ArgumentKind { None, Int, Float, Bool, String };

struct FieldInfo {
  std::string name;
  std::string expected;  // "a number", "a list of object paths", ... for error messages
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
  std::function<void(Component&, const HandleRemap&)> remap;  // empty when the field holds no references
};

struct OperationInfo {
  std::string name;
  ArgumentKind argument = ArgumentKind::None;
  std::function<void(Component&, const OperationArgument&)> call;
};

// Triangles of a component that the walkable mesh is built from (colliders marked
// navigation static), computed from scene data on the loading thread.
struct NavSource {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
};

struct ComponentType {
  std::string name;
  std::type_index type{typeid(void)};
  uint8_t steps = 0;
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> clone;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // Optional: adds world-space triangles for the navigation mesh.
  std::function<void(const nlohmann::json& fields, const Mat4& world, NavSource& out)> nav_geometry;

  const FieldInfo* field(std::string_view field_name) const;
  const OperationInfo* operation(std::string_view operation_name) const;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& instance();
  ComponentType& add(ComponentType type);
  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index type) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> by_name_;
  std::unordered_map<std::type_index, ComponentType*> by_type_;
};

}  // namespace colony
