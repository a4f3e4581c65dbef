#include "app/web/web_frame.h"

#include <emscripten.h>

// The page (index.html) mounts the browser's storage at /prefs and defines
// Module.colonyPersist, which writes that folder through when its files changed.
// Each frame's own work (from the browser's frame to the yield) is kept in
// Module.colonyFrameWork, the last 600 frames, for the page's figures.
// clang-format off
EM_ASYNC_JS(void, colony_web_next_frame, (), {
  var now = performance.now();
  if (Module.colonyFrameStart !== undefined) {
    var work = Module.colonyFrameWork || (Module.colonyFrameWork = []);
    work.push(now - Module.colonyFrameStart);
    if (work.length > 600) work.shift();
  }
  if (Module.colonyPersist) await Module.colonyPersist();
  Module.colonyFrameStart = await new Promise((resolve) => requestAnimationFrame(resolve));
});
// clang-format on

namespace colony::web {

void wait_for_next_frame() { colony_web_next_frame(); }

}  // namespace colony::web
