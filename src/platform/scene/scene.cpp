#include "platform/scene/scene.h"

#include <algorithm>
#include <utility>

#include "platform/debug/log.h"
#include "platform/scene/registry.h"
#include "platform/time/time.h"

namespace colony {
namespace {
Scene* g_current = nullptr;

std::function<void(GameObject&, bool)> g_activation_observer;
// Deferred calls are due within this much of their time (float frame times add up).
constexpr double kDueTolerance = 1e-6;
// A tag list closes its holes at once when they pass this many and half the list.
constexpr size_t kTagHoleSlack = 16;

// How deep into a destroyed tree its parts are fetched ahead (object, its lists, its
// components and children, their lists, ...).
constexpr int kPrefetchLevels = 5;

size_t depth_of(const GameObject* o) {
  size_t d = 0;
  for (; o->parent(); o = o->parent()) ++d;
  return d;
}
}  // namespace

Scene::Scene() { g_current = this; }

Scene::~Scene() {
  // Objects first (their components may still talk to systems), then the systems.
  for (auto& root : roots_) {
    teardown_tree(*root);
    doomed_.push_back(root.get());
  }
  for (auto& model : templates_) {
    teardown_tree(*model);
    doomed_.push_back(model.get());
  }
  free_doomed();
  roots_.clear();
  templates_.clear();
  root_keys_.clear();
  template_keys_.clear();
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

Scene::Siblings Scene::siblings_of(const GameObject& object) {
  if (GameObject* parent = object.parent_) return {&parent->children_, &parent->child_keys_};
  return object.is_template_ ? Siblings{&templates_, &template_keys_} : Siblings{&roots_, &root_keys_};
}

size_t Scene::position_in(const Siblings& list, const GameObject& object) {
  auto it = std::lower_bound(list.keys->begin(), list.keys->end(), object.order_key_);
  return static_cast<size_t>(it - list.keys->begin());
}

void Scene::adopt(std::unique_ptr<GameObject> object, GameObject* parent) {
  object->parent_ = parent;
  const Siblings list = siblings_of(*object);
  object->order_key_ = list.keys->empty() ? 0 : list.keys->back() + 1;
  list.keys->push_back(object->order_key_);
  list.items->push_back(std::move(object));
}

// Drops the emptied places of a list, and their keys. Those at the front (the oldest
// went first) go without moving the rest.
void Scene::close_up(const Siblings& list) {
  auto& items = *list.items;
  auto& keys = *list.keys;
  size_t first = 0;
  while (first < items.size() && !items[first]) ++first;
  items.drop_front(first);
  keys.drop_front(first);
  size_t kept = 0;
  while (kept < items.size() && items[kept]) ++kept;
  for (size_t i = kept; i < items.size(); ++i) {
    if (!items[i]) continue;
    if (kept != i) {
      items[kept] = std::move(items[i]);
      keys[kept] = keys[i];
    }
    ++kept;
  }
  items.resize(kept);
  keys.resize(kept);
}

GameObject& Scene::create_object(std::string name, GameObject* parent) {
  std::unique_ptr<GameObject> object(new GameObject(*this, std::move(name)));
  GameObject& ref = *object;
  if (parent) {
    ref.is_template_ = parent->is_template_;
    ref.pending_activation_ = parent->pending_activation_;
    ref.doomed_ = parent->doomed_;  // made by an on_destroy under what is going: goes with it
  }
  adopt(std::move(object), parent);
  if (ref.doomed_) return ref;
  if (!ref.is_template_) {
    ++object_count_;  // the parts of templates are not in the scene
    index_tag(ref);
  }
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
  adopt(std::move(object), nullptr);
  return ref;
}

GameObject* Scene::find_template(std::string_view name) const {
  for (auto& t : templates_)
    if (t->name_ == name) return t.get();
  return nullptr;
}

std::unique_ptr<GameObject> Scene::clone_tree(const GameObject& model, GameObject* parent, HandleRemap& remap,
                                              CopyPairs& pairs) {
  std::unique_ptr<GameObject> copy(new GameObject(*this, model.name_));
  copy->components_.reserve(model.components_.size());
  copy->children_.reserve(model.children_.size());
  copy->child_keys_.reserve(model.children_.size());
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
  for (auto& child : model.children_) adopt(clone_tree(*child, copy.get(), remap, pairs), copy.get());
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
  CopyPairs pairs;
  std::unique_ptr<GameObject> copy = clone_tree(model, parent, remap, pairs);
  for (auto& [component, original] : pairs) {
    for (const FieldInfo& field : component->type_->fields)
      if (field.remap) field.remap(*component, remap);
  }
  GameObject& ref = *copy;
  adopt(std::move(copy), parent);
  if (parent && parent->doomed_) {
    teardown_tree(ref);  // goes with its parent
    return ref;
  }
  ref.transform_.set_position(position);
  ref.transform_.set_rotation(rotation);
  // In the tree now: its place in scene order is known.
  auto release = [this](auto& self, GameObject& o) -> void {
    o.pending_activation_ = false;
    index_tag(o);
    for (auto& child : o.children_) self(self, *child);
  };
  release(release, ref);
  if (activation_held_ > 0) {
    ref.pending_activation_ = true;
    awaiting_activation_.push_back(&ref);
  } else {
    update_hierarchy_state(ref, parent ? parent->active_in_hierarchy_ : true);
  }
  return ref;
}

void Scene::add_step(StepList list, Component& component) {
  if (component.step_slots_[list] != kNoStepSlot) return;
  component.step_slots_[list] = static_cast<uint32_t>(steps_[list].size());
  steps_[list].push_back(&component);
}

void Scene::remove_steps(Component& component) {
  for (size_t list = 0; list < kStepListCount; ++list) {
    uint32_t& slot = component.step_slots_[list];
    if (slot == kNoStepSlot) continue;
    steps_[list][slot] = nullptr;
    slot = kNoStepSlot;
    ++step_holes_[list];
  }
}

void Scene::compact_steps() {
  // A list is closed up once its holes reach half of it: the passes skip holes without
  // looking behind them, and a frame that destroys a little does not pay for the whole
  // list (closing up renumbers every component that stays).
  for (size_t list = 0; list < kStepListCount; ++list) {
    auto& items = steps_[list];
    if (step_holes_[list] == 0 || step_holes_[list] * 2 < items.size()) continue;
    step_holes_[list] = 0;
    size_t kept = 0;
    for (Component* c : items) {
      if (!c) continue;
      c->step_slots_[list] = static_cast<uint32_t>(kept);
      items[kept++] = c;
    }
    items.resize(kept);
  }
}

void Scene::register_component(Component& component) {
  GameObject& object = *component.object_;
  // A model runs nothing (its copies register); nor does a part of what is being destroyed.
  if (object.is_template_ || object.doomed_) return;
  if (component.steps_ & kStepUpdate) add_step(kUpdateList, component);
  if (component.steps_ & kStepFixedUpdate) add_step(kFixedList, component);
  if (component.steps_ & kStepLateUpdate) add_step(kLateList, component);
  if (object.active_in_hierarchy_) {
    component.awoken_ = true;
    guarded(component, "awake", [&] { component.awake(); });
    if (component.enabled_ && object.active_in_hierarchy_ && !component.live_) become_live(component);
  }
}

void Scene::become_live(Component& component) {
  if (component.object_->doomed_) return;  // an on_destroy switching things back on
  component.live_ = true;
  guarded(component, "on_enable", [&] { component.on_enable(); });
  if (!component.started_ && !component.object_->doomed_) add_step(kStartList, component);
}

void Scene::become_dead(Component& component) {
  component.live_ = false;
  guarded(component, "on_disable", [&] { component.on_disable(); });
}

void Scene::update_hierarchy_state(GameObject& object, bool parent_active) {
  if (object.doomed_) return;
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
  auto release = [](auto& self, GameObject& o) -> void {
    o.pending_activation_ = false;
    for (auto& child : o.children_) self(self, *child);
  };
  for (Handle h : roots)
    if (auto* o = static_cast<GameObject*>(resolve_handle(h))) release(release, *o);
  // Creation steps in scene order, once every object of the load exists.
  for (Handle h : roots) {
    auto* o = static_cast<GameObject*>(resolve_handle(h));
    if (o) update_hierarchy_state(*o, o->parent_ ? o->parent_->active_in_hierarchy_ : true);
  }
}

void Scene::discard(std::vector<GameObject*> roots) {
  for (GameObject* root : roots) {
    std::erase(awaiting_activation_, root);
    teardown_tree(*root);
    doomed_.push_back(root);
  }
  free_doomed();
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
  if (component.destroy_queued_) return;
  component.destroy_queued_ = true;
  component_destroy_queue_.push_back(component.handle());
}

void Scene::mark_survive(GameObject& object) {
  GameObject* root = &object;
  if (root->parent_) root->set_parent(nullptr);
  root->survives_ = true;
}

// Tag index. Every object of the scene (not the templates) is in the list of its tag.
// Lists are put back in scene order only when searched, so a load or a wave of copies
// costs one sort, and a removal is a hole closed later.

// Depth first, creation order: an ancestor comes before its descendants, siblings in
// their list's order.
bool Scene::precedes(const GameObject* a, const GameObject* b) {
  size_t da = depth_of(a), db = depth_of(b);
  const GameObject* const a0 = a;
  const GameObject* const b0 = b;
  while (da > db) {
    a = a->parent_;
    --da;
  }
  while (db > da) {
    b = b->parent_;
    --db;
  }
  if (a == b) return a == a0 && b != b0;  // one holds the other: the holder comes first
  while (a->parent_ != b->parent_) {
    a = a->parent_;
    b = b->parent_;
  }
  return a->order_key_ < b->order_key_;
}

void Scene::index_tag(GameObject& object) {
  if (object.is_template_ || object.doomed_) return;
  auto it = tags_.find(std::string_view(object.tag_));
  if (it == tags_.end()) it = tags_.emplace(object.tag_, SceneTagList{}).first;
  SceneTagList& list = it->second;
  if (object.tag_list_ == &list) return;
  unindex_tag(object);
  // A full list closes its holes before it grows: objects that come and go (shells)
  // reuse the places of those gone.
  if (list.holes > 0 && list.members.size() == list.members.capacity()) tidy(list);
  if (list.sorted) {
    // Usually made last in scene order: the list stays sorted.
    const GameObject* last = nullptr;
    for (size_t i = list.members.size(); i > 0 && !last; --i) last = list.members[i - 1];
    if (last && !precedes(last, &object)) list.sorted = false;
  }
  object.tag_list_ = &list;
  object.tag_slot_ = list.base + static_cast<uint32_t>(list.members.size());
  list.members.push_back(&object);
}

void Scene::unindex_tag(GameObject& object) {
  SceneTagList* list = std::exchange(object.tag_list_, nullptr);
  if (!list) return;
  list->members[object.tag_slot_ - list->base] = nullptr;
  ++list->holes;
  if (list->holes > kTagHoleSlack && list->holes * 2 > list->members.size()) tidy(*list);
}

void Scene::reorder_tags(GameObject& moved) {
  if (moved.tag_list_) moved.tag_list_->sorted = false;
  for (auto& child : moved.children_) reorder_tags(*child);
}

void Scene::tidy(SceneTagList& list) {
  auto renumber = [&list] {
    for (size_t i = 0; i < list.members.size(); ++i) list.members[i]->tag_slot_ = list.base + static_cast<uint32_t>(i);
  };
  if (list.holes > 0) {
    // The oldest usually went first: those holes go without touching the objects that stay.
    size_t front = 0;
    while (front < list.members.size() && !list.members[front]) ++front;
    list.members.erase(list.members.begin(), list.members.begin() + static_cast<std::ptrdiff_t>(front));
    list.base += static_cast<uint32_t>(front);
    list.holes -= front;
    if (list.holes > 0) {
      std::erase(list.members, nullptr);
      list.holes = 0;
      if (list.sorted) renumber();
    }
  }
  if (!list.sorted) {
    std::sort(list.members.begin(), list.members.end(), precedes);
    renumber();
    list.sorted = true;
  }
}

const SceneTagList* Scene::tidy_tags(std::string_view tag) const {
  auto it = tags_.find(tag);
  if (it == tags_.end()) return nullptr;
  tidy(it->second);
  return &it->second;
}

GameObject* Scene::find_with_tag(std::string_view tag) const {
  if (const SceneTagList* list = tidy_tags(tag))
    for (GameObject* o : list->members)
      if (o->active_in_hierarchy_) return o;
  return nullptr;
}

void Scene::find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) const {
  out.clear();
  if (const SceneTagList* list = tidy_tags(tag))
    for (GameObject* o : list->members)
      if (o->active_in_hierarchy_) out.push_back(o);
}

void Scene::find_all_with_tag(std::string_view tag, std::vector<Ref<GameObject>>& out) const {
  out.clear();
  if (const SceneTagList* list = tidy_tags(tag))
    for (GameObject* o : list->members)
      if (o->active_in_hierarchy_) out.emplace_back(*o);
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
  auto& queue = steps_[kStartList];
  for (size_t i = 0; i < queue.size(); ++i) {
    Component* c = queue[i];
    if (!c) continue;
    c->step_slots_[kStartList] = kNoStepSlot;
    if (c->started_ || !c->live_) continue;
    c->started_ = true;
    guarded(*c, "start", [c] { c->start(); });
  }
  queue.clear();
  step_holes_[kStartList] = 0;
}

template <class F>
void Scene::run_list(StepList list, const char* step, F call) {
  const auto& items = steps_[list];
  const size_t n = items.size();  // what registers during the pass waits for the next one
  for (size_t i = 0; i < n; ++i) {
    Component* c = items[i];
    if (!c || !c->started_ || !c->enabled_ || !c->object_->active_in_hierarchy_) continue;
    guarded(*c, step, [&] { call(*c); });
  }
}

void Scene::run_fixed_updates() {
  run_list(kFixedList, "fixed_update", [](Component& c) { c.fixed_update(); });
}

void Scene::run_updates() {
  run_list(kUpdateList, "update", [](Component& c) { c.update(); });
}

void Scene::run_late_updates() {
  run_list(kLateList, "late_update", [](Component& c) { c.late_update(); });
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
  std::vector<DeferredCall>& later = deferred_later_;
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
    if (call.method)
      guarded(*component, call.operation.c_str(), [component, method = call.method] { (component->*method)(); });
    else
      guarded(*component, call.operation.c_str(), call.call);
  }
  for (DeferredCall& call : later) {
    deferred_.push_back(std::move(call));
    std::push_heap(deferred_.begin(), deferred_.end(), DeferredLater{});
  }
  later.clear();
}

void Scene::teardown_component(Component& c) {
  if (c.live_) become_dead(c);
  c.live_ = false;
  c.routines_.stop_all();
  if (c.awoken_) guarded(c, "on_destroy", [&] { c.on_destroy(); });
  c.awoken_ = false;
  remove_steps(c);
}

void Scene::prefetch_level(const GameObject& object, int level) {
  if (level == 0) {
    __builtin_prefetch(&object);
    __builtin_prefetch(reinterpret_cast<const char*>(&object) + 64);
    __builtin_prefetch(reinterpret_cast<const char*>(&object) + 128);
    return;
  }
  if (level == 1) {
    __builtin_prefetch(object.components_.data());
    __builtin_prefetch(object.children_.begin());
    return;
  }
  if (level == 2)
    for (auto& c : object.components_) __builtin_prefetch(c.get());
  for (auto& child : object.children_) prefetch_level(*child, level - 2);
}

void Scene::teardown_tree(GameObject& object) {
  if (object.doomed_) return;
  object.doomed_ = true;
  // What is destroyed has usually not been touched for a while: ask for all of its
  // parts at once rather than waiting for each in turn.
  for (auto& c : object.components_) __builtin_prefetch(c.get());
  for (auto& child : object.children_) __builtin_prefetch(child.get());
  // Its own components while it still counts as active, then the children.
  for (size_t i = 0; i < object.components_.size(); ++i) teardown_component(*object.components_[i]);
  object.active_in_hierarchy_ = false;
  unindex_tag(object);
  if (!object.is_template_) --object_count_;
  for (size_t i = 0; i < object.children_.size(); ++i) teardown_tree(*object.children_[i]);
}

std::unique_ptr<GameObject> Scene::detach(GameObject& object) {
  const Siblings list = siblings_of(object);
  const auto at = static_cast<long>(position_in(list, object));
  std::unique_ptr<GameObject> owned = std::move((*list.items)[static_cast<size_t>(at)]);
  list.items->erase_at(static_cast<size_t>(at));
  list.keys->erase_at(static_cast<size_t>(at));
  object.parent_ = nullptr;
  return owned;
}

void Scene::free_doomed() {
  // Where each one sits, found before any list changes.
  for (GameObject* o : doomed_) {
    bool under_doomed = false;
    for (GameObject* p = o->parent_; p && !under_doomed; p = p->parent_) under_doomed = p->doomed_;
    if (under_doomed) continue;  // goes with its ancestor
    if (o->pending_activation_) std::erase(awaiting_activation_, o);
    const Siblings list = siblings_of(*o);
    doomed_slots_.push_back({list, position_in(list, *o)});
  }
  doomed_.clear();
  for (const DoomedSlot& slot : doomed_slots_) graveyard_.push_back(std::move((*slot.list.items)[slot.at]));
  // Each list that lost objects is closed up once, whatever it lost; the order keys
  // of those that stay still rise, so nothing is renumbered.
  std::sort(doomed_slots_.begin(), doomed_slots_.end(),
            [](const DoomedSlot& a, const DoomedSlot& b) { return std::less<>{}(a.list.items, b.list.items); });
  for (size_t i = 0; i < doomed_slots_.size(); ++i)
    if (i == 0 || doomed_slots_[i].list != doomed_slots_[i - 1].list) close_up(doomed_slots_[i].list);
  doomed_slots_.clear();
  // Freed last: a destructor may still look at the scene.
  graveyard_.clear();
}

void Scene::destroy_pending() {
  // Components first; each list may grow while on_destroy runs.
  for (size_t i = 0; i < component_destroy_queue_.size(); ++i) {
    auto* c = static_cast<Component*>(resolve_handle(component_destroy_queue_[i]));
    if (!c) continue;  // went with its object
    GameObject& o = *c->object_;
    if (o.doomed_) continue;
    teardown_component(*c);
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == c; });
    if (it != o.components_.end()) o.components_.erase(it);
  }
  component_destroy_queue_.clear();

  // What on_destroy asks to destroy waits for the next pass.
  destroy_batch_.swap(destroy_queue_);
  // What is destroyed has usually not been touched for a while: its parts are asked
  // for a level at a time across the whole batch, so that their fetches overlap
  // instead of each waiting for the one before.
  for (int level = 0; level < kPrefetchLevels; ++level)
    for (Handle h : destroy_batch_)
      if (auto* o = static_cast<GameObject*>(resolve_handle(h))) prefetch_level(*o, level);
  for (Handle h : destroy_batch_) {
    auto* o = static_cast<GameObject*>(resolve_handle(h));
    if (!o || o->doomed_) continue;
    teardown_tree(*o);
    doomed_.push_back(o);
  }
  destroy_batch_.clear();
  free_doomed();
  compact_steps();
}

void Scene::unload() {
  for (auto& [type, system] : systems_) system->on_scene_unload();
  // By handle: an on_destroy may destroy or move other roots.
  std::vector<Handle> leaving;
  for (auto& root : roots_)
    if (!root->survives_) leaving.push_back(root->handle());
  for (Handle h : leaving) {
    auto* o = static_cast<GameObject*>(resolve_handle(h));
    if (!o || o->doomed_ || o->survives_) continue;
    teardown_tree(*o);
    doomed_.push_back(o);
  }
  for (auto& model : templates_) {
    teardown_tree(*model);
    doomed_.push_back(model.get());
  }
  awaiting_activation_.clear();
  free_doomed();
  // What was asked to go before the change (a survivor too) goes now.
  destroy_pending();
  // Deferred calls of objects that are gone are dropped when they come due.
}

}  // namespace colony
