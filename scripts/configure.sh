#!/usr/bin/env bash
# Configures (once) and builds the Release tree in build/, with the project's own LV2 wrapper
# beside JUCE's LV2 target so that its tests run. Extra arguments go to the build.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB4T7_OWN_LV2=ON
fi
cmake --build build -j"$(nproc)" "$@"
