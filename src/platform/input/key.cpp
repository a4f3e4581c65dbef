/*
 * Converts keys to names and back through one table, indexed by the enumerator's value.
 */
#include "platform/input/key.h"

#include <array>

namespace colony {
namespace {

// Must keep the order of the Key enumerators: two swapped names would still compile, but each
// would then load as the other key.
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "LeftShift", "RightShift", "Space", "Escape", "Return", "Tab",   "W",  "A",  "S",  "D",   "E",  "Q",
    "F",         "R",          "Up",    "Down",   "Left",   "Right", "F1", "F2", "F3", "F11", "F12"};

}  // namespace

std::string_view key_name(Key key) {
  const auto i = static_cast<size_t>(key);
  return i < kKeyCount ? kNames[i] : std::string_view("?");
}

std::optional<Key> key_from_name(std::string_view name) {
  for (size_t i = 0; i < kKeyCount; ++i)
    if (kNames[i] == name) return static_cast<Key>(i);
  return std::nullopt;
}

}  // namespace colony
