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
# scripts/package.sh --buildflags prints (as shell exports) the compiler flags the packages build
# with, and builds nothing: scripts/configure.sh builds with the same ones.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# By default the compiler lines are left out and no debug-symbol packages are made (so no debug
# information is compiled either: see debian/rules); a DEB_BUILD_OPTIONS of your own replaces both.
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-terse noautodbgsym}"
if [ "${1:-}" = "--buildflags" ]; then
    exec make --no-print-directory -s -f debian/rules buildflags
fi

source scripts/stages.sh
source scripts/compiler-cache.sh

version=$(dpkg-parsechangelog -S Version)
dist=$PWD/dist
work=$dist/.work
source_copy=$work/qb4t7-$version

rm -rf "$work"
rm -f "$dist"/qb4t7*.deb "$dist"/qb4t7_*.buildinfo "$dist"/qb4t7_*.changes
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

stage "packages: build"
echo "Building qb4t7 $version in $source_copy"
# One build at a time on the machine (as in scripts/sanitize.sh).
(cd "$source_copy" && flock /tmp/qb4t7-build.lock dpkg-buildpackage -us -uc -b -J"$(nproc)" "$@")

mv "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes "$dist"/
changes=$(ls "$dist"/qb4t7_"${version}"_*.changes)
ls -l "$dist"/*.deb

stage "packages: lintian"
lintian --fail-on error,warning --display-info "$changes"
stage_end
echo "Packages in dist/, lintian clean"
