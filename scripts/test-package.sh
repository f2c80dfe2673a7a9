#!/usr/bin/env bash
# The Debian packages, as installed: builds them with scripts/package.sh (lintian clean or it
# fails), unpacks them into a scratch root with dpkg -x, and checks that what they install works
# from its system paths there:
#   - lv2info finds the LV2 by its URI with LV2_PATH pointing at the unpacked /usr/lib/lv2;
#   - the test host (tests/host, from the build in build/) loads the unpacked VST3 and LV2 and
#     runs its identity, state and processing tests on them;
#   - qb4t7 --help runs from the unpacked /usr/bin, and its man page names every command;
#   - the desktop entry starts a program the package installs, with an icon it installs.
# Usage: scripts/test-package.sh [--no-build]   (--no-build: test the packages already in dist/)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh

uri="https://ostrevane.org/plugins/qb4t7"
host_tests=build/tests/host/qb4t7_host_tests

fail() {
    echo "package test FAILED: $*" >&2
    exit 1
}

if [ "${1:-}" != "--no-build" ]; then
    ./scripts/package.sh
fi

stage "packages: test"
# The test host comes from the ordinary build (./test.sh has just built it).
cmake --build build --target qb4t7_host_tests

root=$(mktemp -d "${TMPDIR:-/tmp}/qb4t7-package-root.XXXXXX")
at_exit 'rm -rf "$root"'
arch=$(dpkg --print-architecture)
for deb in dist/qb4t7-plugins_*_"$arch".deb dist/qb4t7_*_"$arch".deb; do
    dpkg -x "$deb" "$root"
done
echo "Unpacked into $root:"
(cd "$root" && find usr/bin usr/lib -maxdepth 2 | sort | sed 's/^/  /')

vst3=$root/usr/lib/vst3/QB4T7.vst3
lv2=$root/usr/lib/lv2/QB4T7.lv2
[ -f "$vst3/Contents/x86_64-linux/QB4T7.so" ] || fail "no VST3 binary in /usr/lib/vst3/QB4T7.vst3"
[ -f "$lv2/manifest.ttl" ] || fail "no LV2 manifest in /usr/lib/lv2/QB4T7.lv2"

echo "== lv2info $uri (LV2_PATH=$root/usr/lib/lv2)"
info=$(LV2_PATH="$root/usr/lib/lv2" lv2info "$uri") || fail "lv2info does not find $uri"
echo "$info" | head -n 12
grep -q "Name:[[:space:]]*QB4T7 Stereo$" <<<"$info" || fail "lv2info shows no plug-in named QB4T7 Stereo"
grep -q "Binary:[[:space:]]*file://$lv2/QB4T7.so" <<<"$info" \
    || fail "lv2info's binary is not the unpacked one"
# (Read whole before it is searched: grep -q stops at the first match, and with pipefail a
# lv2info still writing would then fail the pipe.)
mono_info=$(LV2_PATH="$root/usr/lib/lv2" lv2info "$uri/mono") || fail "lv2info does not find $uri/mono"
grep -q "Name:[[:space:]]*QB4T7 Mono$" <<<"$mono_info" || fail "lv2info does not find the mono plug-in, $uri/mono"
# (lv2info names the class only with the LV2 specifications on its path; the description says it.)
grep -q "lv2:CompressorPlugin" "$lv2"/*.ttl || fail "the LV2 is not declared a compressor"

echo "== the test host on the unpacked VST3 and LV2"
QB4T7_VST3_UNDER_TEST="$vst3" QB4T7_LV2_UNDER_TEST="$lv2" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$host_tests" \
    --gtest_filter='*/Identity.*:*/State.*:*/Processing.*' --gtest_brief=1 \
    || fail "the test host's checks failed on the unpacked plug-ins"

echo "== $root/usr/bin/qb4t7 --help"
help=$("$root/usr/bin/qb4t7" --help) || fail "qb4t7 --help failed"
echo "$help" | head -n 8
commands=$(sed -n 's/^  qb4t7 \([a-z]*\) .*/\1/p' <<<"$help")
[ -n "$commands" ] || fail "qb4t7 --help lists no commands"
manual=$(zcat "$root/usr/share/man/man1/qb4t7.1.gz")
for command in $commands; do
    grep -q "^\.B $command" <<<"$manual" || fail "the man page does not describe 'qb4t7 $command'"
done
options=$(grep -o -- '--[a-z-]*' <<<"$help" | sort -u)
for option in $options; do
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" <<<"$manual" || fail "the man page does not describe $option"
done

echo "== the desktop entry"
desktop=$root/usr/share/applications/qb4t7.desktop
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$root/usr/bin/$program" ] || fail "the desktop entry starts '$program', which is not in /usr/bin"
compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.png" >/dev/null \
    || fail "the desktop entry's icon '$icon' is not installed"

stage_end
echo "Package test passed"
