#include "app/web/web_frame.h"

#include <emscripten.h>

// The page (shell.html) mounts the browser's storage at /prefs and defines
// Module.colonyPersist, which writes that folder through when its files changed.
// clang-format off
EM_ASYNC_JS(void, colony_web_next_frame, (), {
  if (Module.colonyPersist) await Module.colonyPersist();
  await new Promise((resolve) => requestAnimationFrame(resolve));
});
// clang-format on

namespace colony::web {

void wait_for_next_frame() { colony_web_next_frame(); }

}  // namespace colony::web
