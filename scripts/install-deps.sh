#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# only missing packages are installed. Uses sudo only when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache
  juce-modules-source juce-tools
  libasound2-dev libjack-jackd2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxrender-dev libxtst-dev
  libgl-dev libcurl4-gnutls-dev libgtk-3-dev libwebkit2gtk-4.0-dev
  libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev libzstd-dev
  lv2-dev lilv-utils liblilv-dev sordi
  zam-plugins calf-plugins lsp-plugins-lv2 x42-plugins ardour-lv2-plugins
  ardour jalv jackd2
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format xvfb xauth xsettingsd
  clang libclang-rt-14-dev lld
  fonts-opendin pngquant
  debhelper dpkg-dev fakeroot lintian
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
