#pragma once

// The page's side of the web build: the game's loop runs as on the desktop and hands
// the browser each finished frame here.

namespace colony::web {

// Returns when the browser draws its next frame. Before that, a preference store
// changed since the last frame is written through to the browser's storage, so a
// change the game has gone on from survives a reload or a closed tab.
void wait_for_next_frame();

}  // namespace colony::web
