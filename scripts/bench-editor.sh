#!/usr/bin/env bash
# How long a host takes to show each editor, ours and the peers' from Debian (x42 darc, Calf
# Compressor, LSP Compressor Stereo, ZamCompX2), and what each editor costs its host; prints a
# markdown table. On a virtual X server (Xvfb) of its own and a JACK dummy server of its own:
#   first opening: from starting jalv.gtk3 with the plug-in to its window showing the editor as
#     it settles (Calf's GTK 2 editor shows only in jalv.qt5, so Calf is timed there);
#   reopening: a host of the benchmark's own loads the editor's library, shows the editor,
#     closes it and unloads the library, as Ardour does, then opens it again: the second time;
#   memory: what jalv holds with the editor showing, less what it holds with its own generic
#     controls for the same plug-in; idle: the share of a core jalv takes with the editor shown.
# Then our Standalone app and `qb4t7 snapshot`, from their start to their window or file.
# The plug-ins take turns in every round and each figure is the median of the rounds.
#   --rounds N          rounds (5)
#   --only NAME         only the plug-in whose name contains NAME (repeatable)
#   --before DIR        also an earlier build's QB4T7.lv2, from DIR, as a row of its own
# Runs under flock /tmp/qb4t7-bench.lock, so two benchmarks never share the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

rounds=5
only=()
before=
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds="$2"; shift 2 ;;
        --only) only+=("$2"); shift 2 ;;
        --before) before=$(cd "$2" && pwd); shift 2 ;;
        *) echo "bench-editor.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
done

if [ -z "${QB4T7_BENCH_EDITOR_INNER:-}" ]; then
    ./scripts/install-deps.sh
    ./scripts/configure.sh --target QB4T7_LV2 QB4T7_Standalone qb4t7_cli qb4t7_editor_bench >/dev/null
    exec 9>/tmp/qb4t7-bench.lock
    flock 9
    QB4T7_BENCH_EDITOR_INNER=1 exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" --rounds "$rounds" \
        ${only[@]+$(printf -- '--only %q ' "${only[@]}")} ${before:+--before "$before"}
fi

bench="$root/build/bench/editor/qb4t7_editor_bench"
standalone="$root/build/QB4T7_artefacts/Release/Standalone/QB4T7"
cli="$root/build/bin/qb4t7"
scratch=$(mktemp -d /tmp/qb4t7-bench-editor.XXXXXX)
export HOME="$scratch"
export JACK_DEFAULT_SERVER="qb4t7-bench-editor-$$"
# Our bundle first, then the system's peers.
export LV2_PATH="$root/build/lv2:/usr/lib/lv2"

jackd --no-realtime -d dummy -r 48000 -p 512 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
trap 'kill $jackd_pid 2>/dev/null; wait $jackd_pid 2>/dev/null; rm -rf "$scratch"' EXIT
sleep 2

# name | URI | host for the first opening | LV2_PATH
plugins=(
    "QB4T7 Stereo|https://ostrevane.org/plugins/qb4t7|jalv.gtk3|$LV2_PATH"
    "x42 darc stereo|http://gareus.org/oss/lv2/darc#stereo|jalv.gtk3|$LV2_PATH"
    "Calf Compressor|http://calf.sourceforge.net/plugins/Compressor|jalv.qt5|$LV2_PATH"
    "LSP Compressor Stereo|http://lsp-plug.in/plugins/lv2/compressor_stereo|jalv.gtk3|$LV2_PATH"
    "ZamCompX2|urn:zamaudio:ZamCompX2|jalv.gtk3|$LV2_PATH"
)
if [ -n "$before" ]; then
    plugins=("QB4T7 Stereo, earlier build|https://ostrevane.org/plugins/qb4t7|jalv.gtk3|$before:/usr/lib/lv2" "${plugins[@]}")
fi

selected=()
for entry in "${plugins[@]}"; do
    name=${entry%%|*}
    if [ ${#only[@]} -eq 0 ]; then
        selected+=("$entry")
    else
        for word in "${only[@]}"; do
            case "$name" in *"$word"*) selected+=("$entry"); break ;; esac
        done
    fi
done

results="$scratch/results"
: >"$results"

# One figure line per measurement: plug-in name, what, then the figures.
for ((round = 1; round <= rounds; ++round)); do
    for entry in "${selected[@]}"; do
        IFS='|' read -r name uri host path <<<"$entry"
        # Alternated within the round, too: the editor, the generic controls, the reopening.
        if line=$(LV2_PATH=$path "$bench" launch "$host" "$uri"); then
            echo "$name|editor|$line" >>"$results"
        fi
        if line=$(LV2_PATH=$path "$bench" launch "$host" --generic-ui "$uri"); then
            echo "$name|generic|$line" >>"$results"
        fi
        if [ "$host" = jalv.gtk3 ] && line=$(LV2_PATH=$path "$bench" reopen "$uri" 2>/dev/null); then
            echo "$name|reopen|$line" >>"$results"
        fi
    done
    if [ ${#only[@]} -eq 0 ] || printf '%s\n' "${only[@]}" | grep -q QB4T7; then
        if line=$("$bench" launch "$standalone"); then
            echo "Standalone|editor|$line" >>"$results"
        fi
        start=$(date +%s%N)
        "$cli" snapshot "$scratch/snapshot.png" >/dev/null
        echo "snapshot|run|$(( ($(date +%s%N) - start) / 1000000 ))" >>"$results"
    fi
    echo "round $round of $rounds done" >&2
done

python3 - "$results" "$rounds" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, what, figures = line.rstrip("\n").split("|")
    rows.setdefault(name, {}).setdefault(what, []).append([float(f) for f in figures.split()])

def median(name, what, column):
    values = [r[column] for r in rows.get(name, {}).get(what, []) if r[column] >= 0]
    return statistics.median(values) if values else None

def spread(name, what, column):
    values = [r[column] for r in rows.get(name, {}).get(what, []) if r[column] >= 0]
    return (min(values), max(values)) if values else None

def ms(value):
    return "—" if value is None else f"{value / 1000:.2f} s"

print(f"Medians of {sys.argv[2]} alternated rounds (spread: the rounds' lowest and highest).\n")
print("| editor | first opening (jalv) | reopening, library unloaded | memory it adds | idle, share of a core |")
print("|---|---:|---:|---:|---:|")
for name in rows:
    if name in ("Standalone", "snapshot"):
        continue
    first, first_spread = median(name, "editor", 0), spread(name, "editor", 0)
    reopen, reopen_spread = median(name, "reopen", 1), spread(name, "reopen", 1)
    unloaded = median(name, "reopen", 2)
    editor_rss, generic_rss = median(name, "editor", 1), median(name, "generic", 1)
    idle = median(name, "editor", 2)
    first_text = ms(first) + (f" ({first_spread[0] / 1000:.2f}–{first_spread[1] / 1000:.2f})" if first_spread else "")
    reopen_text = ms(reopen) + (f" ({reopen_spread[0] / 1000:.2f}–{reopen_spread[1] / 1000:.2f})" if reopen_spread else "")
    if unloaded is not None and unloaded < 1:
        reopen_text += " (library stayed loaded)"
    memory = "—" if editor_rss is None or generic_rss is None else f"{round((editor_rss - generic_rss) / 1024)} MB"
    print(f"| {name} | {first_text} | {reopen_text} | {memory} | {'—' if idle is None else f'{idle:.1f} %'} |")

if "Standalone" in rows:
    s, sp = median("Standalone", "editor", 0), spread("Standalone", "editor", 0)
    print(f"\nQB4T7 Standalone, start to its window showing the panel: {ms(s)} ({sp[0] / 1000:.2f}–{sp[1] / 1000:.2f}), "
          f"{median('Standalone', 'editor', 1) / 1024:.0f} MB resident.")
if "snapshot" in rows:
    s, sp = median("snapshot", "run", 0), spread("snapshot", "run", 0)
    print(f"`qb4t7 snapshot editor.png`, start to the written file: {ms(s)} ({sp[0] / 1000:.2f}–{sp[1] / 1000:.2f}).")
PY
