#!/usr/bin/env bash
# tools/web/build_deps.sh [JOBS]
# Builds the compiled libraries of the web build from Debian's source packages with
# emscripten's compilers and installs them under one prefix, which it prints last.
# Exit status 3: the prefix is printed, but a library whose source could not be had
# is missing (named on standard error).
# Everything is cached under $COLONY_WEB_CACHE (default ~/.cache/colony-web), keyed by
# the emscripten version and each source version: a second run rebuilds nothing.
# Emscripten's own port downloader is never used (it needs the network).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=${1:-6}
# Shared by the libraries that build at once.
lib_jobs=$(( jobs > 2 ? jobs / 2 : 1 ))
cache=${COLONY_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/colony-web}
# Debian's emscripten runs its JavaScript tools with node; their modules are Debian's too.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emver=$(emcc -dumpversion)
prefix=$cache/prefix-$emver
build_root=$cache/build-$emver
mkdir -p "$prefix/include" "$prefix/lib" "$build_root"
log=$build_root/build.log

sources=()
while IFS= read -r line; do sources+=("$line"); done < <("$here/fetch_sources.sh" "$cache" \
  libsdl2:libsdl2-dev libsdl2-mixer:libsdl2-mixer-dev bullet:libbullet-dev recastnavigation:librecast-dev \
  sqlite3:libsqlite3-dev fmtlib:libfmt-dev spdlog:libspdlog-dev imgui:libimgui-dev cpp-httplib:libcpp-httplib-dev)
src_of() { # source package name -> its unpacked tree
  local s
  for s in "${sources[@]}"; do
    case "$(basename "$s")" in "$1"-[0-9]*) echo "$s"; return ;; esac
  done
  echo "build_deps: no source tree for $1" >&2
  exit 1
}

# Threads: the engine loads scenes and fetches remote settings on workers.
flags="-O2 -pthread"
built() { [ -f "$prefix/.built-$1" ]; }
mark() { touch "$prefix/.built-$1"; }
cmake_lib() { # stamp, source dir, cmake args...
  local stamp=$1 src=$2; shift 2
  built "$stamp" && return 0
  echo "build_deps: building $stamp" >&2
  local dir=$build_root/$stamp
  rm -rf "$dir"
  emcmake cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "$@" >>"$log" 2>&1
  cmake --build "$dir" -j "$lib_jobs" >>"$log" 2>&1
  cmake --install "$dir" >>"$log" 2>&1
  mark "$stamp"
}
stamp_of() { basename "$1"; }

build_sdl_chain() {
  local sdl mixer imgui stamp dir objs f o
  sdl=$(src_of libsdl2)
  cmake_lib "$(stamp_of "$sdl")" "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON \
    -DSDL_THREADS=ON

  mixer=$(src_of libsdl2-mixer)
  cmake_lib "$(stamp_of "$mixer")" "$mixer" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON

  # ImGui with its SDL and OpenGL 3 back ends, the latter on WebGL 2 (GLSL ES 3.00).
  imgui=$(src_of imgui)
  stamp=$(stamp_of "$imgui")
  built "$stamp" && return 0
  echo "build_deps: building $stamp" >&2
  dir=$build_root/$stamp
  rm -rf "$dir" && mkdir -p "$dir"
  objs=()
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp backends/imgui_impl_sdl.cpp \
    backends/imgui_impl_opengl3.cpp; do
    o=$dir/$(basename "$f" .cpp).o
    em++ $flags -std=c++17 -DIMGUI_IMPL_OPENGL_ES3 -I"$imgui" -I"$prefix/include/SDL2" -c "$imgui/$f" -o "$o" \
      >>"$log.imgui" 2>&1
    objs+=("$o")
  done
  rm -f "$prefix/lib/libimgui.a"
  emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  mkdir -p "$prefix/include/imgui/backends"
  cp "$imgui"/*.h "$prefix/include/imgui/"
  cp "$imgui"/backends/imgui_impl_sdl.h "$imgui"/backends/imgui_impl_opengl3.h \
    "$imgui"/backends/imgui_impl_opengl3_loader.h "$prefix/include/imgui/backends/"
  mark "$stamp"
}

build_bullet() {
  local bullet
  bullet=$(src_of bullet)
  cmake_lib "$(stamp_of "$bullet")" "$bullet" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=ON -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_DOUBLE_PRECISION=OFF
}

build_recast() {
  local recast
  recast=$(src_of recastnavigation) || return 3
  cmake_lib "$(stamp_of "$recast")" "$recast" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
    -DRECASTNAVIGATION_EXAMPLES=OFF
}

build_spdlog_chain() {
  local fmt spdlog
  fmt=$(src_of fmtlib)
  cmake_lib "$(stamp_of "$fmt")" "$fmt" -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_FUZZ=OFF
  spdlog=$(src_of spdlog)
  cmake_lib "$(stamp_of "$spdlog")" "$spdlog" -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF \
    -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_BUILD_BENCH=OFF -DSPDLOG_NO_THREAD_ID=ON
}

# SQLite: the amalgamation made by its own build (needs tclsh), compiled as one file.
build_sqlite() {
  local sqlite stamp dir
  sqlite=$(src_of sqlite3)
  stamp=$(stamp_of "$sqlite")
  built "$stamp" && return 0
  echo "build_deps: building $stamp" >&2
  dir=$build_root/$stamp
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && "$sqlite/configure" --disable-tcl --disable-readline >>"$log.sqlite" 2>&1 &&
    make sqlite3.c >>"$log.sqlite" 2>&1)
  # As the desktop build: safe to share between threads.
  emcc $flags -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -c "$dir/sqlite3.c" -o "$dir/sqlite3.o" >>"$log.sqlite" 2>&1
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$dir/sqlite3.o"
  cp "$dir/sqlite3.h" "$dir/sqlite3ext.h" "$prefix/include/"
  mark "$stamp"
}

# Configuring under emscripten is slow and one-threaded: the independent libraries
# configure side by side, sharing the jobs.
chains=(build_sdl_chain build_bullet build_recast build_spdlog_chain build_sqlite)
pids=()
for chain in "${chains[@]}"; do
  ( log=$log.$chain; "$chain" ) &
  pids+=($!)
done
unbuilt=() failed=()
for i in "${!chains[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  if [ "$status" -eq 3 ]; then
    unbuilt+=(recastnavigation)
  elif [ "$status" -ne 0 ]; then
    failed+=("${chains[$i]#build_}")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "build_deps: failed: ${failed[*]} (see $build_root/build.log.*)" >&2
  exit 1
fi

# The header-only libraries, Debian's headers as they are; cpp-httplib's as its source
# has it (Debian's package compiles it into a library).
ln -sfn "$(src_of cpp-httplib)/httplib.h" "$prefix/include/httplib.h"
for h in nlohmann glm CLI stb; do
  [ -e "/usr/include/$h" ] || { echo "build_deps: /usr/include/$h is missing (its -dev package?)" >&2; exit 1; }
  ln -sfn "/usr/include/$h" "$prefix/include/$h"
done

echo "$prefix"
if [ ${#unbuilt[@]} -gt 0 ]; then
  echo "build_deps: not built, for want of their Debian source: ${unbuilt[*]} (the rest is in $prefix)" >&2
  exit 3
fi
