#pragma once
// The size the window system gives a window, not the one SDL believes in.

#include <SDL.h>
#include <glm/glm.hpp>

namespace colony::render {

// (-1, -1) when the window is not an X11 window.
glm::ivec2 window_system_size(SDL_Window* window);

}  // namespace colony::render
