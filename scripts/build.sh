#!/usr/bin/env bash
# Configures (when the build folder is not configured yet, or not as asked)
# and builds into ${BUILD_DIR:-build}:
#
#   scripts/build.sh [target ...]
#
# without targets everything (the worker, its tests and benchmarks); with
# targets only those and what they need: `scripts/build.sh blproc` builds the
# worker alone (what scripts/demo.sh runs), `scripts/build.sh blproc
# new_location_test` a test beside it.
# SANITIZE=1 builds with the address, leak and undefined-behaviour sanitizers
# and without the benchmarks (use a build folder of its own for it).
# WERROR=0 lets compiler warnings stay warnings in that build folder (with gcc
# they are errors by default); WERROR=1 makes them errors again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sanitize=OFF
bench=ON
if [ "${SANITIZE:-0}" = 1 ]; then
  sanitize=ON
  bench=OFF
fi
build_type=${BUILD_TYPE:-RelWithDebInfo}

# A CMake truth value as ON or OFF.
truth() {
  case ${1^^} in 1|ON|TRUE|YES|Y) echo ON ;; *) echo OFF ;; esac
}
# One entry of the build folder's cache ("" when it has none).
cached() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | head -n 1
}
# Whether the build folder is configured, for this source tree, as asked.
# Once it is, ninja runs cmake again itself when a CMakeLists.txt or a
# source glob changes, so an up-to-date build costs no configure step.
configured() {
  [ -f "$build/CMakeCache.txt" ] && [ -f "$build/build.ninja" ] || return 1
  [ "$(cached CMAKE_HOME_DIRECTORY)" = "$root" ] || return 1
  [ "$(cached CMAKE_GENERATOR)" = Ninja ] || return 1
  [ "$(cached CMAKE_BUILD_TYPE)" = "$build_type" ] || return 1
  [ "$(truth "$(cached FWR_SANITIZE)")" = "$sanitize" ] || return 1
  [ "$(truth "$(cached FWR_BUILD_BENCH)")" = "$bench" ] || return 1
  # WERROR left unset keeps what the folder has.
  [ -z "${WERROR:-}" ] || [ "$(truth "$(cached FWR_WERROR)")" = "$(truth "$WERROR")" ] || return 1
}
if ! configured; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DFWR_SANITIZE=$sanitize -DFWR_BUILD_BENCH=$bench ${WERROR:+-DFWR_WERROR=$WERROR} >/dev/null
fi
# JOBS limits parallel compiles (several builds at once on one machine).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" -j "${JOBS:-$(nproc)}" "${targets[@]}"
