// Sound sources on scene objects: enabled is playing, one-shots go over what plays,
// nothing about sound ends a step, and sound runs on real time.

#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/audio_source.h"
#include "platform/audio/silent_audio_backend.h"
#include "platform/scene/scene.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using Kind = SilentAudioBackend::Kind;

class Sources : public ::testing::Test {
 protected:
  Sources() {
    auto backend = std::make_unique<SilentAudioBackend>();
    // The raw pointer is taken before the move, since ownership goes to the registry. It is good
    // for reading records only while this backend stays installed.
    audio = backend.get();
    set_audio_backend(std::move(backend));
  }
  // This body runs before the members are destroyed, so the backend is already replaced when world
  // and its sources go.
  ~Sources() override { set_audio_backend(nullptr); }

  // A source as scene data makes it: the clip is in place before the object wakes.
  AudioSource& source(const std::string& name, double clip_seconds, bool loop, bool active = true) {
    GameObject& object = world.object(name);
    // Adding the component to an active object would let it wake without a clip. It is filled in
    // while inactive, and the set_active call below then starts it, or leaves it asleep when
    // active is false.
    object.set_active(false);
    AudioSource& s = object.add_component<AudioSource>();
    s.clip = std::make_shared<const AudioClip>(AudioClip::silent(name + "_clip", clip_seconds));
    s.loop = loop;
    object.set_active(active);
    return s;
  }
  // Counts records of both kinds, one-shots as well as plays, so an unchanged count means that
  // neither reached the backend.
  size_t plays_of(const std::string& clip) const {
    size_t n = 0;
    for (const auto& r : audio->records())
      if (r.clip == clip) ++n;
    return n;
  }

  TestWorld world;
  SilentAudioBackend* audio = nullptr;
};

TEST_F(Sources, EnablingPlaysTheClipAndDisablingSilencesIt) {
  AudioSource& music = source("music", 30.0, true);
  EXPECT_TRUE(music.is_playing()) << "play on start";
  music.set_enabled(false);
  EXPECT_FALSE(music.is_playing());
  music.play();
  music.play_one_shot(music.clip);
  EXPECT_FALSE(music.is_playing()) << "a disabled source is silent";
  // The one record is from the first start: play() and play_one_shot() on the disabled source
  // added nothing.
  EXPECT_EQ(plays_of("music_clip"), 1u);
  music.set_enabled(true);
  EXPECT_TRUE(music.is_playing()) << "enabling starts it again";
  EXPECT_EQ(plays_of("music_clip"), 2u);

  AudioSource& hidden = source("hidden", 30.0, true, false);
  EXPECT_FALSE(hidden.is_playing());
  hidden.game_object().set_active(true);
  EXPECT_TRUE(hidden.is_playing());
  hidden.game_object().set_active(false);
  EXPECT_FALSE(hidden.is_playing());
}

TEST_F(Sources, AOneShotPlaysOverTheClipAtTheSourcesVolume) {
  AudioSource& player = source("player", 30.0, true);
  player.set_volume(0.5f);
  const auto bite = std::make_shared<const AudioClip>(AudioClip::silent("bite", 0.2));
  player.play_one_shot(bite);
  player.play_one_shot(bite, 4.0f);
  EXPECT_TRUE(player.is_playing());
  // Record 0 is the looping clip that started when the object woke; the two one-shots follow it.
  ASSERT_EQ(audio->records().size(), 3u);
  EXPECT_EQ(audio->records()[1].kind, Kind::OneShot);
  EXPECT_FLOAT_EQ(audio->records()[1].volume, 0.5f);
  // Volume 0.5 times scale 4.0 gives 2.0, which is cut to 1.0. Clamping the scale before
  // multiplying would give 0.5 and fail here.
  EXPECT_FLOAT_EQ(audio->records()[2].volume, 1.0f) << "clamped to 1";
}

TEST_F(Sources, AMutedSourceTakesEveryCallQuietly) {
  AudioSource& animal = source("animal", 30.0, true);
  animal.set_mute(true);
  animal.play();
  animal.play_one_shot(animal.clip);
  animal.set_volume(0.8f);
  animal.set_clip(std::make_shared<const AudioClip>(AudioClip::silent("growl", 1.0)));
  ASSERT_FALSE(audio->records().empty());
  EXPECT_EQ(audio->records().back().kind, Kind::Play);
  // Each match overwrites the last, so this ends as the id of the newest play, the one running
  // after set_clip.
  PlayId muted_play = kNoPlay;
  for (const auto& r : audio->records())
    if (r.kind == Kind::Play) muted_play = r.id;
  EXPECT_FLOAT_EQ(audio->volume(muted_play), 0.0f);
  animal.set_mute(false);
  // The 0.8 was set while muted, so the source has to remember it and apply it to the same play
  // id, not start a new play.
  EXPECT_FLOAT_EQ(audio->volume(muted_play), 0.8f) << "unmuting makes the running clip heard";
  EXPECT_TRUE(world.log().lines().empty()) << world.log().text();
}

TEST_F(Sources, SoundGoesOnWhileGameTimeStandsStill) {
  world.set_time_scale(0.0f);
  AudioSource& cleared = source("cleared", 1.0, false);
  // Game time is scaled to 0, so only real time can end the 1.0 s clip: it still runs at 0.5 s and
  // is over at 1.1 s.
  world.seconds(0.5f);
  EXPECT_TRUE(cleared.is_playing());
  world.seconds(0.6f);
  EXPECT_FALSE(cleared.is_playing()) << "a clip ends after its length of real time";
}

}  // namespace
}  // namespace colony::test
