#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace colony {

// What the game asks of the phone or computer it runs on. Main thread only.
class Device {
 public:
  // Given the argument vector of the program to start; returns whether it started.
  using SpawnHook = std::function<bool(const std::vector<std::string>& argv)>;

  // One short vibration: the hook if set (the desktop program's rumble), else a log line.
  void vibrate();
  void set_vibrate_hook(std::function<void()> hook) { vibrate_hook_ = std::move(hook); }

  // Opens an http or https address in the system's browser, started without a
  // shell with the address as one argument. Anything else is refused with a
  // warning. Returns whether the opener was started.
  bool open_link(std::string_view url);
  // Replaces starting the opener (tests capture the argument vector here).
  void set_spawn_hook(SpawnHook hook) { spawn_hook_ = std::move(hook); }
  // Links that could not be opened since the last call, each with a sentence for the
  // player: refused, the opener missing, or the opener finding no browser (which comes
  // in later, when it exits). The programs show them; nothing fails silently.
  std::vector<std::string> take_link_failures();
  // Told of every link about to be opened (both programs' traces).
  void set_link_observer(std::function<void(const std::string& url)> observer) { link_observer_ = std::move(observer); }

  // Whether the machine has a default route, unless an override is set
  // (headless runs and tests decide it themselves).
  bool internet_reachable() const;
  void set_reachability_override(std::optional<bool> reachable) { reachable_override_ = reachable; }

  const std::string& version_text() const { return version_text_; }
  void set_version_text(std::string text) { version_text_ = std::move(text); }

  void request_quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }

  void set_keep_awake(bool keep_awake) { keep_awake_ = keep_awake; }
  bool keep_awake() const { return keep_awake_; }

  // Back to a freshly started device (between tests).
  void reset();

 private:
  std::function<void()> vibrate_hook_;
  SpawnHook spawn_hook_;
  std::function<void(const std::string&)> link_observer_;
  std::optional<bool> reachable_override_;
  std::string version_text_;
  bool quit_requested_ = false;
  bool keep_awake_ = false;
};

// A link the opener could not open, reported from any thread.
void report_link_failure(std::string message);

// The process-wide device.
Device& device();

// Whether `url` is an address open_link accepts: http:// or https://, a host,
// and no control characters.
bool is_openable_link(std::string_view url);
// Whether a routing table in the text form of /proc/net/route (IPv4) or
// /proc/net/ipv6_route (IPv6) holds a usable default route.
bool ipv4_routes_have_default(std::string_view table);
bool ipv6_routes_have_default(std::string_view table);

}  // namespace colony
