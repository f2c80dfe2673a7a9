#!/usr/bin/env bash
# The own LV2 bundle in jalv, the reference console host, on a JACK server of its own with
# the dummy driver: the mono and the stereo plug-in each list their nine controls with their
# defaults, take a new value for every one of them by symbol, and list those values back;
# their two meters are listed as jalv's monitors, reading silence (the dummy driver's input).
# Usage: jalv-controls.sh BUNDLE URI
set -euo pipefail
bundle=$(cd "$1" && pwd)
uri=$2

# symbol and reading of each meter: no gain reduction, and the output level's floor
meters=(
    "gain_reduction 0"
    "output_level -90"
)

# symbol, default, a value to set (in the control's own units)
controls=(
    "Input -8 10"
    "Output 8 -3.5"
    "Deep 0 1"
    "Relaxed 0 1"
    "DualMono 0 1"
    "Negative 0 1"
    "Mix 100 40"
    "MeterType 1 0"
    "Bypass 0 1"
)

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

scratch=$(mktemp -d)
export JACK_DEFAULT_SERVER="qb4t7-jalv-$$"
export HOME="$scratch" LV2_PATH=$(dirname "$bundle")
jackd --no-realtime -d dummy -r 48000 -p 512 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
trap 'kill "$jackd_pid" 2>/dev/null || true; wait "$jackd_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT

for _ in $(seq 100); do
    jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
done
jack_lsp >/dev/null 2>&1 || { cat "$scratch/jackd.log" >&2; echo "FAIL: the JACK dummy server did not start" >&2; exit 1; }

# jalv prints every control as "symbol = value" when it starts and again for each
# "controls" command; it quits at the end of its input.
listing() { grep -E '^(> )?[A-Za-z_][A-Za-z0-9_]* = ' | sed 's/^> //'; }

check() {
    local what=$1 plugin=$2 column=$3 lines=$4
    local count
    count=$(wc -l <<<"$lines")
    [ "$count" -eq ${#controls[@]} ] || fail "$plugin $what: $count controls listed, not ${#controls[@]}"
    for row in "${controls[@]}"; do
        read -r symbol default value <<<"$row"
        local expected=$default
        [ "$column" = set ] && expected=$value
        local shown
        shown=$(sed -n "s/^$symbol = //p" <<<"$lines")
        awk -v a="$shown" -v b="$expected" 'BEGIN { exit !(a != "" && (a - b) ^ 2 < 1e-10) }' ||
            fail "$plugin $what: $symbol shows '${shown}', expected $expected"
    done
}

for plugin in "$uri/mono" "$uri"; do
    commands="monitors"$'\n'"controls"$'\n'
    for row in "${controls[@]}"; do
        read -r symbol _ value <<<"$row"
        commands+="set $symbol $value"$'\n'
    done
    commands+="controls"$'\n'

    output=$(timeout 60 jalv -n "qb4t7-$$" "$plugin" <<<"$commands" 2>&1) || { echo "$output" >&2; fail "jalv did not run $plugin"; continue; }
    all=$(listing <<<"$output")
    n=${#controls[@]}
    # The start-up listing, the first "controls", one echo per set, the last "controls".
    check "at start" "$plugin" default "$(head -n "$n" <<<"$all")"
    check "after setting" "$plugin" set "$(tail -n "$n" <<<"$all")"

    monitors=$(grep -E '^(> )?[a-z_]+ = ' <<<"$output" | sed 's/^> //' | grep -E '^(gain_reduction|output_level) = ' || true)
    [ "$(wc -l <<<"$monitors")" -eq ${#meters[@]} ] || fail "$plugin monitors: '$monitors', not ${#meters[@]} meters"
    for row in "${meters[@]}"; do
        read -r symbol expected <<<"$row"
        shown=$(sed -n "s/^$symbol = //p" <<<"$monitors")
        awk -v a="$shown" -v b="$expected" 'BEGIN { exit !(a != "" && (a - b) ^ 2 < 1e-10) }' ||
            fail "$plugin monitors: $symbol reads '${shown}', expected $expected"
    done
done

exit $status
