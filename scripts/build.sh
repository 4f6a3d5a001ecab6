#!/usr/bin/env bash
# Configures and builds the worker, its tests and benchmarks into ${BUILD_DIR:-build}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
# Headers added since the last build are not always seen by AUTOMOC's
# dependency check; have it rescan (unchanged mocs are kept).
rm -f "$build"/*_autogen/timestamp "$build"/tests/*_autogen/timestamp
# JOBS limits parallel compiles (several builds at once on one machine).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake --build "$build" -j "${JOBS:-$(nproc)}"
