#!/usr/bin/env bash
# The built LV2 bundle's metadata as hosts show it: lv2info's author e-mail is a mailto:
# address, no preset is listed without a name, and lv2_validate reports only what JUCE's own
# generator writes (parameter properties borrowed from ports, and two of the UI's entries).
# Usage: check-lv2-metadata.sh BUNDLE URI
set -euo pipefail
bundle=$(cd "$1" && pwd)
uri=$2
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

info=$(LV2_PATH=$(dirname "$bundle") lv2info "$uri")
email=$(sed -n 's/^[[:space:]]*Author Email:[[:space:]]*//p' <<<"$info")
[ "$email" = "mailto:dev@ostrevane.org" ] || fail "author e-mail reads '$email'"

# Preset names follow "Presets:", one an indented line, up to the first empty line: an
# unnamed preset shows as an indented line with nothing on it.
blank_presets=$(awk '/^[[:space:]]*Presets:/ { on = 1; next }
                     on && $0 == "" { exit }
                     on && /^[[:space:]]+$/ { n++ }
                     END { print n + 0 }' <<<"$info")
[ "$blank_presets" -eq 0 ] || fail "$blank_presets preset(s) without a name listed"

# Each report as one line: the error, then its subject, predicate and object, the plug-in's
# URI shortened to P.
reports=$({ lv2_validate "$bundle"/*.ttl 2>&1 || true; } | grep -A3 '^error' | grep -v '^--' | paste - - - - |
    sed -e "s|$uri|P|g" -e 's|http://lv2plug.in/ns/||g' -e 's/[[:space:]]\+/ /g' -e 's/ $//' | sort)
expected=""
for switch in Bypass Deep DualMono Negative Relaxed; do
    expected+="error: Subject not in domain <lv2core#Port> P:$switch lv2core#portProperty lv2core#enumeration"$'\n'
    expected+="error: Subject not in domain <lv2core#Port> P:$switch lv2core#portProperty lv2core#toggled"$'\n'
done
expected+="error: Subject not in domain <lv2core#Port> P:MeterType lv2core#portProperty lv2core#enumeration"$'\n'
expected+="error: Object not in range <lv2core#ExtensionData> P:UI lv2core#extensionData"$'\n'
expected+="error: Object not in range <lv2core#Feature> P:UI lv2core#optionalFeature"
expected=$(sort <<<"$expected")
if [ "$reports" != "$expected" ]; then
    fail "lv2_validate reports other than JUCE's known ones:"
    diff <(echo "$expected") <(echo "$reports") >&2 || true
fi

exit $status
