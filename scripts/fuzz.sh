#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour
# sanitizers) into ${FUZZ_BUILD_DIR:-build-fuzz} and runs each for a bounded
# time from its seeds under tests/data/fuzz-seeds/<name>/.
#   scripts/fuzz.sh [seconds per target, default 30] [target ...]
# A crash or hang leaves its input as build-fuzz/findings/<name>/crash-* (or
# timeout-*, leak-*, oom-*); keep it under tests/data/fuzz/<name>/ with its fix,
# where the fuzz_replay_test runs it. The exit status is 1 when any target
# found something. The corpus grown by a run stays in build-fuzz/corpus/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-30}
shift || true

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFWR_FUZZ=ON -DFWR_BUILD_TESTS=OFF -DFWR_BUILD_BENCH=OFF >/dev/null
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name%_fuzz}")
  done
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]/%/_fuzz}"

export LC_ALL=C.UTF-8 TZ=UTC
# Leaks of the fuzzed process itself (Qt's statics) are not findings.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
found=0
for name in "${targets[@]}"; do
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  seeds=$root/tests/data/fuzz-seeds/$name
  echo "== $name (${seconds}s)"
  if ! "$build/${name}_fuzz" "$corpus" "$seeds" -max_total_time="$seconds" \
      -rss_limit_mb=2048 -timeout=10 -max_len=65536 -artifact_prefix="$findings/" \
      -print_final_stats=1 >"$build/findings/$name.log" 2>&1; then
    found=1
    echo "   finding: $(ls "$findings" | tr '\n' ' ')"
    grep -m3 -E 'ERROR|runtime error|SUMMARY' "$build/findings/$name.log" | sed 's/^/   /' || true
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/findings/$name.log" | sed 's/^/   /' || true
done
exit $found
