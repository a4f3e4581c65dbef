#pragma once

#include "app/program_options.h"

namespace colony {

// Random but plausible play of every level from the menu for --soak minutes of game
// time, headless and faster than real time, checking after every frame that transforms
// are finite, nothing stays below the world's floor, object counts and memory do not
// keep growing, frames do not slow down, no unexpected warning is logged and the store
// still reads. On a failure it prints the seed and writes the input script that
// replays the run to it (--record, else soak-SEED.json). Returns the exit status
// (1 on a failure).
int run_soak(const ProgramOptions& options);

}  // namespace colony
