#!/usr/bin/env bash
# Builds our LV2 and the peer benchmark, then times our LV2 against the peer LV2 compressors
# from Debian (ZamCompX2, Calf Compressor, LSP Compressor Stereo, x42 darc stereo), all in one
# run through JUCE's LV2 hosting, and prints a markdown table. Extra arguments go to the
# benchmark: --repetitions N, --blocks N, --lv2-folder DIR.
# For steady figures run it on an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/configure.sh --target qb4t7_peer_bench
exec build/bench/peers/qb4t7_peer_bench "$@"
