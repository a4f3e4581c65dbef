#!/usr/bin/env bash
# Times the desktop renderer under Xvfb: 300 objects and 20 walking creatures at 1280x720,
# 600 frames without vsync; prints the GL renderer and the median frame time.
# BUILD_DIR, FRAMES and JOBS may be set to override the defaults.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench_render}
frames=${FRAMES:-600}
jobs=${JOBS:-4}
[[ $frames =~ ^[0-9]+$ && $jobs =~ ^[0-9]+$ ]] || { echo "FRAMES and JOBS must be whole numbers" >&2; exit 2; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOLONY_DESKTOP=ON >/dev/null
cmake --build "$build" -j "$jobs" --target render_demo
demo="$build/src/app/render/render_demo"
[[ -x $demo ]] || { echo "render_demo was not built at $demo" >&2; exit 1; }

SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
  "$demo" --bench "$frames" --objects 300 --creatures 20 --width 1280 --height 720
