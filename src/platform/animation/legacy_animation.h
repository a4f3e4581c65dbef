#pragma once
// Clip animation played by name: clips with a length and a wrap mode, states with
// layers, play and cross-fade (optionally stopping all others), is-playing. Clip time
// advances in game time, so it stands still at time scale 0.

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

enum class WrapMode { Once, Loop };

struct AnimationClip {
  std::string name;
  float length = 1.0f;
  bool loop = false;
};

class LegacyAnimation : public Component {
 public:
  struct State {
    std::string name;
    float length = 1.0f;
    WrapMode wrap = WrapMode::Once;
    int layer = 0;
    float time = 0.0f;
    float weight = 0.0f;
    bool playing = false;
  };

  std::vector<AnimationClip> clips;
  std::string default_clip;
  bool play_automatically = false;

  void awake() override;
  void start() override;
  void on_enable() override;
  void on_disable() override;

  // Plays a state from its start; false when there is no such clip.
  bool play(std::string_view name);
  // Fades to the state over `fade_seconds`; when stop_others, every other state stops.
  // A state that is already playing keeps its time.
  void cross_fade(std::string_view name, float fade_seconds = 0.3f, bool stop_others = true);
  void stop();
  bool is_playing(std::string_view name) const;
  bool is_playing() const;
  // Length in seconds of a state; 0 when there is none.
  float length(std::string_view name) const;
  void set_layer(std::string_view name, int layer);
  void set_wrap_mode(std::string_view name, WrapMode wrap);
  const std::vector<State>& states() const { return states_; }
  void advance(float dt);

  static void reflect(TypeBuilder<LegacyAnimation>& t);

 private:
  State* find(std::string_view name);
  const State* find(std::string_view name) const;
  std::vector<State> states_;
};

}  // namespace colony
