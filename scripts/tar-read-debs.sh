#!/usr/bin/env bash
# Reads the data member of every DEB in a folder (default: the machine's
# package cache) with the DEB extraction's tar reader, as the worker does
# (`dpkg-deb --fsys-tarfile` into `tar_read`), and counts the outcomes. A DEB
# that dpkg-deb cannot stream is counted apart; exit status 1 when the reader
# refused any DEB, whose lines are printed.
#   scripts/tar-read-debs.sh [folder] [build/tests/tar_read]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-/var/cache/apt/archives}
reader=${2:-$root/build/tests/tar_read}
[ -x "$reader" ] || { echo "tar-read-debs: no reader at $reader (scripts/build.sh)" >&2; exit 2; }
export LC_ALL=C.UTF-8 TZ=UTC READER=$reader
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One DEB: its stream into a file of its own, read, removed.
read_one() {
  local deb=$1 stream
  stream=$(mktemp "$work/stream.XXXXXX")
  if dpkg-deb --fsys-tarfile -- "$deb" >"$stream" 2>/dev/null; then
    "$READER" --limit 67108864 "$stream" | cut -f2- | sed "s|^|$deb\t|"
  else
    printf '%s\tunstreamable\n' "$deb"
  fi
  rm -f "$stream"
}
export -f read_one
export work

find "$folder" -maxdepth 1 -name '*.deb' -print0 |
  xargs -0 -r -P "${JOBS:-$(nproc)}" -I{} bash -c 'read_one "$1"' _ {} >"$work/results"
echo "DEBs read from $folder:"
cut -f2 "$work/results" | sort | uniq -c
if grep -q $'\trefused\t' "$work/results"; then
  grep $'\trefused\t' "$work/results"
  exit 1
fi
