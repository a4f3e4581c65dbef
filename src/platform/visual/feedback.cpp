/*
 * Turns game events into short-lived cues: a flash on the creature, a red screen edge, a sound and
 * a vibration. The static entry points find the scene's component through current() and do nothing
 * without one. They start timers that update() runs down, and flash_of() turns the flash timers
 * into a strength from 1 to 0.
 */
#include "platform/visual/feedback.h"

#include <algorithm>

#include "platform/audio/audio_clip_codec.h"
#include "platform/debug/trace.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"

namespace colony {

void Feedback::reflect(TypeBuilder<Feedback>& t) {
  t.field("player", &Feedback::player);
  t.field("source", &Feedback::source);
  t.field("hit_sound", &Feedback::hit_sound);
  t.field("hurt_sound", &Feedback::hurt_sound);
  t.field("eat_sound", &Feedback::eat_sound);
  t.field("death_sound", &Feedback::death_sound);
  t.field("cleared_sound", &Feedback::cleared_sound);
  t.field("flash_seconds", &Feedback::flash_seconds);
  t.field("vignette_seconds", &Feedback::vignette_seconds);
}

// An inactive or disabled component counts as none, so switching it off silences the static calls.
Feedback* Feedback::current() {
  Engine* engine = Engine::current_or_null();
  if (!engine) return nullptr;
  Feedback* feedback = engine->scene().find_component<Feedback>();
  return feedback && feedback->is_active_and_enabled() ? feedback : nullptr;
}

void Feedback::damaged(GameObject& creature, float damage) {
  Feedback* f = current();
  // The negated test rejects a NaN amount along with zero and negative ones.
  if (!f || !(damage > 0.0f)) return;
  f->flash(creature);
  if (f->is_player(creature)) {
    f->vignette_left_ = f->vignette_seconds;
    f->cue(f->hurt_sound, "hurt", &creature);
    device().vibrate();
  } else {
    f->cue(f->hit_sound, "hit", &creature);
  }
}

void Feedback::ate(GameObject& eater) {
  if (Feedback* f = current()) f->cue(f->eat_sound, "eat", &eater);
}

void Feedback::died(GameObject& creature) {
  Feedback* f = current();
  if (!f) return;
  f->flash(creature);
  f->cue(f->death_sound, "death", &creature);
  if (f->is_player(creature)) {
    f->vignette_left_ = f->vignette_seconds;
    device().vibrate();
  }
}

void Feedback::cleared() {
  if (Feedback* f = current()) f->cue(f->cleared_sound, "cleared", nullptr);
}

bool Feedback::is_player(const GameObject& object) const {
  const GameObject* p = player.get();
  // Objects below the player in the hierarchy count as the player; with no player set, nothing
  // does.
  return p && (&object == p || object.is_descendant_of(*p));
}

void Feedback::flash(GameObject& object) {
  auto known =
      std::find_if(flashes_.begin(), flashes_.end(), [&](const Flash& f) { return f.object.get() == &object; });
  // One entry per object: a repeated hit restarts the timer instead of stacking a second flash.
  if (known != flashes_.end())
    known->left = flash_seconds;
  else
    flashes_.push_back(Flash{Ref<GameObject>(object), flash_seconds});
}

void Feedback::cue(const AudioClipRef& clip, const std::string& name, const GameObject* object) {
  // Traced before a source is looked for, so a cue without a clip or source still leaves its
  // event.
  Trace::event("feedback", {{"cue", name}, {"object", object ? object->path() : std::string()}});
  AudioSource* out = source.get();
  if (!out) out = game_object().get_component<AudioSource>();
  if (out && clip) out->play_one_shot(clip);
}

float Feedback::flash_of(const GameObject& object) const {
  float strongest = 0.0f;
  for (const Flash& f : flashes_) {
    const GameObject* flashed = f.object.get();
    // With flash_seconds at 0.3 and 0.15 left the strength is 0.5. Flashes on the object and its
    // ancestors give the highest value, not the sum.
    if (flashed && (&object == flashed || object.is_descendant_of(*flashed)) && flash_seconds > 0.0f)
      strongest = std::max(strongest, f.left / flash_seconds);
  }
  return strongest;
}

void Feedback::update() {
  const float dt = Time::unscaled_delta_time();
  vignette_left_ = std::max(0.0f, vignette_left_ - dt);
  for (Flash& f : flashes_) f.left -= dt;
  // Entries whose object is gone are dropped too, even with time left.
  std::erase_if(flashes_, [](const Flash& f) { return f.left <= 0.0f || !f.object; });
}

COLONY_REGISTER_COMPONENT(Feedback)

}  // namespace colony
