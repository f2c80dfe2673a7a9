#!/usr/bin/env bash
# Redraws the README's response plots from the built qb4t7 tool: the static curves, the gain
# over time for a stepped tone and the gain against frequency with Deep off and on. Run it
# whenever the sound changes and commit the pictures in docs/ with the change.
# Usage: scripts/regenerate-plots.sh [BUILD_DIR]   (default: build, configured as for ./build.sh)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target qb4t7_cli

tool="$build/bin/qb4t7"
mkdir -p "$root/docs"

for kind in curves step deep; do
    out="$root/docs/response-$kind.png"
    "$tool" plot "$kind" "$out"
    # A palette PNG is a fraction of the size and looks the same; keep full colour without pngquant.
    if command -v pngquant >/dev/null; then
        pngquant --force --strip --speed 1 --output "$out" 256 "$out"
    fi
done
