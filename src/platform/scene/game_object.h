#pragma once
// A scene object: name, tag, layer, active flag, transform, components and ordered
// children. The scene owns root objects; an object owns its children and components.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/block_pool.h"
#include "platform/scene/component.h"
#include "platform/scene/front_list.h"
#include "platform/scene/transform.h"

namespace colony {

class Scene;
struct SceneTagList;

inline constexpr std::string_view kUntagged = "Untagged";

// Objects, their components and their lists live in the block pool: a copy of a template
// made after another was destroyed takes the memory the old one left.
class GameObject final : public Entity, public PoolAllocated {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag);
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer);

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }

  GameObject* parent() const { return parent_; }
  size_t child_count() const { return children_.size(); }
  GameObject& child(size_t index) const { return *children_.at(index); }
  const FrontList<std::unique_ptr<GameObject>>& children() const { return children_; }
  // Keeps the world pose unless keep_world is false. nullptr makes it a root.
  void set_parent(GameObject* parent, bool keep_world = true);
  // Direct child by name, inactive children included.
  GameObject* find_child(std::string_view name) const;
  // Descendant by a path of names separated by '/'.
  GameObject* find(std::string_view path) const;
  // Names from the scene root, separated by '/'.
  std::string path() const;
  bool is_descendant_of(const GameObject& ancestor) const;

  template <class T>
  T* get_component() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Like get_component, but a missing component ends the call as a missing reference.
  template <class T>
  T& require_component() const {
    if (T* t = get_component<T>()) return *t;
    throw_missing_reference(typeid(T));
  }
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const;

  template <class T, class... Args>
  T& add_component(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    attach(std::move(component), step_mask_of<T>(), nullptr);
    return ref;
  }
  // For the registry: the mask comes from the component's type record.
  Component& attach(std::unique_ptr<Component> component, uint8_t steps, const ComponentType* type);
  const PooledVector<std::unique_ptr<Component>>& components() const { return components_; }

  // Engine areas that mirror poses (physics) track objects: a tracked object whose
  // pose, or an ancestor's, changes is listed until the area takes the list.
  void set_pose_tracked(bool tracked) { pose_tracked_ = tracked; }
  bool pose_tracked() const { return pose_tracked_; }
  // The list stays valid until the next call.
  static const std::vector<Handle>& take_moved_tracked();
  void pose_changed();

  bool is_template() const { return is_template_; }
  bool destroy_pending() const { return destroy_pending_; }
  // Stable id for engine subsystems (physics owner keys, traces).
  uint64_t id() const { return handle().key(); }

 private:
  friend class Scene;
  friend class Component;
  GameObject(Scene& scene, std::string name);

  Scene* scene_;
  std::string name_;
  std::string tag_{kUntagged};
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool is_template_ = false;
  bool destroy_pending_ = false;
  bool survives_ = false;
  bool pending_activation_ = false;
  bool pose_tracked_ = false;
  bool pose_listed_ = false;  // created by a load or a copy that has not finished
  bool doomed_ = false;       // torn down, freed at the end of the destruction pass
  GameObject* parent_ = nullptr;
  SceneTagList* tag_list_ = nullptr;
  uint32_t tag_slot_ = 0;
  // Rises along its parent's (or the scene's) list, so that the list stays sorted by it
  // when objects leave it and nothing needs renumbering.
  uint64_t order_key_ = 0;
  Transform transform_;
  FrontList<std::unique_ptr<GameObject>> children_;
  FrontList<uint64_t> child_keys_;  // the children's order keys, searched without touching them
  PooledVector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_ && !is_template_) return nullptr;
  if (T* t = get_component<T>()) return t;
  for (auto& child : children_) {
    if (!include_inactive && !child->active_self_) continue;
    if (T* t = child->get_component_in_children<T>(include_inactive)) return t;
  }
  return nullptr;
}

}  // namespace colony
