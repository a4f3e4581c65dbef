/*
 * Routes pointer events to UI objects and keeps the list of canvases. A press is hit-tested once,
 * and the object found is captured under the pointer's number; later moves and the release go to
 * that object wherever the pointer is. Handlers may destroy objects or start and end presses
 * themselves, so objects are held through Refs and a finished capture leaves the map before its
 * handlers run. Scripted presses take the same path as real ones.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pointer_target.h"
#include "platform/ui/rect_transform.h"

namespace colony {
namespace {

// Refs, because a handler run from one target may destroy the others.
std::vector<Ref<Component>> pointer_targets(const GameObject& object) {
  std::vector<Ref<Component>> out;
  for (auto& c : object.components())
    if (dynamic_cast<PointerTarget*>(c.get())) out.emplace_back(c.get());
  return out;
}

// The object's rect must be active, and one active component that wants the pointer is enough to
// make the whole rect catch it.
bool catches(const GameObject& object, Vec2 point) {
  const RectTransform* rect = object.get_component<RectTransform>();
  if (!rect || !rect->is_active_and_enabled()) return false;
  bool any = false;
  for (auto& c : object.components()) {
    auto* target = dynamic_cast<PointerTarget*>(c.get());
    if (target && c->is_active_and_enabled() && target->catches_pointer()) {
      any = true;
      break;
    }
  }
  return any && rect->rect().contains(point);
}

GameObject* topmost(GameObject& object, Vec2 point, bool is_root) {
  if (!object.active_in_hierarchy()) return nullptr;
  if (!is_root && object.get_component<Canvas>()) return nullptr;  // visited as a canvas of its own
  const auto& children = object.children();
  // Goes through the children last to first and tries the object itself last, the reverse of
  // visit_tree, so whatever is visited later wins. A child can be hit outside its parent's
  // rectangle, since the parent's own is not tested first.
  for (size_t i = children.size(); i-- > 0;)
    if (GameObject* hit = topmost(*children[i], point, false)) return hit;
  return catches(object, point) ? &object : nullptr;
}

void visit_tree(GameObject& object, bool is_root, const std::function<void(GameObject&, const ScreenRect&)>& visit) {
  if (!object.active_in_hierarchy()) return;
  if (!is_root && object.get_component<Canvas>()) return;
  if (const RectTransform* rect = object.get_component<RectTransform>()) visit(object, rect->rect());
  for (size_t i = 0; i < object.children().size(); ++i) visit_tree(*object.children()[i], false, visit);
}

template <class F>
void deliver(const GameObject& object, const char* step, F&& call) {
  for (const Ref<Component>& ref : pointer_targets(object)) {
    // A component destroyed by an earlier handler gives null here; the cast of null is null too,
    // and it is skipped.
    Component* component = ref.get();
    auto* target = dynamic_cast<PointerTarget*>(component);
    if (!target) continue;
    Scene::guarded(*component, step, [&] { call(*target); });
  }
}

bool is_screen_canvas(const Canvas& canvas) {
  return canvas.render_mode() == CanvasMode::Screen && canvas.is_active_and_enabled();
}

}  // namespace

Vec2 UiSystem::screen_size() {
  if (Engine* engine = Engine::current_or_null())
    return {static_cast<float>(engine->screen_width()), static_cast<float>(engine->screen_height())};
  return kReferenceScreen;
}

float UiSystem::scale_for(Vec2 screen_pixels) {
  // The smaller ratio is used so that the reference screen fits both ways: 2560x1080 against
  // 1280x720 gives min(2, 1.5) = 1.5.
  const float s = std::min(screen_pixels.x / kReferenceScreen.x, screen_pixels.y / kReferenceScreen.y);
  // A window shrunk to nothing still lays out (to a dot) instead of dividing by zero.
  return s > 0.0f ? s : 1e-3f;
}

float UiSystem::screen_scale() { return scale_for(screen_size()); }

void UiSystem::add_canvas(Canvas& canvas) {
  // Adding a canvas again gives it a new sequence number, which puts it above others of equal sort
  // order. Entries of destroyed canvases are cleared out on the way.
  remove_canvas(canvas);
  canvases_.push_back({Ref<Canvas>(canvas), next_sequence_++});
}

void UiSystem::remove_canvas(Canvas& canvas) {
  std::erase_if(canvases_, [&](const CanvasEntry& e) { return e.canvas.get() == &canvas || !e.canvas; });
}

std::vector<Canvas*> UiSystem::sorted_canvases() const {
  std::vector<const CanvasEntry*> live;
  for (const CanvasEntry& e : canvases_)
    if (e.canvas) live.push_back(&e);
  // Sorted from bottom to top: a higher sort order, or a later sequence number when equal, comes
  // last. hit_test therefore reads the list from the end.
  std::stable_sort(live.begin(), live.end(), [](const CanvasEntry* a, const CanvasEntry* b) {
    const int sa = a->canvas->sort_order(), sb = b->canvas->sort_order();
    return sa != sb ? sa < sb : a->sequence < b->sequence;
  });
  std::vector<Canvas*> out;
  out.reserve(live.size());
  for (const CanvasEntry* e : live) out.push_back(e->canvas.get());
  return out;
}

std::vector<Canvas*> UiSystem::canvases() const { return sorted_canvases(); }

GameObject* UiSystem::hit_test(Vec2 screen_px) const {
  const std::vector<Canvas*> canvases = sorted_canvases();
  for (size_t i = canvases.size(); i-- > 0;) {
    if (!is_screen_canvas(*canvases[i])) continue;
    if (GameObject* hit = topmost(canvases[i]->game_object(), screen_px, true)) return hit;
  }
  return nullptr;
}

bool UiSystem::pointer_down(int pointer, Vec2 screen_px) {
  if (captures_.count(pointer)) {
    // A down without its up (a lost event): end the old press first.
    Capture old = captures_[pointer];
    captures_.erase(pointer);
    if (GameObject* o = old.object.get()) deliver(*o, "pointer_cancel", [](PointerTarget& t) { t.pointer_cancel(); });
  }
  GameObject* hit = hit_test(screen_px);
  if (!hit) return false;
  // Stored before the handlers run, so one that cancels all presses also ends this one.
  captures_[pointer] = Capture{Ref<GameObject>(hit), screen_px};
  deliver(*hit, "pointer_down", [&](PointerTarget& t) {
    // An object may carry several targets and was hit because at least one catches; the others
    // must not see the press. Drags and releases go to all of them without this test.
    if (t.catches_pointer()) t.pointer_down(screen_px);
  });
  return true;
}

void UiSystem::pointer_move(int pointer, Vec2 screen_px) {
  auto it = captures_.find(pointer);
  if (it == captures_.end()) return;
  it->second.last = screen_px;
  GameObject* object = it->second.object.get();
  // An object hidden while pressed gets a cancel instead of a drag, and its capture ends. A
  // destroyed one just loses the capture.
  if (!object || !object->active_in_hierarchy()) {
    captures_.erase(it);
    if (object) deliver(*object, "pointer_cancel", [](PointerTarget& t) { t.pointer_cancel(); });
    return;
  }
  deliver(*object, "pointer_drag", [&](PointerTarget& t) { t.pointer_drag(screen_px); });
}

void UiSystem::pointer_up(int pointer, Vec2 screen_px) {
  auto it = captures_.find(pointer);
  if (it == captures_.end()) return;
  const Ref<GameObject> ref = it->second.object;
  // Uses the copied Ref from here on, because erasing the entry invalidates the iterator.
  captures_.erase(it);
  GameObject* object = ref.get();
  if (!object) return;
  if (!object->active_in_hierarchy()) {
    deliver(*object, "pointer_cancel", [](PointerTarget& t) { t.pointer_cancel(); });
    return;
  }
  // True only if the pressed object is still the topmost one under the pointer; a release on
  // something covering it counts as outside. Worked out before the handlers run, since they may
  // change the layout.
  const bool over = hit_test(screen_px) == object;
  deliver(*object, "pointer_up", [&](PointerTarget& t) { t.pointer_up(screen_px, over); });
}

void UiSystem::pointer_cancel(int pointer) {
  auto it = captures_.find(pointer);
  if (it == captures_.end()) return;
  const Ref<GameObject> ref = it->second.object;
  captures_.erase(it);
  if (GameObject* o = ref.get()) deliver(*o, "pointer_cancel", [](PointerTarget& t) { t.pointer_cancel(); });
}

void UiSystem::drop_all() {
  // The map is emptied first, so handlers that begin or end presses do not alter the one being
  // looped over.
  auto captures = std::move(captures_);
  captures_.clear();
  for (auto& [pointer, capture] : captures)
    if (GameObject* o = capture.object.get()) deliver(*o, "pointer_drop", [](PointerTarget& t) { t.pointer_drop(); });
}

void UiSystem::cancel_all() {
  auto captures = std::move(captures_);
  captures_.clear();
  for (auto& [pointer, capture] : captures)
    if (GameObject* o = capture.object.get())
      deliver(*o, "pointer_cancel", [](PointerTarget& t) { t.pointer_cancel(); });
}

std::optional<Vec2> UiSystem::control_centre(std::string_view path, std::string* problem) const {
  auto fail = [&](const std::string& why) -> std::optional<Vec2> {
    if (problem) *problem = std::string(path) + ": " + why;
    return std::nullopt;
  };
  GameObject* object = scene_.find(path);
  if (!object) return fail("no such object");
  const RectTransform* rect = object->get_component<RectTransform>();
  if (!rect) return fail("not a UI object (no RectTransform)");
  if (pointer_targets(*object).empty()) return fail("not a control (button, slider, joystick or key button)");
  if (!object->active_in_hierarchy()) return fail("not shown");
  const Vec2 centre = rect->rect().center();
  GameObject* hit = hit_test(centre);
  if (hit == object) return centre;
  // The centre did not hit the object, so the cause is narrowed down: it does not catch the
  // pointer itself, another object was hit instead, or nothing was hit although it would catch,
  // which leaves the canvas.
  if (!catches(*object, centre)) return fail("not interactable");
  return fail(hit ? "covered by " + hit->path() : "not on a screen canvas");
}

bool UiSystem::press_button(std::string_view path, std::string* problem) {
  const std::optional<Vec2> centre = control_centre(path, problem);
  if (!centre) return false;
  // The path was found a moment ago by control_centre, so this second lookup is not null.
  if (!scene_.find(path)->get_component<Button>()) {
    if (problem) *problem = std::string(path) + ": not a button";
    return false;
  }
  // Each scripted press takes the next number, so it does not end an earlier scripted press still
  // being handled.
  const int pointer = script_pointer_++;
  pointer_down(pointer, *centre);
  pointer_up(pointer, *centre);
  // Tells that the press was sent, not that the button's handlers succeeded.
  return true;
}

void UiSystem::visit_screen(const std::function<void(GameObject&, const ScreenRect&)>& visit) const {
  for (Canvas* canvas : sorted_canvases())
    if (is_screen_canvas(*canvas)) visit_tree(canvas->game_object(), true, visit);
}

void UiSystem::on_scene_unload() {
  // Does nothing when the presses have been dropped already.
  drop_all();
  canvases_.clear();
}

}  // namespace colony
