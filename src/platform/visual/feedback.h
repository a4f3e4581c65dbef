#pragma once
// What a player sees, hears and feels when something happens in play: a creature that
// takes damage flashes; the player's own creature, bitten, also reddens the edges of
// the screen and rumbles the controller; eating, a strike landing, being bitten, a
// death and a cleared level each have a sound. It shows the rules at work and changes
// none of them.
//
// Game code calls the static operations (the damage calls of every creature, eating,
// deaths, the cleared screen); they act on the scene's Feedback component, and do
// nothing in a scene without one. Each cue is traced ("feedback", with its cue and
// the object's path).

#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace colony {

template <class T>
class TypeBuilder;
class GameObject;

class Feedback final : public Component {
 public:
  Ref<GameObject> player;   // whose hurt and death show on the screen and the controller
  Ref<AudioSource> source;  // plays the cues; the object's own when empty
  AudioClipRef hit_sound;   // a creature other than the player's takes damage
  AudioClipRef hurt_sound;  // the player's creature takes damage
  AudioClipRef eat_sound;
  AudioClipRef death_sound;
  AudioClipRef cleared_sound;
  float flash_seconds = 0.3f;
  float vignette_seconds = 0.6f;

  // `damage` as the damage call got it: nothing shows for none (or a negative one).
  static void damaged(GameObject& creature, float damage);
  static void ate(GameObject& eater);
  static void died(GameObject& creature);
  static void cleared();

  // The scene's, or nullptr.
  static Feedback* current();
  // 1 just after `object` (or an object it belongs to) took damage, falling to 0.
  float flash_of(const GameObject& object) const;
  // The red edge of the screen after the player's creature was hurt: 1 falling to 0.
  float vignette() const { return vignette_seconds > 0.0f ? vignette_left_ / vignette_seconds : 0.0f; }

  // Flashes fade in real time: a death flash still fades when the result screen stops
  // the game's time.
  void update() override;

  static void reflect(TypeBuilder<Feedback>& t);

 private:
  struct Flash {
    Ref<GameObject> object;
    float left = 0.0f;
  };
  bool is_player(const GameObject& object) const;
  void cue(const AudioClipRef& clip, const std::string& name, const GameObject* object);
  void flash(GameObject& object);

  std::vector<Flash> flashes_;
  float vignette_left_ = 0.0f;
};

}  // namespace colony
