/*
 * Turns each event into one line of JSON and sends it to a file or standard output, to a listener,
 * or to both. The public event methods only gather fields; write adds the event name and the
 * clock's stamp and does the output. File, listener and clock live in one shared state and are set
 * independently, so closing the file leaves the listener in place.
 */
#include "platform/debug/trace.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace colony {
namespace {

struct State {
  std::FILE* file = nullptr;
  bool owns_file = false;
  std::function<void(const std::string&)> listener;
  std::function<Trace::Stamp()> clock;
};

State& state() {
  static State s;
  return s;
}

void write(const char* kind, nlohmann::json fields) {
  State& s = state();
  // With no sink the clock is not called and no line is built.
  if (!s.file && !s.listener) return;
  nlohmann::json line;
  line["event"] = kind;
  // Until a clock is set, times and frame are all zero.
  const Trace::Stamp stamp = s.clock ? s.clock() : Trace::Stamp{};
  line["game_time"] = stamp.game_time;
  line["real_time"] = stamp.real_time;
  line["frame"] = stamp.frame;
  // Fields go in after the stamp, so one named "event" or "frame" would replace the value set
  // above.
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  // An indent of -1 keeps the object on one line. Invalid UTF-8 is replaced, where the default
  // handler would make dump throw.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (s.file) {
    std::fputs(text.c_str(), s.file);
    std::fputc('\n', s.file);
    // Flushing each line keeps the trace complete up to the last event if the program dies.
    std::fflush(s.file);
  }
  if (s.listener) s.listener(text);
}

}  // namespace

void Trace::open(const std::string& path) {
  // The earlier file is let go first, so if opening the new one fails, no file is left set.
  close();
  State& s = state();
  if (path == "-") {
    s.file = stdout;
    // Standard output belongs to the process, so close must not fclose it.
    s.owns_file = false;
    return;
  }
  s.file = std::fopen(path.c_str(), "w");
  if (!s.file) throw std::runtime_error("cannot open the trace file " + path);
  s.owns_file = true;
}

void Trace::close() {
  State& s = state();
  if (s.file && s.owns_file) std::fclose(s.file);
  s.file = nullptr;
  s.owns_file = false;
}

bool Trace::enabled() { return state().file || state().listener; }
void Trace::set_listener(std::function<void(const std::string&)> listener) { state().listener = std::move(listener); }
void Trace::set_clock(std::function<Stamp()> clock) { state().clock = std::move(clock); }

// A braced list made up of pairs that start with a string becomes a JSON object, which write
// relies on to iterate by key.
void Trace::scene(int build_index) { write("scene", {{"build_index", build_index}}); }
void Trace::text(const std::string& path, const std::string& text) { write("text", {{"path", path}, {"text", text}}); }
void Trace::active(const std::string& path, bool active) { write("active", {{"path", path}, {"active", active}}); }
void Trace::pref_int(const std::string& key, int32_t value) {
  write("pref", {{"key", key}, {"type", "int"}, {"value", value}});
}
void Trace::pref_float(const std::string& key, float value) {
  write("pref", {{"key", key}, {"type", "float"}, {"value", value}});
}
void Trace::timescale(float scale) { write("timescale", {{"value", scale}}); }
void Trace::ad(const std::string& asked, const std::string& shown) {
  write("ad", {{"asked", asked}, {"shown", shown}});
}
void Trace::warning(const std::string& message) { write("warning", {{"message", message}}); }
void Trace::exit(int status) { write("exit", {{"status", status}}); }
void Trace::position(const std::string& path, float x, float y, float z) {
  nlohmann::json fields;
  fields["path"] = path;
  fields["position"] = nlohmann::json::array({x, y, z});
  write("position", std::move(fields));
}

void Trace::event(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& fields) {
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : fields) j[k] = v;
  write(kind.c_str(), j);
}

}  // namespace colony
