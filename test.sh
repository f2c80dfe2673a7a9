#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds everything and runs every test through
# ctest (under a virtual X display, for the editor tests), then the Debian packages' build, check
# with lintian and test as installed (scripts/test-package.sh, a build of their own), then the
# tests built for arm64 and run under qemu-user (scripts/cross-test.sh). Meanwhile
# the same tests run again under AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency
# test under ThreadSanitizer, and each fuzzer over a fixed number of seeded inputs
# (scripts/sanitize.sh, each in its own build folder).
set -euo pipefail
cd "$(dirname "$0")"
# Every stage prints its elapsed and processor time; a table of all of them closes the run.
source scripts/stages.sh

stage "dependencies"
./scripts/install-deps.sh --arch arm64
stage "format check"
./scripts/check-format.sh
stage "build"
./scripts/configure.sh

# The tests mostly wait (on timers and windows), so they run beside the sanitizer builds, which
# keep the cores busy; the packages' build follows them (it takes the ordinary build's objects from
# the compiler cache, and the package test needs the test host the build above made), then the
# arm64 build (taking its turn with the sanitizer builds) and its tests under the emulator.
ordinary_tests() {
    stage "ctest"
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure
    stage_end
    ./scripts/test-package.sh
    ./scripts/cross-test.sh arm64
}
stage_beside build/tests-beside.log ordinary_tests

# This one times its own stages.
./scripts/sanitize.sh
stage_wait_beside
