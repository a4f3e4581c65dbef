/*
 * Runs SdlMixerBackend on WAV files generated for each test, with SDL's dummy audio driver in
 * place of a sound device. The driver is chosen once, before the first test creates a backend, and
 * the files are written anew in SetUp. The tests follow play ids through starting, stopping and
 * natural ending, and check that clips whose file cannot be played yield kNoPlay.
 */
#include "app/audio/sdl_mixer_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace colony {
namespace {

using namespace std::chrono_literals;

// A 16-bit mono tone of the given length.
void write_tone(const std::filesystem::path& path, double seconds) {
  constexpr std::uint32_t kRate = 22050;
  // The fraction is cut off: 0.05 s gives 1102 frames, not 1102.5.
  const auto frames = static_cast<std::uint32_t>(seconds * kRate);
  std::vector<std::uint8_t> bytes;
  const auto put = [&](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  };
  const auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(t[i]));
    }
  };
  // The 36 covers what follows the size field besides the samples: 4 for "WAVE", 24 for the fmt
  // chunk and 8 for the data chunk's header.
  tag("RIFF"), put(36 + frames * 2, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(1, 2);
  put(kRate, 4), put(kRate * 2, 4), put(2, 2), put(16, 2), tag("data"), put(frames * 2, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    // A ramp from 0 to 14700 that repeats every 50 frames, about 441 times a second, and stays
    // within the signed 16-bit range.
    put(static_cast<std::uint16_t>((i % 50) * 300), 2);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SdlMixerBackendTest : public ::testing::Test {
 protected:
  // SDL reads this variable when audio starts, so it must be set before any backend exists. The
  // final 1 replaces a value already in the environment.
  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

  void SetUp() override {
    // Per process: ctest runs each case in its own process, side by side.
    dir_ = std::filesystem::temp_directory_path() / ("colony_sdl_mixer_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    write_tone(dir_ / "long.wav", 5.0);
    write_tone(dir_ / "short.wav", 0.05);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

TEST_F(SdlMixerBackendTest, PlaysStopsAndCachesPerPath) {
  SdlMixerBackend audio;
  const AudioClip long_clip = AudioClip::load(dir_ / "long.wav", AudioClip::Samples::Drop);
  const PlayId a = audio.play(long_clip, 0.5f, false);
  const PlayId b = audio.play(long_clip, 1.0f, true);
  audio.one_shot(long_clip, 0.3f);
  ASSERT_NE(a, kNoPlay);
  ASSERT_NE(b, kNoPlay);
  EXPECT_NE(a, b);
  // Three plays of one path share a single decoded chunk.
  EXPECT_EQ(audio.cached_chunk_count(), 1U);
  EXPECT_TRUE(audio.is_playing(a));
  EXPECT_TRUE(audio.is_playing(b));

  audio.set_volume(a, 0.1f);
  audio.stop(a);
  EXPECT_FALSE(audio.is_playing(a));
  EXPECT_TRUE(audio.is_playing(b));
  audio.stop_all();
  EXPECT_FALSE(audio.is_playing(b));
}

TEST_F(SdlMixerBackendTest, ShortClipEndsAndItsChannelServesAnotherPlay) {
  SdlMixerBackend audio;
  const AudioClip short_clip = AudioClip::load(dir_ / "short.wav");
  const PlayId first = audio.play(short_clip, 1.0f, false);
  ASSERT_NE(first, kNoPlay);
  // Polls for at least 10 s before giving up, but stops as soon as the 0.05 s clip has ended.
  for (int i = 0; i < 2000 && audio.is_playing(first); ++i) {  // generous: CI machines are loaded
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(audio.is_playing(first));
  // More plays than the first allocation of channels: the mixer grows.
  std::vector<PlayId> plays;
  // The plays loop so that none can end before they are checked.
  for (int i = 0; i < 40; ++i) {
    plays.push_back(audio.play(AudioClip::load(dir_ / "long.wav"), 0.2f, true));
  }
  for (const PlayId id : plays) {
    EXPECT_TRUE(audio.is_playing(id));
  }
  // The old id must stay dead even if a new play now uses its channel, so an id cannot be just a
  // channel number.
  EXPECT_FALSE(audio.is_playing(first));
}

TEST_F(SdlMixerBackendTest, ClipsWithoutAPlayableFileAreSkipped) {
  SdlMixerBackend audio;
  EXPECT_EQ(audio.play(AudioClip::silent("generated", 1.0), 1.0f, false), kNoPlay);
  const AudioClip clip = AudioClip::load(dir_ / "long.wav");
  // The clip is loaded, but this backend has not played it yet and so has no cached chunk; play
  // must open the file and fails.
  std::filesystem::remove(dir_ / "long.wav");
  EXPECT_EQ(audio.play(clip, 1.0f, false), kNoPlay);
  audio.one_shot(clip, 1.0f);  // harmless
}

}  // namespace
}  // namespace colony
