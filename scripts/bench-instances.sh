#!/usr/bin/env bash
# Builds our LV2 and the instance benchmark, then measures what an instance costs a host for
# our LV2 and the peer LV2 compressors from Debian (x42 darc stereo, ACE Compressor,
# ZamCompX2, Calf Compressor, LSP Compressor Stereo), each plug-in in fresh processes of its
# own through a plain lilv host, and prints a markdown table: the first instance's time with
# the loading of the binary, each further instance's time and the memory it adds. Extra
# arguments go to the benchmark:
#   --instances N                  instances per process, the first and N-1 further ones (32)
#   --processes N                  fresh processes per plug-in, of which the medians count (5)
#   --lv2-folder DIR               where our LV2 bundle is (the build's build/lv2)
# For steady figures run it on an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/configure.sh --target qb4t7_instance_bench
exec build/bench/instances/qb4t7_instance_bench "$@"
