#!/usr/bin/env bash
# Runs a build folder's tests through ctest in shards at once (two by default), each shard under
# a virtual X display of its own. The tests mostly wait (on timers, windows and hosts starting
# up), so two of them at a time take little more processor time and half the elapsed time; but
# the editor tests cannot share a display (the pointer, the keyboard focus and the tooltips are
# the display's), hence a display per shard rather than `ctest -j`.
# Shard K of N runs tests K, K+N, K+2N, ... of the folder's list, from a folder of its own that
# refers to the build folder's tests, so that each ctest keeps its own records (its log and the
# tests' costs). Each shard's output is printed, whole, when every shard has ended.
# Usage: scripts/ctest-shards.sh BUILD_FOLDER [ctest options...]
#   QB4T7_TEST_SHARDS=N  the number of shards (1 runs the tests as plain ctest does, in order)
set -euo pipefail

usage() {
    echo "usage: $0 BUILD_FOLDER [ctest options...] (QB4T7_TEST_SHARDS=N, N >= 1)" >&2
    exit 2
}

[ $# -ge 1 ] && [ -f "$1/CTestTestfile.cmake" ] || usage
folder=$(cd "$1" && pwd)
shift
shards=${QB4T7_TEST_SHARDS:-2}
[[ $shards =~ ^[1-9][0-9]*$ ]] || usage

# The test programs list their tests when ctest first reads the folder: done once here, so that
# the shards do not write those lists at the same time.
ctest --test-dir "$folder" -N >/dev/null

pids=()
logs=()
stop_shards() {
    local pid
    for pid in "${pids[@]}"; do
        kill -- "-$pid" 2>/dev/null || true
    done
}
trap stop_shards EXIT

for ((shard = 1; shard <= shards; shard++)); do
    shard_folder=$folder/ctest-shard-$shard
    mkdir -p "$shard_folder"
    printf 'subdirs("%s")\n' "$folder" >"$shard_folder/CTestTestfile.cmake"
    logs+=("$shard_folder/output.log")
    # Debian's xvfb-run tries the next display number when another run took the one it chose.
    # Each shard in a process group of its own, which an interrupted run stops whole.
    setsid xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$shard_folder" -I "$shard,,$shards" "$@" \
        >"$shard_folder/output.log" 2>&1 &
    pids+=($!)
done

status=0
for ((shard = 1; shard <= shards; shard++)); do
    wait "${pids[shard - 1]}" || status=1
done
pids=()

for ((shard = 1; shard <= shards; shard++)); do
    echo "== tests, shard $shard of $shards:"
    cat "${logs[shard - 1]}"
done
exit $status
