#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds everything and runs every test through
# ctest (under a virtual X display, for the editor tests); then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency test under
# ThreadSanitizer, and each fuzzer over a fixed number of seeded inputs (scripts/sanitize.sh,
# each in its own build folder). Beside the first ctest run, the Debian packages are built,
# checked with lintian and tested as installed (scripts/test-package.sh, a build of their own).
set -euo pipefail
cd "$(dirname "$0")"
# Every stage prints its elapsed and processor time; a table of all of them closes the run.
source scripts/stages.sh

stage "dependencies"
./scripts/install-deps.sh
stage "format check"
./scripts/check-format.sh
stage "build"
./scripts/configure.sh

# The packages' build keeps the cores busy while the tests, which mostly wait on timers and
# windows, run beside it (the package test needs the test host the build above made).
stage_beside build/packages-beside.log ./scripts/test-package.sh
stage "ctest"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure
stage_wait_beside

# This one times its own stages.
./scripts/sanitize.sh
