/*
 * Writes messages through one spdlog logger on standard error and passes warnings on to listeners.
 * Logger, listeners and quiet flag share one state object, built on first use, which is also when
 * the logger becomes spdlog's default.
 */
#include "platform/debug/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <map>
#include <memory>

namespace colony::log {
namespace {

struct State {
  std::shared_ptr<spdlog::logger> logger;
  std::map<int, WarningListener> listeners;
  int next_token = 1;
  bool quiet = false;

  State() {
    logger = spdlog::stderr_color_mt("colony");
    logger->set_pattern("[%l] %v");
    // Libraries' own spdlog calls come here too: on stderr, never into a trace on stdout.
    spdlog::set_default_logger(logger);
  }
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void info(std::string_view message) {
  if (!state().quiet) state().logger->info("{}", message);
}

void warning(std::string_view message) {
  State& s = state();
  // Quiet drops only the printed line; listeners still get the warning.
  if (!s.quiet) s.logger->warn("{}", message);
  // Copy first: a listener may remove itself.
  auto listeners = s.listeners;
  // Listeners run in the order they were added, and one removed during this pass is still called
  // from the copy.
  for (auto& [token, listener] : listeners) listener(message);
}

void error(std::string_view message) { state().logger->error("{}", message); }

int add_warning_listener(WarningListener listener) {
  State& s = state();
  const int token = s.next_token++;
  s.listeners.emplace(token, std::move(listener));
  return token;
}

void remove_warning_listener(int token) { state().listeners.erase(token); }

void set_quiet(bool quiet) {
  State& s = state();
  s.quiet = quiet;
  // The level also quiets libraries that log through the default logger, which never see the flag.
  s.logger->set_level(quiet ? spdlog::level::err : spdlog::level::info);
}

}  // namespace colony::log
