#pragma once
// What both programs do to set the engine and the service stand-ins up.

#include <optional>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "app/program_options.h"
#include "platform/engine/engine.h"

namespace colony {

EngineOptions engine_options_from(const ProgramOptions& options);
// Ads, remote configuration, device and consent stand-ins, from build settings. On the
// desktop links open and the network is looked at; headless, links and vibrations are
// only traced and the network is away unless `reachable` says otherwise. `desktop_ads`:
// a shown ad stays up for a few seconds with a close control (the desktop's, and a
// replay of a desktop session).
void configure_services(Engine& engine, bool desktop, bool desktop_ads, std::optional<bool> reachable = {});
inline void configure_services(Engine& engine, bool desktop) { configure_services(engine, desktop, desktop); }
bool quit_requested();
// Reads the input script and opens the trace that the options name, and sends the
// debug log's warnings into the trace. Bad input: the message on stderr and false.
bool open_script_and_trace(const ProgramOptions& options, InputScript& script, int& warnings_token);
// A recorded session's start: the options it ran with (seed, scene, level, screen).
void apply_recorded_start(const RecordedStart& start, ProgramOptions& options);

// The --watch objects' positions in the trace, every 0.25 s of real time.
class PositionWatch {
 public:
  explicit PositionWatch(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  // Times by the engine's clock, so a replay samples at the same frames.
  void after_frame(Engine& engine);
  // The paths that named no object at any sample so far.
  std::vector<std::string> never_found() const;

 private:
  std::vector<std::string> paths_;
  std::vector<bool> found_ = std::vector<bool>(paths_.size(), false);
  double next_ = 0.0;
};

}  // namespace colony
