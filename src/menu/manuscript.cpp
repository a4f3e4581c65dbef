/*
 * Runs the menu from a few shared values: countMenu picks the panel, Player_Counter the character,
 * and the preference store holds coins, locks and volumes. Button operations mostly just change
 * these values, and update redraws panels, shop, arrows and models from them each frame. Starting
 * a game shows the loading panel and runs the Loading routine, which publishes progress, waits for
 * update to record a touch in _isClicked, and then lets the game scene activate.
 */
#include "menu/manuscript.h"

#include <algorithm>

#include "platform/audio/audio_clip_codec.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/scene/reflect.h"
#include "platform/time/time.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "services/ad_manager.h"

namespace colony {

namespace {

constexpr const char* kPercentPrefix = "Percent... ";
constexpr const char* kPercentSuffix = "%";

}  // namespace

void manuscript::reflect(TypeBuilder<manuscript>& t) {
  t.field("manuComponent", &manuscript::manuComponent);
  t.field("camera_", &manuscript::camera_);
  t.field("notenoughcoins", &manuscript::notenoughcoins);
  t.field("left", &manuscript::left);
  t.field("right", &manuscript::right);
  t.field("buy", &manuscript::buy);
  t.field("Next", &manuscript::Next);
  t.field("pricebox", &manuscript::pricebox);
  t.field("Players", &manuscript::Players);
  t.field("cube", &manuscript::cube);
  t.field("Player_Counter", &manuscript::Player_Counter);
  t.field("price", &manuscript::price);
  t.field("presentcoins", &manuscript::presentcoins);
  t.field("music_audisource", &manuscript::music_audisource);
  t.field("sound_audiosource", &manuscript::sound_audiosource);
  t.field("music", &manuscript::music);
  t.field("sound", &manuscript::sound);
  t.field("buttonsound", &manuscript::buttonsound);
  t.field("purchasing_sound", &manuscript::purchasing_sound);
  t.field("LockButton", &manuscript::LockButton);
  t.field("Loading_bar", &manuscript::Loading_bar);
  t.field("cam_smooth", &manuscript::cam_smooth);
  t.field("cam_divide", &manuscript::cam_divide);
  t.field("For_loading", &manuscript::For_loading);
  t.field("loading_text", &manuscript::loading_text);
  t.field("_isClicked", &manuscript::_isClicked);
  t.field("progress", &manuscript::progress);
  t.field("Speed_rotate", &manuscript::Speed_rotate);

  t.operation("countplus", &manuscript::countplus);
  t.operation("countminus", &manuscript::countminus);
  t.operation("buyPlayer", &manuscript::buyPlayer);
  t.operation("zerocoins", &manuscript::zerocoins);
  t.operation("Select", &manuscript::Select);
  t.operation("coinincrement", &manuscript::coinincrement);
  t.operation("UnlockAll", &manuscript::UnlockAll);
  t.operation("game_controls", &manuscript::game_controls);
  t.operation("soundonn", &manuscript::soundonn);
  t.operation("musiconn", &manuscript::musiconn);
  t.operation("Game_Start", &manuscript::Game_Start);
  t.operation("levelselector", &manuscript::levelselector);
  t.operation("level_unlocker", &manuscript::level_unlocker);
  t.operation("On_Exit", &manuscript::On_Exit);
}

void manuscript::start() {
  // The loading routine goes with its scene: a menu loaded again while it ran (Escape
  // reloads the scene) would show the loading panel with nothing behind it, for good.
  if (countMenu == kLoadingPanel || countMenu == kEnteringGamePanel) countMenu = 0;
  // Loading waits on this flag, so a touch from before must not count.
  _isClicked = false;
  loading_text->set_active(false);
  device().set_keep_awake(true);
  notenoughcoins->set_active(false);
  // A pause or a result screen of the game scene may have left time stopped.
  Time::set_time_scale(1.0f);
  Player_Counter = 0;
  // Every start, not only the first: the sliders come back at full volume.
  prefs::music.set(1.0f);
  prefs::sound.set(1.0f);
}

void manuscript::update() {
  // A touch before loading completes does not count; one still held at 100% does.
  if (Input::touch_count() > 0 && progress == 1.0f && !_isClicked) _isClicked = true;

  // The store overrides the sliders each frame, so a volume change lasts only if soundonn or
  // musiconn saves it.
  sound->set_value(prefs::sound.get());
  music->set_value(prefs::music.get());

  // Opens only: a button the scene made interactable stays so.
  for (size_t i = 0; i < LockButton.size(); ++i) {
    // Lock counts the open buttons from the first: a value of 2 opens buttons 0 and 1.
    if (prefs::Lock.get() >= static_cast<int32_t>(i) + 1)
      element(LockButton, static_cast<long long>(i))->set_interactable(true);
  }

  show_shop_controls();

  for (size_t i = 0; i < manuComponent.size(); ++i)
    element(manuComponent, static_cast<long long>(i))->set_active(static_cast<int32_t>(i) == countMenu);

  // Hiding the arrows at the ends is what keeps Player_Counter a valid index for cube and Players.
  right->set_active(Player_Counter != kLastCharacter);
  left->set_active(Player_Counter != 0);

  orbit_camera();

  for (size_t i = 0; i < Players.size(); ++i)
    element(Players, static_cast<long long>(i))->set_active(static_cast<int>(i) == Player_Counter);
}

void manuscript::show_shop_controls() {
  price->set_text(std::to_string(Player_Counter * kCharacterPrice));
  presentcoins->set_text(std::to_string(prefs::coins.get()));

  bool owned = true;
  // Character 0 needs no saved key, and Unlockall at 1 makes the single keys irrelevant.
  if (prefs::Unlockall.get() != 1) owned = prefs::unlocked(Player_Counter) == 1 || Player_Counter == 0;
  buy->set_active(!owned);
  Next->set_active(owned);
  pricebox->set_active(!owned);
}

void manuscript::orbit_camera() {
  GameObject& anchor = *element(cube, Player_Counter);
  const GameObject& model = *element(Players, Player_Counter);
  const Transform& shown = model.transform();
  // The anchor moves before the camera reads it below, so the camera chases this frame's position.
  // It circles the shown model about that model's own up axis.
  anchor.transform().rotate_around(shown.position(), shown.up(), Speed_rotate * Time::delta_time());

  // A fixed share of the way each frame, not scaled by the frame time.
  const float t = cam_smooth / cam_divide;
  Transform& camera = camera_->transform();
  // With cam_smooth 1 and cam_divide 10 the camera covers a tenth of the remaining distance each
  // frame, slowing as it gets near. The default cam_smooth of 0 leaves it still.
  camera.set_position(lerp_clamped(camera.position(), anchor.transform().position(), t));
  camera.set_rotation(slerp_clamped(camera.rotation(), anchor.transform().rotation(), t));
}

// The arrow that would leave 0..2 is hidden, so neither bound is checked here.
void manuscript::countplus() { Player_Counter += 1; }
void manuscript::countminus() { Player_Counter -= 1; }

// Ownership is not tested here: show_shop_controls hides the buy button for an owned character.
// Having exactly the price is enough, so character 2 at 800 coins leaves 0.
void manuscript::buyPlayer() {
  const int cost = Player_Counter * kCharacterPrice;
  if (prefs::coins.get() < cost) {
    notenoughcoins->set_active(true);
    // Each failed attempt hides the message on its own schedule.
    invoke("zerocoins", kNotEnoughCoinsSeconds, &manuscript::zerocoins);
    return;
  }
  music_audisource->play_one_shot(purchasing_sound);
  prefs::coins.set(prefs::coins.get() - cost);
  // The shop controls read this key on the next update and swap the buy button for Next.
  prefs::set_unlocked(Player_Counter, 1);
}

void manuscript::zerocoins() { notenoughcoins->set_active(false); }

void manuscript::Select() {
  prefs::selectplayer.set(Player_Counter);
  game_controls(kSelectPanel);
}

void manuscript::coinincrement() { prefs::coins.set(prefs::coins.get() + 30); }

void manuscript::UnlockAll() { prefs::Unlockall.set(1); }

// Only stores the panel number; update switches the panels, and a number with no matching entry
// hides them all.
void manuscript::game_controls(int count) {
  music_audisource->play_one_shot(buttonsound);
  countMenu = count;
}

void manuscript::soundonn() {
  const float value = sound->value();
  sound_audiosource->set_volume(value);
  // Saved as well as applied, since update sets the slider back to the stored value.
  prefs::sound.set(value);
}

void manuscript::musiconn() {
  const float value = music->value();
  music_audisource->set_volume(value);
  prefs::music.set(value);
}

void manuscript::Game_Start() {
  countMenu = kLoadingPanel;
  start_routine(Loading());
}

void manuscript::levelselector(int level) {
  // Saved before the load begins, because Levels::awake reads it to set up the chosen level.
  prefs::Lvl.set(level);
  countMenu = kLoadingPanel;
  start_routine(Loading());
}

// Finishing level 0 stores 1, which opens button 0; finishing level 2 stores 3, which opens
// buttons 0 to 2.
void manuscript::level_unlocker() { prefs::Lock.set(prefs::Lvl.get() + 1); }

void manuscript::On_Exit() { device().request_quit(); }

float manuscript::loading_fraction(float loader_progress) {
  // A loader value of 0.45 gives 0.5. The held 0.9 must give exactly 1, as update tests for
  // equality and Loading loops until then; the clamp covers values above 0.9.
  return std::clamp(loader_progress / kLoaderHeldProgress, 0.0f, 1.0f);
}

std::string manuscript::percent_text(float fraction) {
  return kPercentPrefix + std::to_string(static_cast<int>(fraction * 100.0f)) + kPercentSuffix;
}

manuscript::BackgroundLoader& manuscript::background_loader() {
  // Built on the first call and returned by reference, so a replacement stays in use for later
  // loads.
  static BackgroundLoader loader = [](int build_index) {
    const std::shared_ptr<SceneLoad> load = Engine::current().load_scene_async(build_index);
    // Without this the scene would switch as soon as it was loaded, with no wait for the touch.
    load->set_allow_activation(false);
    // Both functions hold the shared pointer, which keeps the load alive as long as either exists.
    return BackgroundLoad{[load] { return load->progress(); }, [load] { load->set_allow_activation(true); }};
  };
  return loader;
}

Routine manuscript::Loading() {
  // The menu stays up until activation is allowed.
  const BackgroundLoad load = background_loader()(kGameScene);
  // Publishes progress in the member because update reads it there to decide whether a touch
  // counts.
  while (progress < 1.0f) {
    progress = loading_fraction(load.progress());
    Loading_bar->set_fill_amount(progress);
    For_loading->set_text(percent_text(progress));
    co_await next_frame();
  }
  // The frame after the one that showed 100%, whether or not the screen is touched.
  loading_text->set_active(true);
  // Requested once, before the wait for a touch; if update has already recorded one, the wait
  // below ends at once.
  AdManager::Instance()->ShowInterstitualAd();
  while (!_isClicked) co_await next_frame();
  load.allow_activation();
  loading_text->set_active(false);
  // countMenu outlives the scene, so start turns this value back to 0 when the menu is next
  // loaded.
  countMenu = kEnteringGamePanel;
}

COLONY_REGISTER_COMPONENT(manuscript)

}  // namespace colony
