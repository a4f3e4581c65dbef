/*
 * Fetches a JSON object of numbers from a file or over HTTP on a worker thread and hands the
 * outcome to whichever thread calls pump(). fetch_async() gives each worker its own copy of the
 * settings; the worker runs fetch_now(), which tries the source, then the cache file, then the
 * defaults, and queues the response under mutex_. pump() takes the queue, joins finished workers,
 * replaces the current values and calls the handlers. That mutex guards just the queue, so
 * settings, handlers, counters and current values must stay on one thread.
 */
#include "platform/remote_config/remote_config.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace colony {
namespace {

constexpr std::size_t kMaxDocumentBytes = 1 << 20;
[[maybe_unused]] constexpr const char* kSystemCertificates = "/etc/ssl/certs/ca-certificates.crt";

// One lock for the whole process, because fetch_now() is static and workers of different instances
// may share a cache file and its ".partial" neighbour.
std::mutex& cache_mutex() {
  static std::mutex mutex;
  return mutex;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string read_file(const std::filesystem::path& path, std::string_view what) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) {
    throw std::runtime_error(path.string() + ": cannot read the " + std::string(what) + ": " + error.message());
  }
  // Exactly 1 MiB (1048576 bytes) still passes; the size is checked before anything is loaded.
  if (size > kMaxDocumentBytes) {
    throw std::runtime_error(path.string() + ": " + std::string(what) + " is larger than 1 MiB");
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    throw std::runtime_error(path.string() + ": cannot read the " + std::string(what));
  }
  return text.str();
}

std::string fetch_http(const std::string& url, std::chrono::milliseconds timeout) {
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
  if (starts_with(url, "https://")) {
    throw std::runtime_error(url + ": https is not supported by this build (cpp-httplib without OpenSSL)");
  }
#endif
  const std::size_t host_start = url.find("://") + 3;
  const std::size_t path_start = url.find('/', host_start);
  const std::string origin = url.substr(0, path_start);
  const std::string path = path_start == std::string::npos ? "/" : url.substr(path_start);
  if (origin.size() <= host_start) {
    throw std::runtime_error(url + ": no host in the address");
  }

  httplib::Client client(origin);
  // The client takes whole seconds plus the remainder in microseconds: 1500 ms becomes 1 and
  // 500000.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds);
  client.set_connection_timeout(seconds.count(), micros.count());
  client.set_read_timeout(seconds.count(), micros.count());
  client.set_write_timeout(seconds.count(), micros.count());
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
  client.enable_server_certificate_verification(true);
  if (std::filesystem::exists(kSystemCertificates)) {
    client.set_ca_cert_path(kSystemCertificates);
  }
#endif

  std::string body;
  bool too_large = false;
  // Returning false cancels the transfer, so an endless answer stops soon after the limit instead
  // of filling memory.
  auto result = client.Get(path, [&](const char* data, std::size_t length) {
    body.append(data, length);
    too_large = body.size() > kMaxDocumentBytes;
    return !too_large;
  });
  // Tested before the result, since a cancelled transfer also counts as a failed request and would
  // hide the real reason.
  if (too_large) {
    throw std::runtime_error(url + ": the answer is larger than 1 MiB");
  }
  if (!result) {
    throw std::runtime_error(url + ": request failed: " + httplib::to_string(result.error()));
  }
  if (result->status != 200) {
    throw std::runtime_error(url + ": server answered HTTP " + std::to_string(result->status));
  }
  return body;
}

std::string fetch_source(const RemoteConfigSettings& settings) {
  const std::string& source = settings.source;
  if (source.empty()) {
    throw std::runtime_error("no remote configuration source is set");
  }
  if (starts_with(source, "http://") || starts_with(source, "https://")) {
    return fetch_http(source, settings.timeout);
  }
  if (source.find("://") != std::string::npos) {
    throw std::runtime_error(source + ": unsupported address; expected a file path or an http(s) address");
  }
  return read_file(source, "remote configuration");
}

void write_cache(const std::filesystem::path& path, const std::map<std::string, double>& values) {
  const std::lock_guard lock(cache_mutex());
  std::error_code error;
  if (path.has_parent_path()) {
    // A failure here is not reported by itself; opening the temporary file then fails and is
    // logged below.
    std::filesystem::create_directories(path.parent_path(), error);
  }
  // Written beside and renamed over, so a crash never leaves half a cache.
  const std::filesystem::path temporary = path.string() + ".partial";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << nlohmann::json(values).dump(2) << '\n';
    // Flushing before the rename brings out late write errors while the previous cache is still
    // untouched.
    if (!file.flush()) {
      spdlog::warn("remote config: {}: cannot write the cache", temporary.string());
      return;
    }
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    spdlog::warn("remote config: {}: cannot replace the cache: {}", path.string(), error.message());
  }
}

}  // namespace

// Held by pointer so its address stays fixed while workers_ grows; the running thread keeps a raw
// pointer to it.
struct RemoteConfig::Worker {
  std::thread thread;
  std::atomic<bool> done{false};
};

RemoteConfig::RemoteConfig(RemoteConfigSettings settings) { configure(std::move(settings)); }

// Workers write to mutex_ and arrived_ through this, so they must end before the members go.
// Answers not yet pumped are dropped.
RemoteConfig::~RemoteConfig() { join_finished(true); }

void RemoteConfig::configure(RemoteConfigSettings settings) {
  settings_ = std::move(settings);
  // New defaults show at once unless a server or cache answer has been delivered; such an answer
  // keeps its values.
  if (current_.origin == ConfigOrigin::Default) {
    current_.values = settings_.defaults;
  }
}

void RemoteConfig::add_completion_handler(CompletionHandler handler) {
  if (handler) {
    handlers_.push_back(std::move(handler));
  }
}

void RemoteConfig::fetch_async() {
  auto worker = std::make_unique<Worker>();
  Worker* raw = worker.get();
  worker->thread = std::thread([this, raw, settings = settings_] {
    RemoteConfigResponse response = fetch_now(settings);
    {
      const std::lock_guard lock(mutex_);
      arrived_.push_back(std::move(response));
    }
    // Set last, after the answer is queued, so a join in pump() waits only for the thread to exit,
    // not for the network.
    raw->done = true;
  });
  workers_.push_back(std::move(worker));
  ++started_;
}

void RemoteConfig::fetch_async(CompletionHandler handler) {
  add_completion_handler(std::move(handler));
  fetch_async();
}

// Stays true until pump() delivers: with two fetches started and one delivered, 1 < 2. It is
// already false while handlers hear the last answer.
bool RemoteConfig::fetch_pending() const { return delivered_ < started_; }

void RemoteConfig::pump() {
  std::vector<RemoteConfigResponse> arrived;
  {
    const std::lock_guard lock(mutex_);
    // Swapping keeps the lock short and lets handlers run without it, so they may start another
    // fetch.
    arrived.swap(arrived_);
  }
  join_finished(false);
  for (RemoteConfigResponse& response : arrived) {
    ++delivered_;
    // Replaced before the handlers run, so get_float() inside a handler reads the new values. A
    // cache or default answer also replaces an earlier server one.
    current_ = std::move(response);
    // A handler may register another; that one hears the next answer.
    const std::vector<CompletionHandler> handlers = handlers_;
    for (const CompletionHandler& handler : handlers) {
      handler(current_);
    }
  }
}

float RemoteConfig::get_float(std::string_view key) const {
  const auto it = current_.values.find(std::string(key));
  return it != current_.values.end() ? static_cast<float>(it->second) : 0.0f;
}

void RemoteConfig::join_finished(bool all) {
  std::erase_if(workers_, [all](const std::unique_ptr<Worker>& worker) {
    if (!all && !worker->done) {
      return false;
    }
    // A std::thread destroyed while still joinable ends the program, so the join must come before
    // the element is erased.
    worker->thread.join();
    return true;
  });
}

RemoteConfigResponse RemoteConfig::fetch_now(const RemoteConfigSettings& settings) {
  std::string error;
  try {
    RemoteConfigResponse response{ConfigOrigin::Server, parse_values(fetch_source(settings), settings.source), {}};
    if (!settings.cache_file.empty()) {
      // Reached only after parsing succeeded, so a malformed answer cannot overwrite a good cache.
      // A failed cache write is logged and the answer still counts as the server's.
      write_cache(settings.cache_file, response.values);
    }
    return response;
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!settings.cache_file.empty() && std::filesystem::exists(settings.cache_file)) {
    try {
      std::string text;
      {
        const std::lock_guard lock(cache_mutex());
        text = read_file(settings.cache_file, "cache");
      }
      spdlog::warn("remote config: {}; answering from the cache", error);
      // The response keeps the source's error, for example "...: server answered HTTP 503", beside
      // the cached values.
      return RemoteConfigResponse{ConfigOrigin::Cache, parse_values(text, settings.cache_file.string()), error};
    } catch (const std::exception& e) {
      // Both reasons are kept, joined by "; ", when the cache fails too.
      error += "; ";
      error += e.what();
    }
  }
  spdlog::warn("remote config: {}; answering with the defaults", error);
  return RemoteConfigResponse{ConfigOrigin::Default, settings.defaults, error};
}

std::map<std::string, double> RemoteConfig::parse_values(std::string_view json_text, std::string_view source) {
  const std::string where(source);
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error(where + ": not valid JSON: " + e.what());
  }
  if (!document.is_object()) {
    throw std::runtime_error(where + ": expected an object of key to number, found " +
                             std::string(document.type_name()));
  }
  std::map<std::string, double> values;
  for (const auto& [key, value] : document.items()) {
    // One wrong value rejects the whole document: {"a": 1, "b": "x"} yields nothing, not just a.
    // An empty object is accepted, and since defaults are not merged in, its keys all read 0.
    if (!value.is_number()) {
      throw std::runtime_error(where + ": key '" + key + "': expected a number, found " + value.dump());
    }
    values.emplace(key, value.get<double>());
  }
  return values;
}

// Built on first use without settings; a fetch before configure() has no source and ends as a
// default answer with no values.
RemoteConfig& remote_config() {
  static RemoteConfig service;
  return service;
}

const char* to_string(ConfigOrigin origin) {
  switch (origin) {
    case ConfigOrigin::Default:
      return "default";
    case ConfigOrigin::Cache:
      return "cache";
    case ConfigOrigin::Server:
      return "server";
  }
  return "?";
}

}  // namespace colony
