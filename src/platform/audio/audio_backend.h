#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/audio_clip.h"

namespace colony {

// Names one play started by AudioBackend::play; kNoPlay is never a live play.
using PlayId = std::uint64_t;
constexpr PlayId kNoPlay = 0;

// Where sound goes. Sound runs on real time: the game's time scale never pauses it.
// Volumes are clamped to [0, 1]. Every call is from the main thread, and calls
// about a play that has ended (or never started) do nothing.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  virtual PlayId play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void stop(PlayId id) = 0;
  virtual void set_volume(PlayId id, float volume) = 0;
  virtual bool is_playing(PlayId id) const = 0;
  // Plays the clip once over whatever is playing; it cannot be stopped or changed.
  virtual void one_shot(const AudioClip& clip, float volume) = 0;
  virtual void stop_all() = 0;
  // Called once per frame with the real frame length.
  virtual void update(double real_dt) = 0;
};

// The process-wide back end; a silent one until the program installs another.
AudioBackend& audio_backend();
// Passing nullptr puts back a fresh silent back end.
void set_audio_backend(std::unique_ptr<AudioBackend> backend);

}  // namespace colony
