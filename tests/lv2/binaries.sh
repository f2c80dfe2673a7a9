#!/usr/bin/env bash
# The bundle's two binaries as a host, or a machine without a display, meets them:
#   - the plug-ins' binary needs no library beyond the C and C++ run time (no display, font or
#     image library), so a headless host loads it, and exports lv2_descriptor alone;
#   - the editor's binary is a file of its own and exports lv2ui_descriptor alone.
# Usage: binaries.sh BUNDLE
set -euo pipefail
bundle=$1
dsp=$bundle/QB4T7.so
ui=$bundle/QB4T7_ui.so
status=0

fail() { echo "FAIL: $*"; status=1; }

[ -f "$dsp" ] || { echo "FAIL: no $dsp"; exit 1; }
[ -f "$ui" ] || { echo "FAIL: no $ui"; exit 1; }

# The libraries it names for the dynamic loader (read from the file, as readelf reads a binary
# of any architecture: a cross build's too). Those allowed bring in nothing beyond themselves
# and the loader, which some architectures' binaries name too (arm64's, for thread-local data).
allowed='^(libc|libm|libstdc\+\+|libgcc_s|libpthread|libdl|librt)\.so|^ld-linux'
needed=$(readelf -d "$dsp" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "== libraries $dsp needs: $(tr '\n' ' ' <<<"$needed")"
[ -n "$needed" ] || fail "readelf lists no library the plug-ins' binary needs"
while read -r name; do
    [[ "$name" =~ $allowed ]] || fail "the plug-ins' binary links $name"
done <<<"$needed"

exports() { nm -D --defined-only "$1" | awk '{ print $NF }' | sort | tr '\n' ' '; }

echo "== exported by $dsp: $(exports "$dsp")"
[ "$(exports "$dsp")" = "lv2_descriptor " ] || fail "the plug-ins' binary exports more than lv2_descriptor"
echo "== exported by $ui: $(exports "$ui")"
[ "$(exports "$ui")" = "lv2ui_descriptor " ] || fail "the editor's binary exports more than lv2ui_descriptor"

# The plug-ins' binary holds no UI entry point, the editor's no plug-in one.
nm -D "$dsp" | grep -q lv2ui_descriptor && fail "the plug-ins' binary holds the editor"
nm -D "$ui" | grep -qw lv2_descriptor && fail "the editor's binary holds the plug-ins"

[ "$status" -eq 0 ] && echo "binaries as expected"
exit "$status"
