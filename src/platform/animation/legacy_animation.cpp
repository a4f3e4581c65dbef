/*
 * Plays named clips by keeping one runtime State for each clip. The awake call builds the states
 * from the clip list, so play, cross_fade and the setters find nothing before it has run. They
 * change the playing flag, time and weight, and advance then moves the time of playing states
 * while the component is enabled.
 */
#include "platform/animation/legacy_animation.h"

#include <algorithm>

#include "platform/animation/animation_module.h"
#include "platform/scene/reflect.h"

namespace colony {

template <>
struct FieldCodec<AnimationClip> {
  static constexpr const char* expected = "a clip {name, length, loop}";
  static void read(AnimationClip& v, const Json& j, LoadContext& c) {
    if (!j.is_object()) c.fail(expected);
    // The lines after a failed check use the value as if it had passed, so they rely on c.fail not
    // returning.
    auto name = j.find("name");
    if (name == j.end() || !name->is_string()) c.fail(std::string(expected) + " with a name");
    v.name = name->get<std::string>();
    // Length and loop are optional; without them a clip lasts 1 second and does not loop.
    if (auto length = j.find("length"); length != j.end()) {
      if (!length->is_number() || length->get<float>() <= 0.0f) c.fail("a clip length above 0 seconds");
      v.length = length->get<float>();
    }
    if (auto loop = j.find("loop"); loop != j.end()) {
      if (!loop->is_boolean()) c.fail("true or false for the clip's loop");
      v.loop = loop->get<bool>();
    }
    // A misspelled key is refused here, where it would otherwise leave a default in place
    // unnoticed.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "name" && it.key() != "length" && it.key() != "loop")
        c.fail(std::string(expected) + ", not \"" + it.key() + "\"");
  }
};

void LegacyAnimation::reflect(TypeBuilder<LegacyAnimation>& t) {
  t.field("clips", &LegacyAnimation::clips);
  t.field("default_clip", &LegacyAnimation::default_clip);
  t.field("play_automatically", &LegacyAnimation::play_automatically);
}

void LegacyAnimation::awake() {
  states_.clear();
  // The values go in by position, so their order must match the fields of State.
  for (const AnimationClip& clip : clips)
    states_.push_back(State{clip.name, clip.length, clip.loop ? WrapMode::Loop : WrapMode::Once, 0, 0.0f, 0.0f, false});
}

void LegacyAnimation::start() {
  if (play_automatically && !default_clip.empty()) play(default_clip);
}

void LegacyAnimation::on_enable() { AnimationModule::add(*this); }
void LegacyAnimation::on_disable() { AnimationModule::remove(*this); }

// Returns the first match, so a second clip of the same name is never reached. The pointer leads
// into states_ and is invalid once awake rebuilds it.
LegacyAnimation::State* LegacyAnimation::find(std::string_view name) {
  for (State& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

const LegacyAnimation::State* LegacyAnimation::find(std::string_view name) const {
  for (const State& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

// Silences the other states on the same layer only and restarts the clip even if it is already
// playing; cross_fade keeps the time in that case.
bool LegacyAnimation::play(std::string_view name) {
  State* state = find(name);
  if (!state) return false;
  for (State& s : states_) {
    if (&s != state && s.layer == state->layer) {
      s.playing = false;
      s.weight = 0.0f;
    }
  }
  state->playing = true;
  state->time = 0.0f;
  state->weight = 1.0f;
  return true;
}

void LegacyAnimation::cross_fade(std::string_view name, float /*fade_seconds*/, bool stop_others) {
  State* state = find(name);
  if (!state) return;
  // Unlike play, this stops the others on all layers.
  if (stop_others) {
    for (State& s : states_) {
      if (&s == state) continue;
      s.playing = false;
      s.weight = 0.0f;
    }
  }
  // A state already playing keeps its time; a play-once clip that came to rest stays at rest.
  if (!state->playing && !(state->wrap == WrapMode::Once && state->time >= state->length && state->weight > 0.0f)) {
    // A play-once clip at rest still comes here if another clip has set its weight to 0, so it
    // starts over.
    state->playing = true;
    state->time = 0.0f;
  }
  state->weight = 1.0f;
}

void LegacyAnimation::stop() {
  for (State& s : states_) {
    s.playing = false;
    // Back at 0, a clip that had come to rest can be started again by cross_fade.
    s.time = 0.0f;
  }
}

bool LegacyAnimation::is_playing(std::string_view name) const {
  const State* s = find(name);
  return s && s->playing;
}

bool LegacyAnimation::is_playing() const {
  return std::any_of(states_.begin(), states_.end(), [](const State& s) { return s.playing; });
}

float LegacyAnimation::length(std::string_view name) const {
  const State* s = find(name);
  return s ? s->length : 0.0f;
}

// An unknown name is ignored. The new layer counts from the next play; states already playing are
// not stopped.
void LegacyAnimation::set_layer(std::string_view name, int layer) {
  if (State* s = find(name)) s->layer = layer;
}

void LegacyAnimation::set_wrap_mode(std::string_view name, WrapMode wrap) {
  if (State* s = find(name)) s->wrap = wrap;
}

void LegacyAnimation::advance(float dt) {
  for (State& s : states_) {
    if (!s.playing) continue;
    s.time += dt;
    if (s.wrap == WrapMode::Loop) {
      // Carries the remainder over: at length 1.0, time 0.9 plus dt 0.3 gives 1.2, then 0.2. A dt
      // longer than the clip takes several passes. With a length of 0 the subtraction would never
      // end.
      if (s.length > 0.0f)
        while (s.time >= s.length) s.time -= s.length;
    } else if (s.time >= s.length) {
      // Held exactly at the length, which is how cross_fade recognizes a clip at rest.
      s.time = s.length;
      s.playing = false;  // comes to rest on its last frame
    }
  }
}

COLONY_REGISTER_COMPONENT(LegacyAnimation)

}  // namespace colony
