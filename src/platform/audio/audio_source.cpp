/*
 * Plays a component's clip through the current audio back end and remembers the play's id, so that
 * later volume, mute and stop calls reach the same sound. Enabling may start it and disabling
 * stops it. A module registered with the engine passes each frame's real time to the back end.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <map>

#include "platform/audio/audio_clip_codec.h"
#include "platform/engine/engine.h"
#include "platform/scene/reflect.h"

namespace colony {

// The cache holds its own reference, so a clip stays loaded until the program ends. A failed load
// throws before anything is stored, so the next request tries again.
AudioClipRef load_audio_clip(const std::string& path) {
  static std::map<std::string, AudioClipRef> cache;
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  auto clip = std::make_shared<const AudioClip>(AudioClip::load(path, AudioClip::Samples::Drop));
  cache.emplace(path, clip);
  return clip;
}

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip);
  t.field("volume", &AudioSource::volume);
  t.field("mute", &AudioSource::mute);
  t.field("play_on_awake", &AudioSource::play_on_awake);
  t.field("loop", &AudioSource::loop);
  t.operation("play", &AudioSource::play);
  t.operation("stop", &AudioSource::stop);
}

// Leaves out playing_, so a copy cannot stop or change the original's sound.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      volume(other.volume),
      mute(other.mute),
      play_on_awake(other.play_on_awake),
      loop(other.loop) {}

void AudioSource::on_enable() {
  if (play_on_awake && clip) play();
}

void AudioSource::on_disable() { stop(); }

// Stopping first makes a second call restart the clip rather than layer it. A muted source still
// plays, at volume 0, so unmuting brings the sound back partway through.
void AudioSource::play() {
  stop();
  if (!clip || !is_active_and_enabled()) return;
  playing_ = audio_backend().play(*clip, mute ? 0.0f : volume, loop);
}

void AudioSource::stop() {
  if (playing_ != kNoPlay) audio_backend().stop(playing_);
  playing_ = kNoPlay;
}

bool AudioSource::is_playing() const { return playing_ != kNoPlay && audio_backend().is_playing(playing_); }

// Dropped when muted, since a one-shot has no id through which to raise its volume later.
void AudioSource::play_one_shot(const AudioClipRef& one_shot_clip, float volume_scale) {
  if (!one_shot_clip || mute || !is_active_and_enabled()) return;
  audio_backend().one_shot(*one_shot_clip, std::clamp(volume * volume_scale, 0.0f, 1.0f));
}

void AudioSource::set_volume(float value) {
  volume = value;
  if (playing_ != kNoPlay) audio_backend().set_volume(playing_, mute ? 0.0f : volume);
}

void AudioSource::set_mute(bool value) {
  mute = value;
  if (playing_ != kNoPlay) audio_backend().set_volume(playing_, mute ? 0.0f : volume);
}

namespace {
class AudioModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Audio;
  void begin_frame(float real_dt) override { audio_backend().update(real_dt); }
};
// The initializer registers the module during static initialization; the variable exists just to
// run it.
[[maybe_unused]] const bool registered =
    register_engine_module(AudioModule::kSlot, [](Engine&) { return std::make_unique<AudioModule>(); });
}  // namespace

COLONY_REGISTER_COMPONENT(AudioSource)

}  // namespace colony
