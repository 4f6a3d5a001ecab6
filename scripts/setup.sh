#!/usr/bin/env bash
# Installs what building, running and testing the worker needs (Debian packages).
# Quick and silent when everything is present already.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qtbase5-dev libsqlite3-dev sqlite3 libjsoncpp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  rpm rpm2cpio cpio dpkg wget binutils grep ccache gnupg python3
  libarchive-tools tar
  locales
  clang
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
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
