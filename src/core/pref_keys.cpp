/*
 * Reads and writes the saved values through Prefs, each typed key going to the call for its own
 * type, while character locks build their key from an index. It also turns a saved strength into a
 * damage figure.
 */
#include "core/pref_keys.h"

#include <array>
#include <utility>

#include "platform/engine/engine.h"

namespace colony {

// Held in memory only, so it survives a change of scene but not a restart.
int32_t HandOver::countMenu = 0;

int32_t IntPref::get() const { return Prefs::get_int(key); }
void IntPref::set(int32_t value) const { Prefs::set_int(key, value); }
float FloatPref::get() const { return Prefs::get_float(key); }
void FloatPref::set(float value) const { Prefs::set_float(key, value); }

namespace prefs {
float strength_damage(float stored, float current) {
  // Compared as the store keeps them: 32-bit floats.
  static constexpr std::array<std::pair<float, float>, 10> kTable{{{0.0f, 30.0f},
                                                                   {0.12f, 60.0f},
                                                                   {0.24f, 90.0f},
                                                                   {0.36f, 120.0f},
                                                                   {0.48f, 150.0f},
                                                                   {0.62f, 180.0f},
                                                                   {0.74f, 210.0f},
                                                                   {0.88f, 240.0f},
                                                                   {0.96f, 270.0f},
                                                                   {1.0f, 300.0f}}};
  // Exact equality, so the writer must store the same literals: a strength summed up in steps can
  // differ in its last bit and miss its row. An absent key reads 0.0 and gives 30, not current.
  for (const auto& [value, damage] : kTable)
    if (stored == value) return damage;
  return current;
}

std::string unlock_key(int character) { return "unlock" + std::to_string(character); }
int32_t unlocked(int character) { return Prefs::get_int(unlock_key(character)); }
void set_unlocked(int character, int32_t value) { Prefs::set_int(unlock_key(character), value); }
}  // namespace prefs

}  // namespace colony
