#include "core/pref_keys.h"

#include "platform/engine/engine.h"

namespace colony {

int32_t HandOver::countMenu = 0;

int32_t IntPref::get() const { return Prefs::get_int(key); }
void IntPref::set(int32_t value) const { Prefs::set_int(key, value); }
float FloatPref::get() const { return Prefs::get_float(key); }
void FloatPref::set(float value) const { Prefs::set_float(key, value); }

namespace prefs {
std::string unlock_key(int character) { return "unlock" + std::to_string(character); }
int32_t unlocked(int character) { return Prefs::get_int(unlock_key(character)); }
void set_unlocked(int character, int32_t value) { Prefs::set_int(unlock_key(character), value); }
}  // namespace prefs

}  // namespace colony
