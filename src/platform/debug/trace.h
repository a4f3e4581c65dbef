#pragma once
// The headless program's trace: one JSON object per line for each event, stamped
// with game time, real time and frame number (docs/trace-format.md). Nothing is
// written unless a sink is open.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace colony {

class Trace {
 public:
  // "-" writes to standard output. Throws std::runtime_error when the file cannot be opened.
  static void open(const std::string& path);
  static void close();
  static bool enabled();
  // For tests: every line also goes to the listener.
  static void set_listener(std::function<void(const std::string& line)> listener);

  // Where the time stamps come from (the engine's clock).
  struct Stamp {
    double game_time = 0.0;
    double real_time = 0.0;
    uint64_t frame = 0;
  };
  static void set_clock(std::function<Stamp()> clock);

  static void scene(int build_index);
  static void text(const std::string& path, const std::string& text);
  static void active(const std::string& path, bool active);
  static void pref_int(const std::string& key, int32_t value);
  static void pref_float(const std::string& key, float value);
  static void timescale(float scale);
  static void ad(const std::string& asked, const std::string& shown);
  static void warning(const std::string& message);
  static void exit(int status);
  // Where a watched object is (the headless program's --watch).
  static void position(const std::string& path, float x, float y, float z);
  // Any other event: string fields only.
  static void event(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& fields);
};

}  // namespace colony
