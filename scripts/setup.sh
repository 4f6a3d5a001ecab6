#!/usr/bin/env bash
# Installs what building, running and testing the worker needs (Debian packages).
# Quick and silent when everything is present already.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qtbase5-dev libsqlite3-dev sqlite3 libjsoncpp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  rpm rpm2cpio cpio dpkg 7zip wget binutils grep ccache gnupg python3
  clang
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Debian's 7zip package installs 7zz; the worker runs 7zzs from tools/7-Zip
# beside its executable (the build links it there as well).
link_7zip() {
  local seven build
  seven=$(command -v 7zzs || command -v 7zz || true)
  [ -n "$seven" ] || return 0
  build=${BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}
  for dir in "$build/tools/7-Zip" "$build/tests/tools/7-Zip"; do
    mkdir -p "$dir" && ln -sfn "$seven" "$dir/7zzs"
  done
}

if [ ${#missing[@]} -eq 0 ]; then
  link_7zip
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
link_7zip
