#pragma once
// The running scene: owns its objects, runs the steps of their components in
// creation order, delivers contacts, fires deferred calls, and destroys objects at
// the end of the frame. One scene lives for the whole run; loading another scene
// file replaces its objects, except those marked to survive.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/time/routine.h"

namespace colony {

// A per-scene engine service (physics world, navigation, UI canvas list, ...).
// Created on first use; told when objects change state so it can keep its own records.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // Before the scene's objects are cleared for a new scene file.
  virtual void on_scene_unload() {}
};

enum class ContactType { Begin, Stay, TriggerBegin };

// The objects that carry one tag, in scene order once tidied; a removed object leaves
// a hole until then.
struct SceneTagList {
  std::vector<GameObject*> members;
  size_t holes = 0;
  // The slot number of members[0]: holes at the front close without renumbering the
  // rest (slots count on, wrapping round).
  uint32_t base = 0;
  bool sorted = true;
};

class Scene {
 public:
  Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  // The scene of the running engine (there is one at a time).
  static Scene* current();

  GameObject& create_object(std::string name, GameObject* parent = nullptr);
  // A model kept outside the scene: no steps, not found by searches.
  GameObject& create_template(std::string name);
  GameObject* find_template(std::string_view name) const;
  const FrontList<std::unique_ptr<GameObject>>& templates() const { return templates_; }
  // A copy of a template (or of any object) with new handles; references inside it
  // to its own parts point to the copy's parts. Its creation steps run during the copy.
  GameObject& instantiate(const GameObject& model, Vec3 position, Quat rotation, GameObject* parent = nullptr);

  // Removed at the end of the frame (or after `delay` seconds of game time, then at the
  // end of that frame), with its descendants.
  void destroy(GameObject& object, float delay = 0.0f);
  void destroy(Component& component);
  // Moves a root object out of the loaded scene file: kept when another one loads.
  void mark_survive(GameObject& object);

  // Searches see active objects only, in scene order (depth first, creation order). An
  // object destroyed this frame is found until the frame ends. Tag searches cost the
  // objects that carry the tag, not the scene, and allocate nothing once `out` has room.
  GameObject* find_with_tag(std::string_view tag) const;
  // Clears `out`, then fills it.
  void find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) const;
  void find_all_with_tag(std::string_view tag, std::vector<Ref<GameObject>>& out) const;
  template <class T>
  T* find_component() const {
    T* found = nullptr;
    walk_active([&](GameObject& o) {
      found = o.get_component<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> find_components() const {
    std::vector<T*> out;
    find_components(out);
    return out;
  }
  // Clears `out`, then fills it: allocates nothing once `out` has room.
  template <class T>
  void find_components(std::vector<T*>& out) const {
    out.clear();
    walk_active([&](GameObject& o) {
      for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      return true;
    });
  }
  // Any object, active or not, by its path from the root ("World/Queen").
  GameObject* find(std::string_view path) const;
  const FrontList<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  size_t object_count() const { return object_count_; }

  // Steps, called by the engine's frame in its order.
  void run_starts();
  void run_fixed_updates();
  void run_updates();
  void run_late_updates();
  void deliver_contact(ContactType kind, GameObject& a, GameObject& b);
  void fire_deferred_calls(double game_time);
  void destroy_pending();
  // Clears every object not marked to survive, and the templates.
  void unload();

  RoutineScheduler& routines() { return routines_; }

  // Loading: objects created while activation is held get their creation steps when
  // release_activation() runs, after every object and reference exists.
  void hold_activation() { ++activation_held_; }
  void release_activation();
  bool activation_held() const { return activation_held_ > 0; }
  // Immediately frees objects (a load that failed half way; nothing of them ran).
  void discard(std::vector<GameObject*> roots);

  template <class S>
  S& system() {
    auto it = systems_.find(typeid(S));
    if (it == systems_.end()) it = systems_.emplace(typeid(S), std::make_unique<S>(*this)).first;
    return static_cast<S&>(*it->second);
  }
  template <class S>
  S* find_system() const {
    auto it = systems_.find(typeid(S));
    return it == systems_.end() ? nullptr : static_cast<S*>(it->second.get());
  }

  // Told of every set_active that changes an object's own flag (the trace of UI panels).
  static void set_activation_observer(std::function<void(GameObject&, bool)> observer);

  // Writes the debug-log line for a call that ended early.
  static void report_failure(const Component& component, const char* step, const std::exception& error);
  // Runs `call` the way the engine runs a component step: a missing reference (an
  // index outside a list is one too) ends the call only. Any other error is a fault and
  // leaves the frame.
  template <class F>
  static void guarded(Component& component, const char* step, F&& call) {
    try {
      call();
    } catch (const MissingReference& e) {
      report_failure(component, step, e);
    } catch (const IndexOutsideList& e) {
      report_failure(component, step, e);
    }
  }

 private:
  friend class GameObject;
  friend class Component;

  struct DeferredCall {
    double due = 0.0;
    uint64_t sequence = 0;
    Handle owner;  // the component; the call is dropped once it is gone
    std::string operation;
    std::function<void()> call;
    void (Component::*method)() = nullptr;  // a method of the owner: held without a closure
    bool destroy_object = false;            // timed destruction of the owner object
    Handle object;
  };
  struct DeferredLater {
    bool operator()(const DeferredCall& a, const DeferredCall& b) const {
      return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
  };

  void register_component(Component& component);
  void notify_activation(GameObject& object, bool active);
  void update_hierarchy_state(GameObject& object, bool parent_active);
  void become_live(Component& component);
  void become_dead(Component& component);
  void add_deferred(DeferredCall call);
  template <class F>
  bool walk_active(F&& visit) const {
    for (size_t i = 0; i < roots_.size(); ++i)
      if (!walk_active(*roots_[i], visit)) return false;
    return true;
  }
  template <class F>
  static bool walk_active(GameObject& object, F& visit) {
    if (!object.active_in_hierarchy_) return true;
    if (!visit(object)) return false;
    for (size_t i = 0; i < object.children_.size(); ++i)
      if (!walk_active(*object.children_[i], visit)) return false;
    return true;
  }
  // An object's place: its parent's children (or the roots, or the templates) and their keys.
  struct Siblings {
    FrontList<std::unique_ptr<GameObject>>* items;
    FrontList<uint64_t>* keys;
    bool operator==(const Siblings&) const = default;
  };
  Siblings siblings_of(const GameObject& object);
  static size_t position_in(const Siblings& list, const GameObject& object);
  static void close_up(const Siblings& list);
  static bool precedes(const GameObject* a, const GameObject* b);
  std::unique_ptr<GameObject> detach(GameObject& object);
  using CopyPairs = PooledVector<std::pair<Component*, const Component*>>;
  void adopt(std::unique_ptr<GameObject> object, GameObject* parent);
  std::unique_ptr<GameObject> clone_tree(const GameObject& model, GameObject* parent, HandleRemap& remap,
                                         CopyPairs& pairs);

  // Step lists: a removed component leaves a hole, closed at the end of the frame.
  void add_step(StepList list, Component& component);
  void remove_steps(Component& component);
  void compact_steps();
  template <class F>
  void run_list(StepList list, const char* step, F call);

  // Tag index.
  void index_tag(GameObject& object);
  void unindex_tag(GameObject& object);
  void reorder_tags(GameObject& moved);
  const SceneTagList* tidy_tags(std::string_view tag) const;
  static void tidy(SceneTagList& list);

  // The one way things end: teardown runs the components' last steps and takes the
  // objects out of every list; free_doomed then takes the torn-down objects out of
  // their parents' lists (each list once) and frees them.
  void teardown_component(Component& component);
  void teardown_tree(GameObject& object);
  static void prefetch_level(const GameObject& object, int level);
  void free_doomed();

  FrontList<std::unique_ptr<GameObject>> roots_;
  FrontList<std::unique_ptr<GameObject>> templates_;
  FrontList<uint64_t> root_keys_;
  FrontList<uint64_t> template_keys_;
  std::array<std::vector<Component*>, kStepListCount> steps_;
  // Handles, not pointers: a scene change may free a queued thing before its turn.
  std::vector<Handle> destroy_queue_;
  std::vector<Handle> destroy_batch_;
  std::vector<Handle> component_destroy_queue_;
  std::vector<GameObject*> doomed_;
  struct DoomedSlot {
    Siblings list;
    size_t at;
  };
  std::vector<DoomedSlot> doomed_slots_;
  FrontList<std::unique_ptr<GameObject>> graveyard_;
  std::vector<DeferredCall> deferred_;  // a heap ordered by DeferredLater
  std::vector<DeferredCall> deferred_later_;
  std::vector<GameObject*> awaiting_activation_;
  mutable std::map<std::string, SceneTagList, std::less<>> tags_;
  uint64_t deferred_sequence_ = 0;
  size_t object_count_ = 0;
  int activation_held_ = 0;
  std::array<size_t, kStepListCount> step_holes_{};
  RoutineScheduler routines_;
  std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
};

}  // namespace colony
