#!/usr/bin/env bash
# The inventory benchmark's record and replay (bench/inventory_bench) on a
# small recorded program instead of the worker:
#  - commands whose outputs together pass the file-size limit each one sets
#    for itself replay as recorded (each has an output file of its own);
#  - a wrapper inside such a command still writes its line of the record;
#  - a command that ends otherwise in the replay is counted and named, and
#    the replay exits 1.
# Environment: INVENTORY_BENCH (default build/bench/inventory_bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC
bench=${INVENTORY_BENCH:-$root/build/bench/inventory_bench}
[ -x "$bench" ] || { echo "no measuring program at $bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
value() {   # <key> <line of key=value words>
    local word
    for word in $2; do
        [ "${word%%=*}" = "$1" ] && { echo "${word#*=}"; return; }
    done
    echo "?"
}

mkdir -p -- "$work/wrappers" "$work/run"
ln -s -- "$bench" "$work/wrappers/sh"

# 1. Six commands of 400,000 bytes of output each, under a limit of 1 MiB
# (2,048 blocks) that each sets for itself and for what it starts, read from
# a pipe by the program as the worker reads its tools; one more that starts
# a wrapped shell under a limit of 512 bytes, which the record has passed by
# then.
cat >"$work/big.sh" <<'EOF'
cd "$1"
for i in 1 2 3 4 5 6; do
    sh -c "ulimit -S -f 2048 || exit 125
trap '' XFSZ
head -c 400000 /dev/zero" | cat >/dev/null
done
sh -c "ulimit -S -f 1 || exit 125
trap '' XFSZ
sh -c 'exit 0'"
EOF
"$bench" run --log "$work/big.log" --record "$work/big.tsv" --wrappers "$work/wrappers" \
    -- "$(command -v bash)" "$work/big.sh" "$work/run" >"$work/big.out"
[ "$(value exit "$(cat "$work/big.out")")" = 0 ] || fail "the recorded program failed: $(cat "$work/big.out" "$work/big.log")"
nested=$(awk -F'\t' 'NF > 10 && $5 == "0"' "$work/big.tsv" | wc -l)
[ "$nested" = 1 ] || fail "the record holds $nested lines of nested commands (1 expected)"
rc=0
line=$("$bench" replay "$work/big.tsv" 2>"$work/big.err") || rc=$?
[ "$rc" = 0 ] || fail "replay exit $rc: $(cat "$work/big.err")"
[ "$(value commands "$line")" = 7 ] || fail "replayed: $line"
[ "$(value status_differs "$line")" = 0 ] || fail "commands differ: $line $(cat "$work/big.err")"
[ "$(value not_started "$line")" = 0 ] || fail "commands not started: $line"
[ -z "$(ls -A -- "$work" | grep -F .replay-out || true)" ] || fail "a scratch file was left behind"

# 2. A command that depends on a file the replay no longer has.
cat >"$work/marker.sh" <<'EOF'
cd "$1"
: >marker
sh -c 'exit 0'
sh -c 'test -e marker'
EOF
"$bench" run --log "$work/marker.log" --record "$work/marker.tsv" --wrappers "$work/wrappers" \
    -- "$(command -v bash)" "$work/marker.sh" "$work/run" >"$work/marker.out"
rm -f -- "$work/run/marker"
rc=0
line=$("$bench" replay "$work/marker.tsv" 2>"$work/marker.err") || rc=$?
[ "$rc" = 1 ] || fail "replay exit $rc with a differing command (1 expected): $line"
[ "$(value status_differs "$line")" = 1 ] || fail "differing commands counted: $line"
grep -qF 'recorded exit 0, replayed exit 1: sh -c test -e marker' "$work/marker.err" ||
    fail "the differing command is not named: $(cat "$work/marker.err")"
echo "inventory_bench replay: ok"
