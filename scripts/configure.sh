#!/usr/bin/env bash
# Configures (once) and builds the Release tree in build/. Extra arguments go to the build.
# Compiles go through ccache when it is installed (scripts/compiler-cache.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/compiler-cache.sh
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${qb4t7_launcher[@]}"
fi
cmake --build build -j"$(nproc)" "$@"
