#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace colony {

enum class ConfigOrigin { Default, Cache, Server };

struct RemoteConfigResponse {
  ConfigOrigin origin = ConfigOrigin::Default;
  std::map<std::string, double> values;
  std::string error;  // why the server was not used; empty for a server answer
};

struct RemoteConfigSettings {
  // A file path, or an http:// (or https://, when the build supports it) address
  // of a JSON object of key -> number.
  std::string source;
  // Where the last server answer is kept; empty keeps none.
  std::filesystem::path cache_file;
  std::map<std::string, double> defaults;
  std::chrono::milliseconds timeout{5000};
};

// Fetches a table of numbers on a background thread so no frame waits for the
// network; answers reach the completion handlers from pump(), on the main thread.
class RemoteConfig {
 public:
  using CompletionHandler = std::function<void(const RemoteConfigResponse&)>;

  RemoteConfig() = default;
  explicit RemoteConfig(RemoteConfigSettings settings);
  // Waits for fetches still running (each is bounded by the timeout).
  ~RemoteConfig();
  RemoteConfig(const RemoteConfig&) = delete;
  RemoteConfig& operator=(const RemoteConfig&) = delete;

  // Applies to fetches started from now on.
  void configure(RemoteConfigSettings settings);

  // Handlers stay registered: every later answer reaches each of them.
  void add_completion_handler(CompletionHandler handler);
  void fetch_async();
  void fetch_async(CompletionHandler handler);
  bool fetch_pending() const;
  // Delivers the answers that have arrived, in the order the fetches finished.
  void pump();

  // From the last delivered answer; 0 when absent.
  float get_float(std::string_view key) const;
  ConfigOrigin origin() const { return current_.origin; }

  // The whole fetch, on the calling thread: server, else cache, else defaults.
  static RemoteConfigResponse fetch_now(const RemoteConfigSettings& settings);
  // Throws std::runtime_error naming `source`, the place and what was expected.
  static std::map<std::string, double> parse_values(std::string_view json_text, std::string_view source);

 private:
  struct Worker;

  void join_finished(bool all);

  RemoteConfigSettings settings_;
  std::vector<CompletionHandler> handlers_;
  RemoteConfigResponse current_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::size_t started_ = 0;
  std::size_t delivered_ = 0;
  mutable std::mutex mutex_;
  std::vector<RemoteConfigResponse> arrived_;  // guarded by mutex_
};

// The process-wide service; the program configures it from the build settings.
RemoteConfig& remote_config();

const char* to_string(ConfigOrigin origin);

}  // namespace colony
