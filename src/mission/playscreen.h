#pragma once
// The game scene's screen and music controller: shows the current level's group of
// objects, keeps one panel shown, and carries out the two outcomes of a level (the
// failure screen and the cleared screen), which stop game time.

#include <vector>

#include "core/level_outcome.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;

class Playscreen : public Component, public LevelOutcome {
 public:
  // Screen numbers with a meaning; other numbers only show their panel.
  static constexpr int kPlaying = 0;
  static constexpr int kOverlay = 1;  // hidden whenever play resumes
  static constexpr int kFailedScreen = 2;
  static constexpr int kClearedScreen = 3;
  static constexpr int kPauseScreen = 4;

  static constexpr int kMenuScene = 0;
  static constexpr int kGameScene = 1;

  static void reflect(TypeBuilder<Playscreen>& t);

  Ref<AudioSource> bgMusic;
  Ref<AudioSource> clearMusic;
  std::vector<Ref<GameObject>> Levels;  // one group per level number
  std::vector<Ref<GameObject>> screens;
  int Screen_counter = 0;

  void awake() override;
  void update() override;

  void Screen_(int item);
  // The outcome request: back to playing now, then Failed (Check true) or Cleared
  // (Check false) after Ti seconds of game time. Every request is carried out.
  void _Screen(bool Check, float Ti);
  void request_outcome(bool failed, float delay) override { _Screen(failed, delay); }
  void Restart();
  void Clear();
  void Home();

 private:
  void Failed();
  void Cleared();
};

}  // namespace colony
