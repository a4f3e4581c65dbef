// The menu's sounds: a click on the music source for panel changes and choosing a
// character, the purchase sound on the music source only when a purchase goes through.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "menu/manuscript.h"
#include "menu_fixture.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/silent_audio_backend.h"

namespace colony {
namespace {

class MenuSounds : public MenuTest {
 protected:
  manuscript& open_with_clips() {
    manuscript& shop = open_menu();
    shop.buttonsound = std::make_shared<const AudioClip>(AudioClip::silent("click.wav", 0.1));
    shop.purchasing_sound = std::make_shared<const AudioClip>(AudioClip::silent("purchase.wav", 0.5));
    // Told apart by their volumes: the music source at 0.7, the sound source at 0.3.
    shop.music_audisource->set_volume(0.7f);
    shop.sound_audiosource->set_volume(0.3f);
    audio().clear_records();
    return shop;
  }
  SilentAudioBackend& audio() { return dynamic_cast<SilentAudioBackend&>(audio_backend()); }
  // The one-shots played since the clips were set, as "clip@volume".
  std::vector<std::string> one_shots() {
    std::vector<std::string> out;
    for (const auto& r : audio().records()) {
      if (r.kind != SilentAudioBackend::Kind::OneShot) continue;
      out.push_back(r.clip + "@" + std::to_string(std::lround(r.volume * 10.0f)));
    }
    return out;
  }
};

TEST_F(MenuSounds, APurchaseThatGoesThroughPlaysOnTheMusicSource) {
  prefs::coins.set(400);
  manuscript& shop = open_with_clips();
  shop.countplus();
  shop.buyPlayer();
  ASSERT_EQ(prefs::unlocked(1), 1);
  EXPECT_EQ(one_shots(), std::vector<std::string>{"purchase.wav@7"});
}

TEST_F(MenuSounds, APurchaseThatFailsPlaysNothing) {
  prefs::coins.set(399);
  manuscript& shop = open_with_clips();
  shop.countplus();
  shop.buyPlayer();
  ASSERT_EQ(prefs::unlocked(1), 0);
  EXPECT_TRUE(one_shots().empty());
}

TEST_F(MenuSounds, PanelChangesAndChoosingClickOnTheMusicSource) {
  manuscript& shop = open_with_clips();
  shop.game_controls(2);
  EXPECT_EQ(one_shots(), std::vector<std::string>{"click.wav@7"});
  audio().clear_records();
  shop.Select();
  EXPECT_EQ(one_shots(), std::vector<std::string>{"click.wav@7"});
  audio().clear_records();
  shop.countplus();
  shop.levelselector(3);
  EXPECT_TRUE(one_shots().empty()) << "the arrows and the level buttons are silent";
}

// The camera takes the anchor's rotation by the same share as its position.
TEST_F(MenuSounds, TheShopCameraTurnsAFixedShareTowardTheAnchor) {
  manuscript& shop = open_menu();
  Transform& camera = object("MenuCamera").transform();
  Transform& anchor = object("Stage/Anchor1").transform();
  shop.countplus();
  const Quat before = camera.rotation();
  world.frames(1, 0.5f);
  const Quat expected = glm::slerp(before, anchor.rotation(), 0.25f);
  EXPECT_LT(angle_between(forward_of(camera.rotation()), forward_of(expected)), 0.05f);
  EXPECT_LT(angle_between(up_of(camera.rotation()), up_of(expected)), 0.05f);
  world.frames(200);
  EXPECT_LT(angle_between(forward_of(camera.rotation()), forward_of(anchor.rotation())), 2.0f)
      << "and ends up looking the anchor's way";
}

}  // namespace
}  // namespace colony
