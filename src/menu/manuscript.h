#pragma once
// The main menu: the character shop, the menu panels, the level buttons, the volume
// sliders and the background load of the game scene.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pref_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;
class Text;
class Image;
class Button;
class Slider;

class manuscript : public Component {
 public:
  // Characters 0..kLastCharacter; character n costs n * kCharacterPrice coins.
  static constexpr int kLastCharacter = 2;
  static constexpr int kCharacterPrice = 400;
  static constexpr int kLoadingPanel = 4;
  static constexpr int kSelectPanel = 5;
  static constexpr int kEnteringGamePanel = 7;
  static constexpr int kGameScene = 1;
  // A held background load reports exactly this much.
  static constexpr float kLoaderHeldProgress = 0.9f;
  static constexpr float kNotEnoughCoinsSeconds = 2.0f;

  std::vector<Ref<GameObject>> manuComponent;
  Ref<GameObject> camera_;
  Ref<GameObject> notenoughcoins;
  Ref<GameObject> left;
  Ref<GameObject> right;
  Ref<GameObject> buy;
  Ref<GameObject> Next;
  Ref<GameObject> pricebox;
  std::vector<Ref<GameObject>> Players;
  std::vector<Ref<GameObject>> cube;
  int Player_Counter = 0;
  Ref<Text> price;
  Ref<Text> presentcoins;
  // The panel to show; belongs to the run of the app, not to the scene.
  static inline int32_t& countMenu = HandOver::countMenu;
  Ref<AudioSource> music_audisource;
  Ref<AudioSource> sound_audiosource;
  Ref<Slider> music;
  Ref<Slider> sound;
  AudioClipRef buttonsound;
  AudioClipRef purchasing_sound;
  std::vector<Ref<Button>> LockButton;
  Ref<Image> Loading_bar;
  float cam_smooth = 0.0f;
  float cam_divide = 1.0f;
  Ref<Text> For_loading;
  Ref<GameObject> loading_text;
  bool _isClicked = false;
  float progress = 0.0f;
  float Speed_rotate = 0.0f;

  static void reflect(TypeBuilder<manuscript>& t);

  void start() override;
  void update() override;

  void countplus();
  void countminus();
  void buyPlayer();
  void zerocoins();
  void Select();
  void coinincrement();
  void UnlockAll();
  void game_controls(int count);
  void soundonn();
  void musiconn();
  void Game_Start();
  void levelselector(int level);
  void level_unlocker();
  void On_Exit();

  // The loader's progress as the menu shows it: 0.9 (held) is exactly 1.
  static float loading_fraction(float loader_progress);
  // "Percent... 46%": the fraction in whole percent, truncated.
  static std::string percent_text(float fraction);

  // A background load of a scene with its activation held back, as the loading
  // routine polls it.
  struct BackgroundLoad {
    std::function<float()> progress;  // rises to 0.9 and holds there
    std::function<void()> allow_activation;
  };
  using BackgroundLoader = std::function<BackgroundLoad(int build_index)>;
  // Starts the load; the engine's own unless replaced (tests drive the progress by hand).
  static BackgroundLoader& background_loader();

 private:
  Routine Loading();
  void show_shop_controls();
  void orbit_camera();
};

}  // namespace colony
