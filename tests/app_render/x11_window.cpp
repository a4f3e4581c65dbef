#include "x11_window.h"

#include <SDL_syswm.h>
// Xlib last: its macros (None, Bool, Status) clash with other headers.
#include <X11/Xlib.h>

namespace colony::render {

glm::ivec2 window_system_size(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {-1, -1};
  XSync(info.info.x11.display, False);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return {-1, -1};
  return {attributes.width, attributes.height};
}

}  // namespace colony::render
