#pragma once
// Everything the game remembers between runs, as typed keys of the preference store.
// An absent key reads 0 or 0.0; no reader checks or clamps what it gets.

#include <cstdint>
#include <string>
#include <string_view>

namespace colony {

struct IntPref {
  std::string_view key;
  int32_t get() const;
  void set(int32_t value) const;
};

struct FloatPref {
  std::string_view key;
  float get() const;
  void set(float value) const;
};

namespace prefs {
inline constexpr IntPref Lvl{"Lvl"};
inline constexpr IntPref Lock{"Lock"};
inline constexpr IntPref coins{"coins"};
inline constexpr FloatPref sound{"sound"};
inline constexpr FloatPref music{"music"};
inline constexpr IntPref selectplayer{"selectplayer"};
inline constexpr IntPref Unlockall{"Unlockall"};
inline constexpr IntPref PolicyKey{"PolicyKey"};
inline constexpr IntPref InterstitualAdSwitch{"Interstitual Ad Switch"};
inline constexpr IntPref RewardAdSwitch{"Reward Ad Switch"};
inline constexpr FloatPref Fire_Strength{"Fire_Strength"};
inline constexpr FloatPref Electric_Strength{"Electric_Strength"};

// The flying enemy's damage for a stored "Fire_Strength" or "Electric_Strength": only
// the exact stored values of the table count (0.62, not 0.60); any other keeps `current`.
float strength_damage(float stored, float current);

// "unlock" followed by the character index in decimal (unlock1, unlock2); unlock0 is
// read too but character 0 is always owned.
std::string unlock_key(int character);
int32_t unlocked(int character);
void set_unlocked(int character, int32_t value);
}  // namespace prefs

// Run-time values that cross a change of scene without being saved.
struct HandOver {
  // The menu panel to show when the menu scene starts; 0 when the app starts.
  static int32_t countMenu;
};

}  // namespace colony
