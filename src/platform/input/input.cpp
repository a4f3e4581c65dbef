/*
 * Forwards static input queries to the module that InputModule::current() returns, looked up
 * afresh on every call. With no module, counts and vectors read as zero, key and lock queries read
 * false, and a request to lock the cursor is dropped.
 */
#include "platform/input/input.h"

#include <stdexcept>
#include <string>

#include "platform/input/input_module.h"

namespace colony {

int Input::touch_count() {
  const InputModule* m = InputModule::current();
  return m ? static_cast<int>(m->touches().size()) : 0;
}

Touch Input::touch(int index) {
  const InputModule* m = InputModule::current();
  const int count = touch_count();
  // Without a module the count is 0, so every index throws here. The touch is returned by value,
  // so the caller's copy outlives the next frame's changes to the list.
  if (!m || index < 0 || index >= count)
    throw std::out_of_range("touch " + std::to_string(index) + " of " + std::to_string(count));
  return m->touches()[static_cast<size_t>(index)];
}

float Input::axis(std::string_view name) {
  const InputModule* m = InputModule::current();
  if (!m) {
    // An unknown axis name throws with or without a module, so a misspelling does not pass as an
    // axis at rest.
    if (axis_index(name) < 0) throw std::invalid_argument("no input axis \"" + std::string(name) + "\"");
    return 0.0f;
  }
  return m->axis(name);
}

bool Input::key_held(Key key) {
  const InputModule* m = InputModule::current();
  return m && m->key_held(key);
}

bool Input::key_pressed(Key key) {
  const InputModule* m = InputModule::current();
  return m && m->key_pressed(key);
}

void Input::set_cursor_locked(bool locked) {
  if (InputModule* m = InputModule::current()) m->set_cursor_locked(locked);
}

bool Input::cursor_locked() {
  const InputModule* m = InputModule::current();
  return m && m->cursor_locked();
}

Vec2 Input::free_drag_delta() {
  const InputModule* m = InputModule::current();
  return m ? m->free_drag_delta() : Vec2(0.0f);
}

Vec2 Input::right_stick() {
  const InputModule* m = InputModule::current();
  return m ? m->right_stick() : Vec2(0.0f);
}

Vec2 Input::pointer_position() {
  const InputModule* m = InputModule::current();
  return m ? m->pointer_position() : Vec2(0.0f);
}

}  // namespace colony
