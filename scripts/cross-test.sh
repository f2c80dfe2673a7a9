#!/usr/bin/env bash
# Builds the tests for another architecture with Debian's cross toolchain and runs them under
# qemu-user, through CMake's CMAKE_CROSSCOMPILING_EMULATOR (ctest runs every test program in it;
# the programs the tests start themselves, the qb4t7 tool and that architecture's own lv2apply,
# through a script that does: cmake/QB4T7Emulator.cmake).
# Usage: scripts/cross-test.sh [ARCH]   (arm64, the default, armhf or i386)
#
# The build folder is build-ARCH, configured as the packages' cross build configures its own
# (debhelper's cross options, debian/rules' emulator, the packages' compiler flags for ARCH), so
# the packages' build (scripts/package.sh --arch ARCH) finds its objects in the compiler cache.
# It builds only what the tests run: the unit tests, the LV2 bundle and its lilv tests, the tool.
#
# What runs: every unit test of the engine, the model, the saved state, the processor and the
# tool (render with its printed figures, state, params), and every LV2 test through lilv (the
# arm64 lilv loading the arm64 plug-ins' binary: ports, state saved and restored, renders,
# meters, the inline display, lv2apply), lv2_validate and the binaries' check. What stays with
# the machine's own build: the tests that draw or open the editor (below), the test host (JUCE's
# plug-in hosting of the VST3 and the LV2), jalv, Ardour and the concurrency test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/architectures.sh
source scripts/compiler-cache.sh

arch=${1:-arm64}
qb4t7_arch "$arch"
dir=$qb4t7_arch_tests_dir
jobs=${JOBS:-$(nproc)}
source scripts/stages.sh

# The suites that draw the editor, its controls and its artwork, or that plot (each plot runs
# the tool many times over), and the tool's editor snapshot: under the emulator they take many
# times as long (the snapshot did not finish in minutes), they exercise the framework's software
# renderer rather than code of the project's own that differs between architectures, and the
# machine's own build runs them all.
drawing='^((EmbeddedAssets|KnobFilmstrip|LitLamp|MeterFace|Needle|PanelBackground|ControlKnob|ControlKnobTest|ControlKnobWithLabel|EditorOnScreen|EditorLifetime|EditorNeedle|EditorTest|MixBar|EmbeddedTypeface|LabelDrawing|LookAndFeelOstrevane|Plots|Lv2Editor)\.|CommandLine\.Snapshot)'

# A 32-bit program under qemu-user lists folders through the machine's 64-bit system calls, and
# on ext4 their 64-bit directory offsets make a readdir without large-file offsets fail
# (EOVERFLOW): Debian's lilv for armhf and i386 is such a program, so it would find no bundle on
# LV2_PATH. On those architectures the build folder, where the bundle is built, is kept on a tmpfs
# (build-ARCH links to it), whose offsets fit. A 32-bit kernel, or a 64-bit one serving a 32-bit
# program itself, gives offsets that fit, so this is the emulator's alone.
if [ "$(dpkg-architecture -a"$arch" -qDEB_HOST_ARCH_BITS 2>/dev/null)" = 32 ] && [ ! -e "$dir" ] && [ -w /dev/shm ]; then
    shm=/dev/shm/qb4t7-$(echo "$root" | md5sum | cut -c1-8)-$dir
    mkdir -p "$shm"
    ln -s "$shm" "$dir"
fi

stage "$arch: build"
if [ ! -f "$dir/CMakeCache.txt" ]; then
    # The compilers and options debhelper's cmake build system gives a cross build, and the
    # emulator and framework folder debian/rules adds.
    cpu=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU 2>/dev/null)
    [ "$cpu" = arm ] && cpu=armv7l
    eval "cross_options=($(dpkg-architecture -a"$arch" -f -c make -s -f debian/rules cross-options 2>/dev/null))"
    (
        eval "$(./scripts/package.sh --arch "$arch" --buildflags)"
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$cpu" \
            -DCMAKE_C_COMPILER="$qb4t7_arch_triplet-gcc" -DCMAKE_CXX_COMPILER="$qb4t7_arch_triplet-g++" \
            -DPKG_CONFIG_EXECUTABLE="/usr/bin/$qb4t7_arch_triplet-pkg-config" \
            "${cross_options[@]}" \
            -DQB4T7_BUILD_BENCH=OFF -DQB4T7_LV2APPLY="$(qb4t7_arch_lv2apply)" \
            "${qb4t7_launcher[@]}" >/dev/null
    )
fi
# One build at a time on the machine (as in scripts/sanitize.sh).
flock /tmp/qb4t7-build.lock cmake --build "$dir" -j"$jobs" --target qb4t7_test_programs QB4T7_LV2
file "$dir/lv2/QB4T7.lv2/QB4T7.so" "$dir/bin/qb4t7"

stage "$arch: ctest"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j"$jobs" -E "$drawing"
stage_end
