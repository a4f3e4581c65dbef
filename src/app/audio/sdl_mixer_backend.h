#pragma once

#include <memory>

#include "platform/audio/audio_backend.h"

namespace colony {

// Real sound through SDL_mixer. Opens the audio device when made (throws
// std::runtime_error if it cannot); SDL_AUDIODRIVER=dummy works without a sound card.
class SdlMixerBackend : public AudioBackend {
 public:
  SdlMixerBackend();
  ~SdlMixerBackend() override;
  SdlMixerBackend(const SdlMixerBackend&) = delete;
  SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

  PlayId play(const AudioClip& clip, float volume, bool loop) override;
  void stop(PlayId id) override;
  void set_volume(PlayId id, float volume) override;
  bool is_playing(PlayId id) const override;
  void one_shot(const AudioClip& clip, float volume) override;
  void stop_all() override;
  void update(double real_dt) override;

  // Chunks loaded so far, one per clip path.
  std::size_t cached_chunk_count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace colony
