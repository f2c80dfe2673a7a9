#!/usr/bin/env bash
# Runs the peer benchmark once (scripts/bench-peers.sh, which builds what it needs) and writes
# its table into docs/performance.md, in place of the one there, as scripts/regenerate-plots.sh
# redraws the plots. Run it on an otherwise idle machine whenever the engine or the LV2 wrapper
# changes, and commit the table with the change. Extra arguments go to the benchmark.
# Usage: scripts/regenerate-performance.sh [--block-sizes 1,16,32,64,512] [--repetitions N] ...
set -euo pipefail
cd "$(dirname "$0")/.."

doc=docs/performance.md
begin='<!-- peer table: scripts/regenerate-performance.sh writes from here -->'
end='<!-- peer table: to here -->'

if ! grep -qxF "$begin" "$doc" || ! grep -qxF "$end" "$doc"; then
    echo "regenerate-performance.sh: $doc has no place marked for the table" >&2
    exit 2
fi

table=$(mktemp)
trap 'rm -f "$table" "$table.doc"' EXIT
./scripts/bench-peers.sh "$@" >"$table"

awk -v begin="$begin" -v end="$end" -v table="$table" '
    $0 == begin { print; print ""; while ((getline line < table) > 0) print line; print ""; skipping = 1; next }
    $0 == end { skipping = 0 }
    ! skipping { print }
' "$doc" >"$table.doc"
mv "$table.doc" "$doc"
