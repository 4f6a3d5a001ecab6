#!/usr/bin/env bash
# Configures and builds into ${BUILD_DIR:-build}:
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
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DFWR_SANITIZE=$sanitize -DFWR_BUILD_BENCH=$bench ${WERROR:+-DFWR_WERROR=$WERROR} >/dev/null
# JOBS limits parallel compiles (several builds at once on one machine).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" -j "${JOBS:-$(nproc)}" "${targets[@]}"
