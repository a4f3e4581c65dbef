#pragma once
// Keys the game and the programs read. Names are the enumerator names ("LeftShift").

#include <optional>
#include <string_view>

namespace colony {

enum class Key {
  LeftShift,
  RightShift,
  Space,
  Escape,
  Return,
  Tab,
  W,
  A,
  S,
  D,
  E,
  Q,
  F,
  R,
  Up,
  Down,
  Left,
  Right,
  F1,
  F2,
  F3,
  F11,
  F12,
  Count
};

constexpr size_t kKeyCount = static_cast<size_t>(Key::Count);

std::string_view key_name(Key key);
std::optional<Key> key_from_name(std::string_view name);

}  // namespace colony
