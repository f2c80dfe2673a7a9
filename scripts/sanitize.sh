#!/usr/bin/env bash
# Builds and runs the sanitizer checks:
#   asan  build-asan: every test (unit and host-level) under AddressSanitizer and
#         UndefinedBehaviorSanitizer, leak checking included (clang)
#   tsan  build-tsan: the concurrency test under ThreadSanitizer (clang)
#   fuzz  each libFuzzer target, built in build-asan beside the tests (the same instrumented
#         code, so the plug-in's code compiles once for both), from the committed seed corpus;
#         by default a fixed number of inputs from a fixed seed (about a minute each), so a run
#         meets nearly the inputs a run here met (one-off work inside the framework, such as
#         timers and caches, still shifts the coverage a little from run to run).
#         A longer, random search: FUZZ_SEED=0 FUZZ_RUNS=-1 FUZZ_SECONDS=3600
# Usage: scripts/sanitize.sh [asan] [tsan] [fuzz]   (no argument: all three)
# With asan and another stage, the tests under AddressSanitizer run beside the other stages once
# the asan build is done (their output is printed when they end).
# Any sanitizer report, failed test or fuzzer crash makes the script fail. Safe to run
# again: folders are configured once and then built incrementally.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/compiler-cache.sh

stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(asan tsan fuzz)
# The time limit only caps a slow machine; the number of inputs ends a normal run.
fuzz_seconds=${FUZZ_SECONDS:-300}
fuzz_seed=${FUZZ_SEED:-1}
declare -A fuzz_runs=([state]=${FUZZ_RUNS:-150000} [value_label]=${FUZZ_RUNS:-2000})
jobs=${JOBS:-$(nproc)}

# One build at a time on the machine: the other build folders share the cores.
lock=/tmp/qb4t7-build.lock
build() {
    local dir=$1
    shift
    flock "$lock" cmake --build "$dir" -j"$jobs" "$@"
}

# Run every time (a few seconds): a folder made by an older version of this script gets the
# current settings; unchanged settings rebuild nothing. Debug information is line tables only
# (-g1): every report still names the file and line of each frame, and the framework compiles
# a good deal faster without the full information nothing here reads. Both folders are clang's
# and link with lld, several times faster than GNU ld on these large instrumented programs.
configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
        -DQB4T7_BUILD_TESTS=ON -DQB4T7_BUILD_BENCH=OFF -DQB4T7_LINKER=lld "${qb4t7_launcher[@]}" "$@" >/dev/null
}

# Each step prints its elapsed and processor time, and a table of them at the end.
source scripts/stages.sh

xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }

# Sanitizer settings shared by every run: stop at the first report and fail the process.
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
# handle_abort: with fatal assertions, a failed one aborts, and the report shows where.
asan_options="halt_on_error=1:abort_on_error=1:handle_abort=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"

# The AddressSanitizer folder holds the tests and the fuzzers: the fuzzers need clang (libFuzzer),
# so the whole folder is clang's, with the coverage hooks the fuzzers read compiled in everywhere
# (fuzzer-no-link; only the fuzzers link the fuzzing engine).
# JUCE's FLAC reader shifts negative samples left (juce_FlacAudioFormat.cpp, useSamples), which
# the shift-base check reports on the first FLAC file the tests read back. Every check is fatal in
# these builds, so no run-time suppression can take it out: the check is left out of this build
# instead (the list separator passes a second flag).
# A Debug build, so the framework's assertions and leak detector run here too (each failed
# assertion is printed and stops the test that trips it, unless the test expects it), with
# line tables only, the project's own code lightly optimised and the framework's module sources
# not optimised at all: instrumented for both sanitizers, the framework's largest files take
# three times as long to compile at -O1, and most of this build's time was theirs. The graphics
# module is the exception, at -O1: the tests that paint spend most of their processor time in
# its renderer and image decoders, far more than its optimised compile costs. Clang's check of
# calls through a pointer to another function type is left out of the framework's files only: the
# LV2 libraries the framework bundles for its hosting code (C compiled as C++) call their
# callbacks that way by design (GCC, which built this folder before, has no such check).
configure_asan() {
    if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' build-asan/CMakeCache.txt; then
        rm -rf build-asan # made by an older version of this script, with GCC
    fi
    configure build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        "-DQB4T7_SANITIZERS=address,undefined,fuzzer-no-link;-fno-sanitize=shift-base" \
        -DQB4T7_BUILD_FUZZERS=ON "-DQB4T7_FRAMEWORK_FLAGS=-O0;-fno-sanitize=function" -DQB4T7_FRAMEWORK_GRAPHICS_FLAGS=-O1 \
        -DCMAKE_BUILD_TYPE=Debug -DQB4T7_FATAL_ASSERTIONS=ON \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
}

build_asan() {
    stage "asan: build"
    configure_asan
    # Only what the tests run (the fuzzers among them): not the Standalone app.
    build build-asan --target qb4t7_test_programs
    stage_end
}

test_asan() {
    stage "asan: ctest"
    ASAN_OPTIONS=$asan_options xvfb ctest --test-dir build-asan --output-on-failure
    stage_end
}

run_tsan() {
    stage "tsan: build"
    # The framework unoptimised here too (a race is found at any level of optimisation, and the
    # framework's files compile in half the time).
    configure build-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQB4T7_SANITIZERS=thread \
        -DQB4T7_FRAMEWORK_FLAGS=-O0
    build build-tsan --target qb4t7_concurrency_test

    stage "tsan: concurrency test"
    TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp" \
        xvfb build-tsan/tests/stress/qb4t7_concurrency_test
    stage_end
}

run_fuzz() {
    if [[ " ${stages[*]} " != *" asan "* ]]; then
        stage "fuzz: build"
        configure_asan
        build build-asan --target fuzz_state fuzz_value_label
        stage_end
    fi

    # The fuzzers add what they find to a copy of the corpus, never to the committed one.
    # Inputs that crash are kept in build-asan/fuzz-artifacts for a look afterwards.
    fuzz_work=$(mktemp -d)
    mkdir -p build-asan/fuzz-artifacts

    # The framework's leak detector counts each class at exit, in the reverse order of each class's
    # first object, and so reads the counts of what the value fields' drawing and text editors
    # made during the run (the glyph cache, for one) before the fuzzer's fields and the framework
    # are shut down and release it. That fuzzer runs with the framework's assertions printed but
    # not fatal; the state fuzzer with them fatal, as the tests do.
    local name corpus
    for name in state value_label; do
        corpus=${name#value_}
        cp -r "tests/fuzz/corpus/$corpus" "$fuzz_work/$name"
        stage "fuzz: $name"
        (
            if [ "$name" = value_label ]; then export QB4T7_EXPECTED_ASSERTIONS=1; fi
            ASAN_OPTIONS=$asan_options xvfb "build-asan/tests/fuzz/fuzz_$name" \
                -seed="$fuzz_seed" -runs="${fuzz_runs[$name]}" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
                -artifact_prefix="$root/build-asan/fuzz-artifacts/${name}-" \
                "$fuzz_work/$name"
        )
    done
    stage_end
}

fuzz_work=""
at_exit '[ -n "$fuzz_work" ] && rm -rf "$fuzz_work"'

for stage in "${stages[@]}"; do
    case $stage in
        asan | tsan | fuzz) ;;
        *)
            echo "unknown stage: $stage (asan, tsan or fuzz)" >&2
            exit 2
            ;;
    esac
done

# With asan and another stage asked for, the tests under AddressSanitizer (which mostly wait, on
# timers and windows) run beside the other stages' builds and runs, once the asan build is done.
asan_beside=0
if [[ " ${stages[*]} " == *" asan "* ]] && [ ${#stages[@]} -gt 1 ]; then
    asan_beside=1
    build_asan
    stage_beside build-asan/ctest-beside.log test_asan
fi

for stage in "${stages[@]}"; do
    case $stage in
        asan)
            if [ $asan_beside -eq 0 ]; then
                build_asan
                test_asan
            fi
            ;;
        tsan) run_tsan ;;
        fuzz) run_fuzz ;;
    esac
done
stage_wait_beside
