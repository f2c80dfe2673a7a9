#!/usr/bin/env bash
# Configures (once) and builds the Release tree in build/. Extra arguments go to the build.
# Compiles go through ccache when it is installed (scripts/compiler-cache.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/compiler-cache.sh
if [ ! -f build/CMakeCache.txt ]; then
    # The flags the Debian packages build with (hardening, no debug information), where dpkg is
    # at hand: the packages' build (scripts/package.sh) then finds every object it compiles in the
    # compiler cache, and what runs here is what the packages ship.
    if command -v dpkg-buildflags >/dev/null; then
        eval "$(./scripts/package.sh --buildflags)"
    fi
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${qb4t7_launcher[@]}"
fi
cmake --build build -j"$(nproc)" "$@"
