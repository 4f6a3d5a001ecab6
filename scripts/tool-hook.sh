#!/usr/bin/env bash
# Stands in for a package tool on PATH (linked under the tool's name) during
# kill-test.sh and lock-test.sh runs: counts every call of every wrapped tool
# in $TOOLHOOK_STATE/count and, at the call numbered in $TOOLHOOK_STATE/target,
# does what $TOOLHOOK_STATE/action says:
#   kill-before  kills the worker (pid in $TOOLHOOK_STATE/pid) with SIGKILL
#                instead of running the tool;
#   kill-after   runs the tool, then kills the worker;
#   lock         has $TOOLHOOK_STATE/hold (a command) take the database's
#                write lock and waits until it holds it, then runs the tool.
# Every other call runs the real tool, found on $TOOLHOOK_PATH.
name=${0##*/}
state=${TOOLHOOK_STATE:?}
export PATH=${TOOLHOOK_PATH:?}

exec 9>>"$state/lock"
flock 9
n=$(( $(cat "$state/count" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$state/count"
flock -u 9
exec 9>&-

target=$(cat "$state/target" 2>/dev/null || echo 0)
[ "$n" = "$target" ] || exec "$name" "$@"

action=$(cat "$state/action" 2>/dev/null)
kill_worker() {
    echo "$n $name $action" >"$state/fired"
    kill -KILL "$(cat "$state/pid")" 2>/dev/null
}
case $action in
kill-before)
    kill_worker
    exit 137
    ;;
kill-after)
    "$name" "$@"
    status=$?
    kill_worker
    exit "$status"
    ;;
lock)
    bash "$state/hold" </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 500); do
        [ -e "$state/held" ] && break
        sleep 0.01
    done
    echo "$n $name $action" >"$state/fired"
    exec "$name" "$@"
    ;;
esac
exec "$name" "$@"
