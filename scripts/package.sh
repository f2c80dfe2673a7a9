#!/usr/bin/env bash
# Builds the Debian packages (qb4t7-plugins: the LV2 and VST3 plug-ins; qb4t7: the Standalone
# app and the qb4t7 tool) into dist/ with dpkg-buildpackage, then runs lintian over them and
# fails on any error or warning.
#
# dpkg-buildpackage writes its results beside the source tree, so the build runs on a copy of
# the tree inside dist/ (the files git knows of, as they are in the working tree) and nothing is
# written outside the repository. The build is a fresh one each time; its compiles go through
# ccache when it is installed (scripts/compiler-cache.sh), as every other build's do.
# Extra arguments go to dpkg-buildpackage.
# scripts/package.sh --arch ARCH cross-builds the packages for ARCH (arm64, armhf or i386) on
# this machine: the same recipe, as dpkg-buildpackage -a ARCH makes it with the build profiles
# cross and nocheck (debian/rules), with Debian's cross toolchain and ARCH's libraries, which
# scripts/install-deps.sh --arch ARCH installs first (nothing when all are there).
# scripts/package.sh [--arch ARCH] --buildflags prints (as shell exports) the compiler flags the
# packages build with, and builds nothing: scripts/configure.sh and scripts/cross-test.sh build
# with the same ones.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

arch=$(dpkg --print-architecture)
cross=()
stage_arch=""
if [ "${1:-}" = "--arch" ]; then
    [ $# -ge 2 ] || { echo "package.sh: --arch needs an architecture" >&2; exit 2; }
    if [ "$2" != "$arch" ]; then
        source scripts/architectures.sh
        qb4t7_arch "$2"
        cross=(-a"$2" -Pcross,nocheck)
        # dpkg-architecture sets the host architecture's variables for what runs under it.
        cross_env=(dpkg-architecture -a"$2" -f -c)
        stage_arch=" ($2)"
    fi
    arch=$2
    shift 2
fi

# By default the compiler lines are left out and no debug-symbol packages are made (so no debug
# information is compiled either: see debian/rules); a DEB_BUILD_OPTIONS of your own replaces both.
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-terse noautodbgsym}"
if [ "${1:-}" = "--buildflags" ]; then
    if [ ${#cross[@]} -gt 0 ]; then
        exec "${cross_env[@]}" make --no-print-directory -s -f debian/rules buildflags 2>/dev/null
    fi
    exec make --no-print-directory -s -f debian/rules buildflags
fi

if [ ${#cross[@]} -gt 0 ]; then
    ./scripts/install-deps.sh --arch "$arch"
fi

source scripts/stages.sh
source scripts/compiler-cache.sh

version=$(dpkg-parsechangelog -S Version)
dist=$PWD/dist
work=$dist/.work-$arch # one for each architecture, so that builds for two can run at once
source_copy=$work/qb4t7-$version

rm -rf "$work"
# This architecture's packages are replaced; another's stay.
rm -f "$dist"/qb4t7*_"$arch".deb "$dist"/qb4t7_*_"$arch".buildinfo "$dist"/qb4t7_*_"$arch".changes
mkdir -p "$source_copy"
at_exit 'rm -rf "$work"'
trap 'exit 130' INT TERM

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked and new files, not ignored ones; a tracked file deleted in the working tree is left out.
    git ls-files -z --cached --others --exclude-standard \
        | while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done \
        | tar --null -T - -cf - | tar -xf - -C "$source_copy"
else
    tar --exclude=./dist --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$source_copy"
fi

stage "packages${stage_arch}: build"
echo "Building qb4t7 $version for $arch in $source_copy"
# One build at a time on the machine (as in scripts/sanitize.sh).
(cd "$source_copy" && flock /tmp/qb4t7-build.lock dpkg-buildpackage -us -uc -b -J"$(nproc)" "${cross[@]}" "$@")

mv "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes "$dist"/
changes="$dist/qb4t7_${version}_$arch.changes"
ls -l "$dist"/qb4t7*_"$arch".deb

stage "packages${stage_arch}: lintian"
lintian --fail-on error,warning --display-info "$changes"
stage_end
echo "Packages in dist/, lintian clean"
