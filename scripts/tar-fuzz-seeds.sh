#!/usr/bin/env bash
# Makes the seeds of the tar fuzz target (tests/data/fuzz-seeds/tar/) and its
# kept regression input (tests/data/fuzz/tar/): GNU tar output in every
# format, with long names, links and sparse files; the stream
# `dpkg-deb --fsys-tarfile` gives for a small DEB of each compression; and a
# few hand-made headers. The zero padding after each archive's end is cut to
# the two end blocks, to keep the files small; made again, the files are
# the same.
#   scripts/tar-fuzz-seeds.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=$root/tests/data/fuzz-seeds/tar
kept=$root/tests/data/fuzz/tar
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$seeds" "$kept"
export LC_ALL=C.UTF-8 TZ=UTC SOURCE_DATE_EPOCH=0

# Up to the first zero block, which tar names, and two zero blocks.
trim() {
  local blocks
  blocks=$(tar -tR -f "$1" | sed -n 's/^block \([0-9]*\): \*\* Block of NULs \*\*$/\1/p' | head -1)
  head -c $(((blocks + 2) * 512)) "$1" >"$2"
}

tree=$work/tree
mkdir -p "$tree/short/usr/share/fleetwright/p" "$tree/short/a"
printf '<meta><product id="P-SEED"/></meta>\n' >"$tree/short/usr/share/fleetwright/p/component.xml"
printf 'notes\n' >"$tree/short/a/notes"
ln -s ../usr/share/fleetwright/p/component.xml "$tree/short/a/link"
ln "$tree/short/a/notes" "$tree/short/a/hard"
deep=usr/share/$(printf 'd%.0s' {1..90})/$(printf 'e%.0s' {1..90})
mkdir -p "$tree/long/$deep"
cp "$tree/short/usr/share/fleetwright/p/component.xml" "$tree/long/$deep/component.xml"
ln -s "$deep/component.xml" "$tree/long/$(printf 'l%.0s' {1..120})"
mkdir -p "$tree/sparse"
truncate -s 64K "$tree/sparse/holes"
printf 'data' | dd of="$tree/sparse/holes" bs=1 seek=40000 conv=notrunc status=none

tarflags=(--sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner)
# Pax headers without the times of the run and with a fixed name.
paxflags=(--pax-option=delete=atime,delete=ctime,exthdr.name=%d/PaxHeaders/%f)
for format in gnu oldgnu pax ustar v7; do
  flags=("${tarflags[@]}")
  [ $format = pax ] && flags+=("${paxflags[@]}")
  tar "${flags[@]}" --format=$format -cf "$work/$format.tar" -C "$tree/short" .
  trim "$work/$format.tar" "$seeds/$format-short.tar"
done
for format in gnu oldgnu pax; do
  flags=("${tarflags[@]}")
  [ $format = pax ] && flags+=("${paxflags[@]}")
  tar "${flags[@]}" --format=$format -cf "$work/$format-long.tar" -C "$tree/long" .
  trim "$work/$format-long.tar" "$seeds/$format-long.tar"
done
tar "${tarflags[@]}" --format=gnu --sparse -cf "$work/sparse-gnu.tar" -C "$tree/sparse" .
trim "$work/sparse-gnu.tar" "$seeds/gnu-sparse.tar"
tar "${tarflags[@]}" "${paxflags[@]}" --format=pax --sparse --sparse-version=0.1 -cf "$work/sparse-pax.tar" \
  -C "$tree/sparse" .
trim "$work/sparse-pax.tar" "$seeds/pax-sparse.tar"
# The name tar gives a sparse file holds its process id: made 0, check sum again.
python3 - "$seeds/pax-sparse.tar" <<'EOF'
import re, sys
data = bytearray(open(sys.argv[1], 'rb').read())
for at in range(0, len(data), 512):
    block = data[at:at + 512]
    named = re.match(rb'(\./GNUSparseFile\.)(\d+)', bytes(block[:100]))
    if named:
        block[len(named.group(1)):named.end()] = b'0' * len(named.group(2))
        block[148:156] = b' ' * 8
        block[148:156] = oct(sum(block))[2:].encode().rjust(6, b'0') + b'\0 '
        data[at:at + 512] = block
open(sys.argv[1], 'wb').write(data)
EOF

pkg=$work/pkg
mkdir -p "$pkg/DEBIAN" "$pkg/usr/share/fleetwright/p"
printf 'Package: p\nVersion: 1.0\nArchitecture: all\nMaintainer: T <t@example.invalid>\nDescription: t\n' \
  >"$pkg/DEBIAN/control"
cp "$tree/short/usr/share/fleetwright/p/component.xml" "$pkg/usr/share/fleetwright/p/"
for compression in gzip xz zstd none; do
  dpkg-deb -Z$compression --root-owner-group --build "$pkg" "$work/p-$compression.deb" >/dev/null
  dpkg-deb --fsys-tarfile "$work/p-$compression.deb" >"$work/deb-$compression.tar"
  trim "$work/deb-$compression.tar" "$seeds/deb-$compression.tar"
done

# Hand-made: a pax size hiding a header in an entry's data, a base-256
# size, a global header, a long link name; and the pax record whose length
# 2147483647, added to the offset of the record before it, overflowed the
# record parser.
python3 - "$seeds" "$kept" <<'EOF'
import sys
seeds, kept = sys.argv[1], sys.argv[2]
def header(name, typ=b'0', size=0, link=b'', magic=b'ustar\x0000', size_field=None):
    h = bytearray(512)
    def put(offset, value): h[offset:offset + len(value)] = value
    put(0, name); put(100, b'0000644\0'); put(108, b'0000000\0'); put(116, b'0000000\0')
    put(124, size_field if size_field else oct(size)[2:].encode().rjust(11, b'0') + b'\0')
    put(136, b'00000000000\0'); put(148, b' ' * 8); h[156] = typ[0]; put(157, link); put(257, magic)
    put(148, oct(sum(h))[2:].encode().rjust(6, b'0') + b'\0 ')
    return bytes(h)
def padded(data): return data + b'\0' * (-len(data) % 512)
def entry(name, data): return header(name, size=len(data)) + padded(data)
def record(key, value):
    body = b' ' + key + b'=' + value + b'\n'
    n = len(body) + 1
    while len(str(n)) + len(body) != n: n = len(str(n)) + len(body)
    return str(n).encode() + body
def pax(records, typ=b'x'): return header(b'./PaxHeaders/e', typ, len(records)) + padded(records)
end = b'\0' * 1024
desc = b'./usr/share/fleetwright/p/component.xml'
real = entry(desc, b'<meta><product id="P-REAL"/></meta>\n')
hidden = entry(desc, b'<meta><product id="P-HIDDEN"/></meta>\n')
out = {
    seeds + '/pax-size-hidden.tar':
        pax(record(b'size', str(len(hidden)).encode())) + header(b'./notes') + hidden + real + end,
    seeds + '/base256-size.tar':
        header(b'./notes', size_field=b'\x80' + len(hidden).to_bytes(11, 'big')) + hidden + real + end,
    seeds + '/global-path.tar':
        pax(record(b'comment', b'seed') + record(b'path', desc), b'g') + entry(b'./a', b'<meta/>\n') + end,
    seeds + '/gnu-long-link.tar':
        header(b'././@LongLink', b'K', 201, magic=b'ustar  \0') + padded(b'./' + b'k' * 198 + b'\0')
        + header(b'./link', b'2', link=b'x') + real + end,
    kept + '/pax-record-length-2147483647.tar':
        pax(record(b'comment', b'x') + b'2147483647 path=./x\n') + real + end,
}
for path, data in out.items():
    open(path, 'wb').write(data)
EOF
ls -l "$seeds" "$kept"
