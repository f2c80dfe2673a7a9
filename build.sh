#!/usr/bin/env bash
# Builds every format in Release, installs the VST3 and LV2 for this user and renders the
# built-in demo through the plug-in. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/configure.sh --target QB4T7_All QB4T7_LV2 qb4t7_cli

artefacts=build/QB4T7_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/QB4T7.vst3" "$HOME/.lv2/QB4T7.lv2"
cp -R "$artefacts/VST3/QB4T7.vst3" "$HOME/.vst3/"
cp -R build/lv2/QB4T7.lv2 "$HOME/.lv2/"
echo "Installed $HOME/.vst3/QB4T7.vst3 and $HOME/.lv2/QB4T7.lv2"
echo "Standalone app: $artefacts/Standalone/QB4T7"
echo "Command-line tool: build/bin/qb4t7"
echo

build/bin/qb4t7 demo build/demo
