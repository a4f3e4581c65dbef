/*
 * Passes pointer presses on an on-screen button to the input module as a virtual key, and reads
 * key names from scene data. Each pointer down adds one hold and sends one key down; release()
 * undoes exactly one of them, so downs and ups stay paired however the press ends.
 */
#include "platform/input/key_button.h"

#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "platform/scene/reflect.h"

namespace colony {

namespace {
// The running engine's input module; nullptr when no engine runs.
InputModule* running_input() {
  Engine* engine = Engine::current_or_null();
  return engine ? engine->module<InputModule>() : nullptr;
}
}  // namespace

template <>
struct FieldCodec<Key> {
  static constexpr const char* expected = "a key name such as \"LeftShift\", \"Space\" or \"Escape\"";
  static void read(Key& v, const Json& j, LoadContext& c) {
    if (!j.is_string()) c.fail(expected);
    const auto key = key_from_name(j.get<std::string>());
    if (!key) c.fail(std::string(expected) + ", not \"" + j.get<std::string>() + "\"");
    v = *key;
  }
};

void KeyButton::reflect(TypeBuilder<KeyButton>& t) { t.field("key", &KeyButton::key_); }

// The pointer may still be down afterwards, but the new key is not held until the next press.
void KeyButton::set_key(Key key) {
  // A held key goes up under its old name.
  while (held_ > 0) release();
  key_ = key;
}

void KeyButton::pointer_down(Vec2) {
  ++held_;
  if (InputModule* input = running_input()) input->virtual_key(key_, true);
}

void KeyButton::release() {
  // After on_disable or set_key has let go of everything, the pointer's own release still comes
  // and must not send a second key up.
  if (held_ == 0) return;
  --held_;
  if (InputModule* input = running_input()) input->virtual_key(key_, false);
}

void KeyButton::on_disable() {
  while (held_ > 0) release();
}

COLONY_REGISTER_COMPONENT(KeyButton)

}  // namespace colony
