/*
 * Changes one object's own state and passes on whatever others must hear about. Tag, activation
 * and parent changes go to the scene, which owns the indexes and runs component steps. Pose and
 * layer changes of tracked objects go to one shared list of handles. pose_changed and set_layer
 * fill that list, and take_moved_tracked empties it and clears the pose_listed_ flags, so an
 * object is listed at most once between two takes.
 */
#include "platform/scene/game_object.h"

#include <algorithm>

#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace colony {

namespace {
// Holds handles and not pointers, so an object destroyed while it is listed leaves an entry that
// resolves to null.
std::vector<Handle>& moved_tracked() {
  static std::vector<Handle> list;
  return list;
}
}  // namespace

void GameObject::pose_changed() {
  if (pose_tracked_ && !pose_listed_) {
    pose_listed_ = true;
    moved_tracked().push_back(handle());
  }
  // Children are visited even when this object is untracked or already listed, since a tracked
  // child may not be listed yet.
  for (auto& child : children_) child->pose_changed();
}

const std::vector<Handle>& GameObject::take_moved_tracked() {
  // The two lists trade places, so once both have grown taking allocates nothing
  // (rays take the list, and bodies that move themselves cast rays every step).
  static std::vector<Handle> taken;
  taken.clear();
  taken.swap(moved_tracked());
  // Entries of destroyed objects are skipped here but stay in the returned list, so the caller
  // must resolve each handle too.
  for (Handle h : taken)
    if (auto* o = static_cast<GameObject*>(resolve_handle(h))) o->pose_listed_ = false;
  return taken;
}

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  // Components go first, then children: nothing of a child outlives its parent's data.
  components_.clear();
  children_.clear();
}

void GameObject::set_tag(std::string tag) {
  if (tag == tag_) return;
  tag_ = std::move(tag);
  scene_->index_tag(*this);
}

void GameObject::set_layer(int layer) {
  const int clamped = std::clamp(layer, 0, 31);
  if (clamped == layer_) return;
  layer_ = clamped;
  // Physics takes the layer with the pose: list the object so rays see the new layer.
  if (pose_tracked_ && !pose_listed_) {
    pose_listed_ = true;
    moved_tracked().push_back(handle());
  }
}

void GameObject::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  scene_->update_hierarchy_state(*this, parent_ ? parent_->active_in_hierarchy_ : true);
  scene_->notify_activation(*this, active);
}

void GameObject::set_parent(GameObject* parent, bool keep_world) {
  if (parent == parent_) return;
  // Going under itself or its own descendant would close a loop that the parent walks never leave,
  // so the call does nothing.
  if (parent && (parent == this || parent->is_descendant_of(*this))) return;
  // The world pose has to be read while the old parent is still in place.
  const Vec3 world_position = transform_.position();
  const Quat world_rotation = transform_.rotation();
  scene_->adopt(scene_->detach(*this), parent);
  // Scene order depends on the ancestors' order keys, so the tag lists of the whole moved subtree
  // must be sorted again.
  scene_->reorder_tags(*this);
  if (keep_world) {
    transform_.set_position(world_position);
    transform_.set_rotation(world_rotation);
  }
  pose_changed();
  if (parent && parent->doomed_ && !doomed_) {
    scene_->teardown_tree(*this);  // goes with its new parent
    return;
  }
  if (!is_template_) scene_->update_hierarchy_state(*this, parent ? parent->active_in_hierarchy_ : true);
}

GameObject* GameObject::find_child(std::string_view name) const {
  for (auto& child : children_)
    if (child->name_ == name) return child.get();
  return nullptr;
}

GameObject* GameObject::find(std::string_view path) const {
  const GameObject* node = this;
  while (!path.empty() && node) {
    const size_t slash = path.find('/');
    // Without a slash this takes all that is left. "A/B" gives "A" and leaves "B", then gives "B"
    // and leaves nothing, which ends the loop. An empty path returns this object.
    const std::string_view part = path.substr(0, slash);
    node = node->find_child(part);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(node);
}

std::string GameObject::path() const {
  std::string out = name_;
  for (const GameObject* p = parent_; p; p = p->parent_) out.insert(0, p->name_ + '/');
  if (is_template_) out.insert(0, 1, '#');
  return out;
}

bool GameObject::is_descendant_of(const GameObject& ancestor) const {
  for (const GameObject* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

Component& GameObject::attach(std::unique_ptr<Component> component, uint8_t steps, const ComponentType* type) {
  Component& ref = *component;
  ref.object_ = this;
  ref.steps_ = steps;
  // typeid looks at the component's dynamic type, and a type that was never registered leaves
  // type_ null.
  ref.type_ = type ? type : ComponentRegistry::instance().find(typeid(ref));
  components_.push_back(std::move(component));
  // Registration comes last because it may run awake at once, which needs the owner and the type
  // in place.
  scene_->register_component(ref);
  return ref;
}

}  // namespace colony
