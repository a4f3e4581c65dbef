/*
 * Simulates playback with no sound. A play becomes an entry in the live list with an end time on a
 * clock that only update moves, and plays and one-shots alike are also added to the records.
 * Stopping or expiring trims the live list but leaves the records, so a test can still read what
 * was started.
 */
#include "platform/audio/silent_audio_backend.h"

#include <algorithm>

namespace colony {
namespace {

// Frame lengths summed in floating point fall just short of a clip's length.
constexpr double kTimeTolerance = 1e-9;

float clamp_volume(float volume) { return std::clamp(volume, 0.0f, 1.0f); }

}  // namespace

PlayId SilentAudioBackend::play(const AudioClip& clip, float volume, bool loop) {
  const PlayId id = next_id_++;
  // The end time is on the back end's own clock: a 2 s clip started at 3.0 ends at 5.0. A looping
  // play gets one too, but update ignores it.
  live_.push_back(Live{id, clamp_volume(volume), loop, now_ + clip.length_seconds()});
  remember(Record{Kind::Play, id, clip.name(), clamp_volume(volume), loop, now_});
  return id;
}

void SilentAudioBackend::stop(PlayId id) {
  std::erase_if(live_, [id](const Live& live) { return live.id == id; });
}

void SilentAudioBackend::set_volume(PlayId id, float volume) {
  for (Live& live : live_) {
    if (live.id == id) {
      live.volume = clamp_volume(volume);
    }
  }
}

bool SilentAudioBackend::is_playing(PlayId id) const { return find(id) != nullptr; }

void SilentAudioBackend::one_shot(const AudioClip& clip, float volume) {
  remember(Record{Kind::OneShot, kNoPlay, clip.name(), clamp_volume(volume), false, now_});
}

void SilentAudioBackend::stop_all() { live_.clear(); }

void SilentAudioBackend::update(double real_dt) {
  if (real_dt > 0.0) {
    now_ += real_dt;
  }
  // Ten steps of 0.1 add up to slightly less than 1.0, and the tolerance still ends a 1 s clip on
  // the tenth.
  std::erase_if(live_, [this](const Live& live) { return !live.loop && now_ + kTimeTolerance >= live.ends_at; });
}

float SilentAudioBackend::volume(PlayId id) const {
  const Live* live = find(id);
  return live != nullptr ? live->volume : 0.0f;
}

const SilentAudioBackend::Live* SilentAudioBackend::find(PlayId id) const {
  const auto it = std::find_if(live_.begin(), live_.end(), [id](const Live& live) { return live.id == id; });
  return it != live_.end() ? &*it : nullptr;
}

void SilentAudioBackend::remember(Record record) {
  records_.push_back(std::move(record));
  if (observer_) {
    observer_(records_.back());
  }
}

}  // namespace colony
