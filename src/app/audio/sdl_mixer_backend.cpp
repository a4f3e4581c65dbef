/*
 * Plays clips on SDL_mixer channels and lets callers refer to a sound by a play id instead of a
 * channel. A clip's file is loaded on first use and kept until destruction; start then finds a
 * channel and records the id there. Later calls look the id up again, so an id whose sound has
 * ended or whose channel was reused is simply ignored.
 */
#include "app/audio/sdl_mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <spdlog/spdlog.h>

namespace colony {
namespace {

constexpr int kFrequency = 22050;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr int kFirstMixChannels = 16;
constexpr int kMostMixChannels = 256;

// Out-of-range volumes are clamped and the result is cut to a whole number: 0.5 gives 64 of the
// mixer's 128.
int mixer_volume(float volume) { return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME); }

}  // namespace

struct SdlMixerBackend::Impl {
  // Keyed by path; a null chunk marks a file that failed to load.
  std::unordered_map<std::string, Mix_Chunk*> chunks;
  // The play each mixer channel was last started for; a channel reused by a later
  // play no longer answers for the earlier one.
  std::vector<PlayId> channel_play;
  PlayId next_id = 1;

  Mix_Chunk* chunk_for(const AudioClip& clip) {
    if (clip.path().empty()) {
      spdlog::warn("audio: clip '{}' has no file to play", clip.name());
      return nullptr;
    }
    const std::string key = clip.path().string();
    if (auto it = chunks.find(key); it != chunks.end()) {
      return it->second;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(key.c_str());
    if (chunk == nullptr) {
      spdlog::warn("audio: {}: cannot load: {}", key, Mix_GetError());
    }
    // A file that failed stays failed: no reload attempt every frame.
    chunks.emplace(key, chunk);
    return chunk;
  }

  int start(Mix_Chunk* chunk, float volume, bool loop, PlayId id) {
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    // With every channel busy the pool doubles, from 16 up to 256 at most, and the play is tried
    // once more.
    if (channel < 0 && static_cast<int>(channel_play.size()) < kMostMixChannels) {
      channel_play.resize(channel_play.size() * 2, kNoPlay);
      Mix_AllocateChannels(static_cast<int>(channel_play.size()));
      channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    if (channel < 0) {
      spdlog::warn("audio: no free mixer channel: {}", Mix_GetError());
      return -1;
    }
    // A channel keeps the volume of its previous sound, so it is set on each start.
    Mix_Volume(channel, mixer_volume(volume));
    channel_play[static_cast<std::size_t>(channel)] = id;
    return channel;
  }

  int channel_of(PlayId id) const {
    // Unused and one-shot channels hold kNoPlay, so searching for it would match one of them.
    if (id == kNoPlay) {
      return -1;
    }
    const auto it = std::find(channel_play.begin(), channel_play.end(), id);
    if (it == channel_play.end()) {
      return -1;
    }
    const int channel = static_cast<int>(it - channel_play.begin());
    // A finished sound leaves its id behind until the channel is reused, so the mixer has the last
    // word.
    return Mix_Playing(channel) != 0 ? channel : -1;
  }
};

SdlMixerBackend::SdlMixerBackend() : impl_(std::make_unique<Impl>()) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    throw std::runtime_error(std::string("audio: cannot start SDL audio: ") + SDL_GetError());
  }
  if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kOutputChannels, kBufferFrames) != 0) {
    // Copied before the shutdown call, which could change the message. The destructor does not run
    // when a constructor throws, so SDL audio is shut down here.
    const std::string error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error("audio: cannot open the audio device: " + error);
  }
  // Sized by the count the mixer reports, so that each index is a channel number.
  impl_->channel_play.assign(static_cast<std::size_t>(Mix_AllocateChannels(kFirstMixChannels)), kNoPlay);
}

SdlMixerBackend::~SdlMixerBackend() {
  // Playback stops before the chunks are freed, and they are freed while the mixer is still open.
  Mix_HaltChannel(-1);
  for (auto& [path, chunk] : impl_->chunks) {
    if (chunk != nullptr) {
      Mix_FreeChunk(chunk);
    }
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

PlayId SdlMixerBackend::play(const AudioClip& clip, float volume, bool loop) {
  Mix_Chunk* chunk = impl_->chunk_for(clip);
  if (chunk == nullptr) {
    return kNoPlay;
  }
  const PlayId id = impl_->next_id++;
  return impl_->start(chunk, volume, loop, id) >= 0 ? id : kNoPlay;
}

void SdlMixerBackend::stop(PlayId id) {
  if (const int channel = impl_->channel_of(id); channel >= 0) {
    Mix_HaltChannel(channel);
  }
}

void SdlMixerBackend::set_volume(PlayId id, float volume) {
  if (const int channel = impl_->channel_of(id); channel >= 0) {
    Mix_Volume(channel, mixer_volume(volume));
  }
}

bool SdlMixerBackend::is_playing(PlayId id) const { return impl_->channel_of(id) >= 0; }

void SdlMixerBackend::one_shot(const AudioClip& clip, float volume) {
  if (Mix_Chunk* chunk = impl_->chunk_for(clip); chunk != nullptr) {
    // Recorded under kNoPlay, so no id can stop it or change its volume; stop_all still reaches
    // it.
    impl_->start(chunk, volume, false, kNoPlay);
  }
}

void SdlMixerBackend::stop_all() { Mix_HaltChannel(-1); }

void SdlMixerBackend::update(double /*real_dt*/) {
  // SDL_mixer mixes on its own thread; nothing to advance here.
}

std::size_t SdlMixerBackend::cached_chunk_count() const { return impl_->chunks.size(); }

}  // namespace colony
