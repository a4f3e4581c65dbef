#pragma once
// What both programs do to set the engine and the service stand-ins up.

#include <vector>

#include "app/input_script.h"
#include "app/program_options.h"
#include "platform/engine/engine.h"

namespace colony {

EngineOptions engine_options_from(const ProgramOptions& options);
// Ads, remote configuration, device and consent stand-ins, from build settings.
void configure_services(Engine& engine, bool desktop);
bool quit_requested();
// Reads the input script and opens the trace that the options name, and sends the
// debug log's warnings into the trace. Bad input: the message on stderr and false.
bool open_script_and_trace(const ProgramOptions& options, std::vector<ScriptEvent>& script, int& warnings_token);

}  // namespace colony
