#!/usr/bin/env bash
# Builds our LV2 and the peer benchmark, then times our LV2 against the peer LV2 compressors
# from Debian (ZamCompX2, Calf Compressor, LSP Compressor Stereo, Ardour's ACE Compressor, x42
# darc stereo) and a pass-through (x42 stereoroute: the host's own cost, the floor under the
# others), all in one run through JUCE's LV2 hosting, and prints a markdown table of the cost
# per stereo frame with a column per block size, and how far each output rises for a 12 dB
# rise of the input (every plug-in, ours at Input +17 dB, set so that it compresses about as
# hard as the others). Extra arguments go to the benchmark:
#   --block-sizes 1,16,32,64,512   the block sizes, in frames (these by default)
#   --repetitions N                runs per plug-in and block size, of which the median counts (9)
#   --blocks N                     each run's length in 512-frame blocks (512)
#   --lv2-folder DIR               where our LV2 bundle is (the build's)
# For steady figures run it on an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build's messages go to standard error: standard output is the table alone
# (scripts/regenerate-performance.sh writes it into docs/performance.md).
./scripts/install-deps.sh >&2
./scripts/configure.sh --target qb4t7_peer_bench >&2
exec build/bench/peers/qb4t7_peer_bench "$@"
