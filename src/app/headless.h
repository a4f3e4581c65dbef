#pragma once

#include "app/program_options.h"

namespace colony {

// Steps the engine with frames of a fixed length as fast as it can, with silent audio,
// an optional input script and an optional trace. Returns the exit status.
int run_headless(const ProgramOptions& options);

}  // namespace colony
