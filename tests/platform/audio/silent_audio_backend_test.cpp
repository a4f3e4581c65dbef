/*
 * Checks the backend that makes no sound but records each call, and the registry that hands out
 * the current backend. Time in the silent backend moves only through update, so the tests decide
 * exactly when a clip ends. The registry tests rely on null installing a new silent backend, which
 * leaves a usable one in place.
 */
#include "platform/audio/silent_audio_backend.h"

#include <gtest/gtest.h>

#include <memory>

namespace colony {
namespace {

using Kind = SilentAudioBackend::Kind;

TEST(SilentAudioBackend, RecordsPlaysAndOneShotsWithClampedVolume) {
  SilentAudioBackend audio;
  std::vector<std::string> observed;
  audio.set_observer([&](const SilentAudioBackend::Record& r) { observed.push_back(r.clip); });

  const PlayId music = audio.play(AudioClip::silent("music_menu", 8.0), 0.4f, true);
  // Moves the clock before the click, so that its started_at of 0.25 differs from the music's
  // start.
  audio.update(0.25);
  audio.one_shot(AudioClip::silent("click", 0.05), 1.7f);
  audio.play(AudioClip::silent("bite", 0.3), -1.0f, false);

  ASSERT_EQ(audio.records().size(), 3U);
  const auto& first = audio.records()[0];
  EXPECT_EQ(first.kind, Kind::Play);
  EXPECT_EQ(first.id, music);
  EXPECT_EQ(first.clip, "music_menu");
  EXPECT_FLOAT_EQ(first.volume, 0.4f);
  EXPECT_TRUE(first.loop);
  const auto& click = audio.records()[1];
  EXPECT_EQ(click.kind, Kind::OneShot);
  // A one-shot has no id, so it cannot be stopped or changed later.
  EXPECT_EQ(click.id, kNoPlay);
  EXPECT_FLOAT_EQ(click.volume, 1.0f);
  EXPECT_DOUBLE_EQ(click.started_at, 0.25);
  EXPECT_FLOAT_EQ(audio.records()[2].volume, 0.0f);
  EXPECT_EQ(observed, (std::vector<std::string>{"music_menu", "click", "bite"}));

  // A one-shot plays over the music without touching it.
  EXPECT_TRUE(audio.is_playing(music));
  EXPECT_FLOAT_EQ(audio.volume(music), 0.4f);
}

TEST(SilentAudioBackend, NonLoopingPlayEndsAfterClipLengthOfRealTime) {
  SilentAudioBackend audio;
  const PlayId once = audio.play(AudioClip::silent("music_clear", 1.0), 1.0f, false);
  const PlayId looped = audio.play(AudioClip::silent("music_game", 1.0), 1.0f, true);
  // Ten frames of 0.1 s sum to just under 1.0 in floating point; the play must still end.
  for (int frame = 0; frame < 9; ++frame) {
    // After nine frames about 0.1 s is left, so any tolerance for rounding must be smaller than
    // one frame.
    audio.update(0.1);
    EXPECT_TRUE(audio.is_playing(once)) << "frame " << frame;
  }
  audio.update(0.1);
  EXPECT_FALSE(audio.is_playing(once));
  EXPECT_TRUE(audio.is_playing(looped));
  // Far beyond the 1.0 s length: a looping play ends only when it is stopped.
  audio.update(100.0);
  EXPECT_TRUE(audio.is_playing(looped));
}

TEST(SilentAudioBackend, StopAndVolumeReachOnlyTheirPlay) {
  SilentAudioBackend audio;
  const PlayId a = audio.play(AudioClip::silent("a", 5.0), 0.5f, false);
  const PlayId b = audio.play(AudioClip::silent("b", 5.0), 0.5f, false);
  audio.set_volume(a, 0.9f);
  audio.stop(b);
  EXPECT_TRUE(audio.is_playing(a));
  EXPECT_FLOAT_EQ(audio.volume(a), 0.9f);
  EXPECT_FALSE(audio.is_playing(b));
  // Calls about ended or unknown plays are harmless.
  audio.set_volume(b, 1.0f);
  // Here b has already been stopped, so this is a second stop of the same id.
  audio.stop(b);
  audio.stop(kNoPlay);
  EXPECT_FALSE(audio.is_playing(kNoPlay));
  audio.stop_all();
  EXPECT_FALSE(audio.is_playing(a));
}

TEST(AudioBackendRegistry, DefaultsToSilentAndResetsOnNull) {
  // Clears whatever an earlier test in the same process may have installed, so the default is what
  // gets checked.
  set_audio_backend(nullptr);
  auto* silent = dynamic_cast<SilentAudioBackend*>(&audio_backend());
  ASSERT_NE(silent, nullptr);
  audio_backend().one_shot(AudioClip::silent("click", 0.1), 1.0f);
  EXPECT_EQ(silent->records().size(), 1U);

  auto replacement = std::make_unique<SilentAudioBackend>();
  auto* raw = replacement.get();
  set_audio_backend(std::move(replacement));
  EXPECT_EQ(&audio_backend(), raw);
  set_audio_backend(nullptr);
  auto* fresh = dynamic_cast<SilentAudioBackend*>(&audio_backend());
  ASSERT_NE(fresh, nullptr);
  // Empty records tell this backend from the first default one, which had recorded the click: null
  // gives a new backend, not the old one back.
  EXPECT_TRUE(fresh->records().empty());
}

}  // namespace
}  // namespace colony
