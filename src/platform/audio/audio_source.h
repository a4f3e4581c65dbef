#pragma once
// A source of sound on a scene object. Enabled with play_on_awake, it plays its clip;
// disabled, it is silent. One-shots play over what the source plays. A muted source
// plays nothing, and that is not an error.

#include <memory>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

using AudioClipRef = std::shared_ptr<const AudioClip>;

class AudioSource final : public Component {
 public:
  AudioClipRef clip;
  float volume = 1.0f;
  bool mute = false;
  bool play_on_awake = true;
  bool loop = false;

  AudioSource() = default;
  AudioSource(const AudioSource& other);

  void on_enable() override;
  void on_disable() override;

  void play();
  void stop();
  bool is_playing() const;
  void play_one_shot(const AudioClipRef& one_shot_clip, float volume_scale = 1.0f);
  void set_volume(float value);
  void set_mute(bool value);
  void set_clip(AudioClipRef value) { clip = std::move(value); }

  static void reflect(TypeBuilder<AudioSource>& t);

 private:
  PlayId playing_ = kNoPlay;
};

// Loads (once) a clip from the assets folder; throws AudioClipError naming the file.
AudioClipRef load_audio_clip(const std::string& path);

}  // namespace colony
