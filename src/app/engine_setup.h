#pragma once
// What both programs do to set the engine and the service stand-ins up.

#include "app/program_options.h"
#include "platform/engine/engine.h"

namespace colony {

EngineOptions engine_options_from(const ProgramOptions& options);
// Ads, remote configuration, device and consent stand-ins, from build settings.
void configure_services(Engine& engine, bool desktop);
bool quit_requested();

}  // namespace colony
