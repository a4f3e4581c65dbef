#include "platform/scene/scene.h"

#include <algorithm>
#include <unordered_set>

#include "platform/debug/log.h"
#include "platform/scene/registry.h"
#include "platform/time/time.h"

namespace colony {
namespace {
Scene* g_current = nullptr;

size_t count_tree(const GameObject& object) {
  size_t n = 1;
  for (auto& child : object.children()) n += count_tree(*child);
  return n;
}

std::function<void(GameObject&, bool)> g_activation_observer;
// Deferred calls are due within this much of their time (float frame times add up).
constexpr double kDueTolerance = 1e-6;
}  // namespace

Scene::Scene() { g_current = this; }

Scene::~Scene() {
  // Objects first (their components may still talk to systems), then the systems.
  for (auto& root : roots_) unregister_tree(*root);
  roots_.clear();
  templates_.clear();
  systems_.clear();
  if (g_current == this) g_current = nullptr;
}

Scene* Scene::current() { return g_current; }

void Scene::set_activation_observer(std::function<void(GameObject&, bool)> observer) {
  g_activation_observer = std::move(observer);
}

void Scene::notify_activation(GameObject& object, bool active) {
  if (g_activation_observer && !object.is_template_ && !object.pending_activation_)
    g_activation_observer(object, active);
}

void Scene::report_failure(const Component& component, const char* step, const std::exception& error) {
  const std::string where = component.object_ ? component.object_->path() : std::string("?");
  log::warning(std::string(component.type_name()) + "." + step + " on " + where + " ended: " + error.what());
}

GameObject& Scene::create_object(std::string name, GameObject* parent) {
  std::unique_ptr<GameObject> object(new GameObject(*this, std::move(name)));
  GameObject& ref = *object;
  if (parent) {
    ref.parent_ = parent;
    ref.is_template_ = parent->is_template_;
    ref.pending_activation_ = parent->pending_activation_;
    parent->children_.push_back(std::move(object));
  } else {
    roots_.push_back(std::move(object));
  }
  if (!ref.is_template_) ++object_count_;  // the parts of templates are not in the scene
  if (activation_held_ > 0 && !ref.is_template_ && !ref.pending_activation_) {
    ref.pending_activation_ = true;
    awaiting_activation_.push_back(&ref);
  }
  if (!ref.is_template_ && !ref.pending_activation_)
    update_hierarchy_state(ref, parent ? parent->active_in_hierarchy_ : true);
  return ref;
}

GameObject& Scene::create_template(std::string name) {
  std::unique_ptr<GameObject> object(new GameObject(*this, std::move(name)));
  object->is_template_ = true;
  GameObject& ref = *object;
  templates_.push_back(std::move(object));
  return ref;
}

GameObject* Scene::find_template(std::string_view name) const {
  for (auto& t : templates_)
    if (t->name_ == name) return t.get();
  return nullptr;
}

std::unique_ptr<GameObject> Scene::clone_tree(const GameObject& model, GameObject* parent, HandleRemap& remap,
                                              std::vector<std::pair<Component*, const Component*>>& pairs) {
  std::unique_ptr<GameObject> copy(new GameObject(*this, model.name_));
  ++object_count_;
  copy->tag_ = model.tag_;
  copy->layer_ = model.layer_;
  copy->active_self_ = model.active_self_;
  copy->pending_activation_ = true;
  copy->parent_ = parent;
  copy->transform_.copy_local_from(model.transform_);
  remap[model.handle().key()] = copy->handle();
  for (auto& component : model.components_) {
    const ComponentType* type = component->type_;
    if (!type || !type->clone)
      throw std::runtime_error("a " + std::string(component->type_name()) + " cannot be copied");
    std::unique_ptr<Component> c = type->clone(*component);
    c->enabled_ = component->enabled_;
    Component& ref = copy->attach(std::move(c), type->steps, type);
    remap[component->handle().key()] = ref.handle();
    pairs.emplace_back(&ref, component.get());
  }
  for (auto& child : model.children_) copy->children_.push_back(clone_tree(*child, copy.get(), remap, pairs));
  return copy;
}

namespace {
// Checked before anything is made, so a failed copy leaves no half-made objects behind.
void check_copyable(const GameObject& model) {
  for (auto& component : model.components()) {
    const ComponentType* type = component->type();
    if (!type || !type->clone)
      throw std::runtime_error("a " + std::string(component->type_name()) + " on " + model.path() +
                               " cannot be copied");
  }
  for (auto& child : model.children()) check_copyable(*child);
}
}  // namespace

GameObject& Scene::instantiate(const GameObject& model, Vec3 position, Quat rotation, GameObject* parent) {
  check_copyable(model);
  HandleRemap remap;
  std::vector<std::pair<Component*, const Component*>> pairs;
  std::unique_ptr<GameObject> copy = clone_tree(model, parent, remap, pairs);
  for (auto& [component, original] : pairs) {
    for (const FieldInfo& field : component->type_->fields)
      if (field.remap) field.remap(*component, remap);
  }
  GameObject& ref = *copy;
  if (parent)
    parent->children_.push_back(std::move(copy));
  else
    roots_.push_back(std::move(copy));
  ref.transform_.set_position(position);
  ref.transform_.set_rotation(rotation);
  std::function<void(GameObject&)> release = [&](GameObject& o) {
    o.pending_activation_ = false;
    for (auto& child : o.children_) release(*child);
  };
  release(ref);
  if (activation_held_ > 0) {
    ref.pending_activation_ = true;
    awaiting_activation_.push_back(&ref);
  } else {
    update_hierarchy_state(ref, parent ? parent->active_in_hierarchy_ : true);
  }
  return ref;
}

void Scene::register_component(Component& component) {
  if (component.object_->is_template_) return;  // a model runs nothing; its copies register
  if (component.steps_ & kStepUpdate) update_list_.push_back(&component);
  if (component.steps_ & kStepFixedUpdate) fixed_list_.push_back(&component);
  if (component.steps_ & kStepLateUpdate) late_list_.push_back(&component);
  GameObject& object = *component.object_;
  if (object.active_in_hierarchy_) {
    component.awoken_ = true;
    guarded(component, "awake", [&] { component.awake(); });
    if (component.enabled_ && object.active_in_hierarchy_ && !component.live_) become_live(component);
  }
}

void Scene::become_live(Component& component) {
  component.live_ = true;
  guarded(component, "on_enable", [&] { component.on_enable(); });
  if (!component.started_) start_queue_.push_back(&component);
}

void Scene::become_dead(Component& component) {
  component.live_ = false;
  guarded(component, "on_disable", [&] { component.on_disable(); });
}

void Scene::update_hierarchy_state(GameObject& object, bool parent_active) {
  const bool now = parent_active && object.active_self_ && !object.is_template_ && !object.pending_activation_;
  if (now == object.active_in_hierarchy_) return;
  object.active_in_hierarchy_ = now;
  if (now) {
    for (size_t i = 0; i < object.components_.size() && object.active_in_hierarchy_; ++i) {
      Component& c = *object.components_[i];
      if (!c.awoken_) {
        c.awoken_ = true;
        guarded(c, "awake", [&] { c.awake(); });
      }
      if (c.enabled_ && object.active_in_hierarchy_ && !c.live_) become_live(c);
    }
  } else {
    for (size_t i = 0; i < object.components_.size(); ++i) {
      Component& c = *object.components_[i];
      if (c.live_) become_dead(c);
      c.routines_.stop_all();
    }
  }
  for (size_t i = 0; i < object.children_.size(); ++i)
    update_hierarchy_state(*object.children_[i], object.active_in_hierarchy_);
}

void Scene::release_activation() {
  if (activation_held_ == 0 || --activation_held_ > 0) return;
  std::vector<Handle> roots;
  for (GameObject* o : awaiting_activation_) roots.push_back(o->handle());
  awaiting_activation_.clear();
  std::function<void(GameObject&)> release = [&](GameObject& o) {
    o.pending_activation_ = false;
    for (auto& child : o.children_) release(*child);
  };
  for (Handle h : roots)
    if (auto* o = static_cast<GameObject*>(resolve_handle(h))) release(*o);
  // Creation steps in scene order, once every object of the load exists.
  for (Handle h : roots) {
    auto* o = static_cast<GameObject*>(resolve_handle(h));
    if (o) update_hierarchy_state(*o, o->parent_ ? o->parent_->active_in_hierarchy_ : true);
  }
}

void Scene::discard(std::vector<GameObject*> roots) {
  for (GameObject* root : roots) {
    std::erase(awaiting_activation_, root);
    if (!root->is_template_) object_count_ -= count_tree(*root);
    unregister_tree(*root);
    detach(*root);  // freed here
  }
  lists_dirty_ = true;
  destroy_pending();
}

void Scene::destroy(GameObject& object, float delay) {
  if (delay > 0.0f) {
    DeferredCall call;
    call.due = delay;
    call.owner = object.handle();
    call.operation = "destroy";
    call.destroy_object = true;
    add_deferred(std::move(call));
    return;
  }
  if (object.destroy_pending_) return;
  object.destroy_pending_ = true;
  destroy_queue_.push_back(object.handle());
}

void Scene::destroy(Component& component) {
  if (std::find(component_destroy_queue_.begin(), component_destroy_queue_.end(), component.handle()) ==
      component_destroy_queue_.end())
    component_destroy_queue_.push_back(component.handle());
}

void Scene::mark_survive(GameObject& object) {
  GameObject* root = &object;
  if (root->parent_) root->set_parent(nullptr);
  root->survives_ = true;
}

bool Scene::walk_active(const std::function<bool(GameObject&)>& visit) const {
  std::function<bool(GameObject&)> walk = [&](GameObject& o) -> bool {
    if (!o.active_in_hierarchy_) return true;
    if (!visit(o)) return false;
    for (size_t i = 0; i < o.children_.size(); ++i)
      if (!walk(*o.children_[i])) return false;
    return true;
  };
  for (size_t i = 0; i < roots_.size(); ++i)
    if (!walk(*roots_[i])) return false;
  return true;
}

GameObject* Scene::find_with_tag(std::string_view tag) const {
  GameObject* found = nullptr;
  walk_active([&](GameObject& o) {
    if (o.tag_ == tag) found = &o;
    return found == nullptr;
  });
  return found;
}

std::vector<GameObject*> Scene::find_all_with_tag(std::string_view tag) const {
  std::vector<GameObject*> out;
  walk_active([&](GameObject& o) {
    if (o.tag_ == tag) out.push_back(&o);
    return true;
  });
  return out;
}

GameObject* Scene::find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  const bool is_template = !head.empty() && head[0] == '#';
  const std::string_view name = is_template ? head.substr(1) : head;
  const auto& list = is_template ? templates_ : roots_;
  for (auto& root : list) {
    if (root->name_ != name) continue;
    if (slash == std::string_view::npos) return root.get();
    return root->find(path.substr(slash + 1));
  }
  return nullptr;
}

void Scene::run_starts() {
  for (size_t i = 0; i < start_queue_.size(); ++i) {
    Component* c = start_queue_[i];
    if (!c || c->started_ || !c->live_) continue;
    c->started_ = true;
    guarded(*c, "start", [c] { c->start(); });
  }
  start_queue_.clear();
}

void Scene::run_fixed_updates() {
  const size_t n = fixed_list_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = fixed_list_[i];
    if (!c || !c->started_ || !c->enabled_ || !c->object_->active_in_hierarchy_) continue;
    guarded(*c, "fixed_update", [c] { c->fixed_update(); });
  }
}

void Scene::run_updates() {
  const size_t n = update_list_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = update_list_[i];
    if (!c || !c->started_ || !c->enabled_ || !c->object_->active_in_hierarchy_) continue;
    guarded(*c, "update", [c] { c->update(); });
  }
}

void Scene::run_late_updates() {
  const size_t n = late_list_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = late_list_[i];
    if (!c || !c->started_ || !c->enabled_ || !c->object_->active_in_hierarchy_) continue;
    guarded(*c, "late_update", [c] { c->late_update(); });
  }
}

void Scene::deliver_contact(ContactType kind, GameObject& a, GameObject& b) {
  const Handle ha = a.handle();
  const Handle hb = b.handle();
  auto deliver = [kind](GameObject& self, GameObject& other) {
    for (size_t i = 0; i < self.components_.size(); ++i) {
      // A deactivated object has no physics: once a handler hides either side, the
      // contact reaches no further handler.
      if (!self.active_in_hierarchy_ || !other.active_in_hierarchy_) return;
      Component& c = *self.components_[i];
      switch (kind) {
        case ContactType::Begin:
          guarded(c, "on_contact_begin", [&] { c.on_contact_begin(other); });
          break;
        case ContactType::Stay:
          guarded(c, "on_contact_stay", [&] { c.on_contact_stay(other); });
          break;
        case ContactType::TriggerBegin:
          guarded(c, "on_trigger_begin", [&] { c.on_trigger_begin(other); });
          break;
      }
    }
  };
  deliver(a, b);
  auto* a2 = static_cast<GameObject*>(resolve_handle(ha));
  auto* b2 = static_cast<GameObject*>(resolve_handle(hb));
  if (a2 && b2) deliver(*b2, *a2);
}

void Scene::add_deferred(DeferredCall call) {
  call.due += Time::game_time();
  call.sequence = ++deferred_sequence_;
  deferred_.push_back(std::move(call));
  std::push_heap(deferred_.begin(), deferred_.end(), DeferredLater{});
}

void Scene::fire_deferred_calls(double game_time) {
  const uint64_t limit = deferred_sequence_;  // calls made while firing wait for the next frame
  std::vector<DeferredCall> later;
  while (!deferred_.empty() && deferred_.front().due <= game_time + kDueTolerance) {
    std::pop_heap(deferred_.begin(), deferred_.end(), DeferredLater{});
    DeferredCall call = std::move(deferred_.back());
    deferred_.pop_back();
    if (call.sequence > limit) {
      later.push_back(std::move(call));
      continue;
    }
    Entity* owner = resolve_handle(call.owner);
    if (!owner) continue;
    if (call.destroy_object) {
      destroy(*static_cast<GameObject*>(owner));
      continue;
    }
    auto* component = static_cast<Component*>(owner);
    guarded(*component, call.operation.c_str(), call.call);
  }
  for (DeferredCall& call : later) {
    deferred_.push_back(std::move(call));
    std::push_heap(deferred_.begin(), deferred_.end(), DeferredLater{});
  }
}

void Scene::unregister_tree(GameObject& object) {
  for (auto& c : object.components_) {
    if (c->live_) {
      c->live_ = false;
      guarded(*c, "on_disable", [&] { c->on_disable(); });
    }
    c->routines_.stop_all();
    if (c->awoken_) guarded(*c, "on_destroy", [&] { c->on_destroy(); });
    Component* raw = c.get();
    std::replace(update_list_.begin(), update_list_.end(), raw, static_cast<Component*>(nullptr));
    std::replace(fixed_list_.begin(), fixed_list_.end(), raw, static_cast<Component*>(nullptr));
    std::replace(late_list_.begin(), late_list_.end(), raw, static_cast<Component*>(nullptr));
    std::replace(start_queue_.begin(), start_queue_.end(), raw, static_cast<Component*>(nullptr));
  }
  object.active_in_hierarchy_ = false;
  for (auto& child : object.children_) unregister_tree(*child);
  lists_dirty_ = true;
}

std::unique_ptr<GameObject> Scene::detach(GameObject& object) {
  auto& list = object.parent_ ? object.parent_->children_ : (object.is_template_ ? templates_ : roots_);
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  return owned;
}

void Scene::destroy_now(GameObject& object) {
  if (!object.is_template_) object_count_ -= count_tree(object);
  unregister_tree(object);
  detach(object);
}

void Scene::destroy_pending() {
  // Components first; each list may grow while on_destroy runs.
  for (size_t i = 0; i < component_destroy_queue_.size(); ++i) {
    auto* c = static_cast<Component*>(resolve_handle(component_destroy_queue_[i]));
    if (!c) continue;  // went with its object
    GameObject& o = *c->object_;
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == c; });
    if (it == o.components_.end()) continue;
    if (c->live_) become_dead(*c);
    c->routines_.stop_all();
    if (c->awoken_) guarded(*c, "on_destroy", [&] { c->on_destroy(); });
    std::replace(update_list_.begin(), update_list_.end(), c, static_cast<Component*>(nullptr));
    std::replace(fixed_list_.begin(), fixed_list_.end(), c, static_cast<Component*>(nullptr));
    std::replace(late_list_.begin(), late_list_.end(), c, static_cast<Component*>(nullptr));
    std::replace(start_queue_.begin(), start_queue_.end(), c, static_cast<Component*>(nullptr));
    o.components_.erase(it);
    lists_dirty_ = true;
  }
  component_destroy_queue_.clear();

  std::vector<Handle> handles;
  handles.swap(destroy_queue_);
  for (Handle h : handles)
    if (auto* o = static_cast<GameObject*>(resolve_handle(h))) destroy_now(*o);

  if (lists_dirty_) {
    for (auto* list : {&update_list_, &fixed_list_, &late_list_})
      list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
    lists_dirty_ = false;
  }
}

void Scene::unload() {
  for (auto& [type, system] : systems_) system->on_scene_unload();
  std::vector<Handle> doomed;
  for (auto& root : roots_)
    if (!root->survives_) doomed.push_back(root->handle());
  for (Handle h : doomed)
    if (auto* o = static_cast<GameObject*>(resolve_handle(h))) destroy_now(*o);
  templates_.clear();
  awaiting_activation_.clear();
  // What was asked to go before the change (a survivor too) goes now.
  destroy_pending();
  // Deferred calls of objects that are gone are dropped when they come due.
}

}  // namespace colony
