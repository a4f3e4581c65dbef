/*
 * Turns one number, Screen_counter, into the panel on show: Screen_ and the two outcomes write it,
 * and update switches that panel on in the next frame. An outcome starts in _Screen, which returns
 * to play and schedules Failed or Cleared. Leaving the scene goes through Restart, Clear or Home,
 * the last two choosing the menu's panel first.
 */
#include "mission/playscreen.h"

#include "core/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/scene/reflect.h"
#include "platform/time/time.h"
#include "platform/visual/feedback.h"
#include "services/ad_manager.h"

namespace colony {

namespace {
constexpr int kClearCoins = 100;
constexpr int kMenuPanelAfterClear = 5;
constexpr int kMenuPanelHome = 0;
}  // namespace

void Playscreen::reflect(TypeBuilder<Playscreen>& t) {
  t.field("bgMusic", &Playscreen::bgMusic);
  t.field("clearMusic", &Playscreen::clearMusic);
  t.field("Levels", &Playscreen::Levels);
  t.field("screens", &Playscreen::screens);
  t.field("Screen_counter", &Playscreen::Screen_counter);
  t.operation("Screen_", &Playscreen::Screen_);
  t.operation("Restart", &Playscreen::Restart);
  t.operation("Clear", &Playscreen::Clear);
  t.operation("Home", &Playscreen::Home);
}

void Playscreen::awake() {
  bgMusic->set_enabled(true);
  clearMusic->set_enabled(false);
  Screen_(kPlaying);
  // Pause, failure and clearing leave the time scale at 0, so a freshly loaded level has to set it
  // back to 1.
  Time::set_time_scale(1.0f);
  // With Lvl at 2 and four groups, group 2 is switched on and 0, 1 and 3 off; a Lvl without a
  // group switches them all off.
  for (size_t i = 0; i < Levels.size(); ++i)
    element(Levels, static_cast<long long>(i))->set_active(static_cast<int>(i) == prefs::Lvl.get());
}

// Shows the current panel; hiding is left to Screen_ (panel 1) and to scene loads.
void Playscreen::update() {
  for (size_t i = 0; i < screens.size(); ++i)
    if (static_cast<int>(i) == Screen_counter) element(screens, static_cast<long long>(i))->set_active(true);
}

void Playscreen::Screen_(int item) {
  Screen_counter = item;
  if (item == kPlaying) {
    element(screens, kOverlay)->set_active(false);
    bgMusic->set_enabled(true);
    clearMusic->set_enabled(false);
  }
  if (item == kOverlay) {
    bgMusic->set_enabled(false);
    clearMusic->set_enabled(true);
  }
  // Game time stands still at scale 0, so an outcome already waiting from _Screen waits as well.
  if (item == kPauseScreen) Time::set_time_scale(0.0f);
}

void Playscreen::_Screen(bool Check, float Ti) {
  Screen_(kPlaying);
  if (Check)
    invoke("Failed", Ti, &Playscreen::Failed);
  else
    invoke("Cleared", Ti, &Playscreen::Cleared);
}

void Playscreen::Restart() { Engine::current().load_scene(kGameScene); }

void Playscreen::Clear() {
  // Set before the load so that the value is in place when the menu scene starts.
  HandOver::countMenu = kMenuPanelAfterClear;
  Engine::current().load_scene(kMenuScene);
}

void Playscreen::Home() {
  HandOver::countMenu = kMenuPanelHome;
  Engine::current().load_scene(kMenuScene);
}

void Playscreen::Failed() {
  clearMusic->set_enabled(true);
  bgMusic->set_enabled(false);
  // A time scale above 1 is left running.
  if (Time::time_scale() <= 1.0f) Time::set_time_scale(0.0f);
  // Written directly because Screen_ would do nothing more for this number.
  Screen_counter = kFailedScreen;
  AdManager::Instance()->ShowInterstitualAd();
}

void Playscreen::Cleared() {
  AdManager::Instance()->ShowInterstitualAd();
  bgMusic->set_enabled(false);
  clearMusic->set_enabled(true);
  // Replaces the old value, so clearing an earlier level again lowers it.
  prefs::Lock.set(prefs::Lvl.get() + 1);
  // Paid for each clear, replays included: 250 coins become 350.
  prefs::coins.set(prefs::coins.get() + kClearCoins);
  Time::set_time_scale(0.0f);
  Screen_counter = kClearedScreen;
  Feedback::cleared();
}

COLONY_REGISTER_COMPONENT(Playscreen)

}  // namespace colony
