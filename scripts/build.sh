#!/usr/bin/env bash
# Configures and builds the worker, its tests and benchmarks into ${BUILD_DIR:-build}.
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
cmake --build "$build" -j "${JOBS:-$(nproc)}"
