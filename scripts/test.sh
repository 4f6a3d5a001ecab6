#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test; then builds the
# suite again with the address, leak and undefined-behaviour sanitizers (in
# ${ASAN_BUILD_DIR:-build-asan}, benchmarks left out) and runs it there. Any
# sanitizer report, from a test or from a process a test starts, fails the run.
# SANITIZE=0 skips the second pass; JOBS limits parallel compiles and tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC
"$root/scripts/setup.sh"

build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build SANITIZE=0 "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600)

if [ "${SANITIZE:-1}" = 0 ]; then
  exit 0
fi

asan_build=${ASAN_BUILD_DIR:-$root/build-asan}
BUILD_DIR=$asan_build SANITIZE=1 "$root/scripts/build.sh"

# Every sanitized process writes its reports into one folder as well as
# failing with its own exit status, so that a report of a child process whose
# status a test does not look at still fails the run.
reports="$asan_build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0:log_path=$reports/asan:log_exe_name=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan:log_exe_name=1"

status=0
(cd "$asan_build" && ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 900) || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  for f in "$reports"/*; do
    echo "== $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit $status
