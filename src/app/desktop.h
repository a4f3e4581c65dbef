#pragma once

#include "app/program_options.h"

namespace colony {

// The game in an SDL window: OpenGL drawing, the UI drawn from the scene's canvases,
// sound through SDL_mixer, keyboard, mouse, touch and game controllers. Frames step by
// the real frame time (capped); losing focus pauses stepping. With --screenshot PATH
// it writes a PNG at game time --at (default 0) and exits. Without a display it says
// so and returns 2. Returns the exit status.
int run_desktop(const ProgramOptions& options);

}  // namespace colony
