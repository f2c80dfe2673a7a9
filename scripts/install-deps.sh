#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# only missing packages are installed. Uses sudo only when not root.
# Usage: scripts/install-deps.sh [--arch ARCH]... [PACKAGE]...
#   --arch ARCH  also what building for ARCH (arm64, armhf or i386) on this machine needs
#                (scripts/architectures.sh): the architecture added to dpkg, Debian's cross
#                toolchain and qemu-user, the packages' build dependencies for ARCH as
#                debian/control names them, the libraries the tests link for ARCH, and
#                Debian's lv2apply for ARCH, unpacked beside the system's own (its package is
#                not co-installable with the machine's).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/architectures.sh

# The framework's web browser and curl are not used (JUCE_WEB_BROWSER=0, JUCE_USE_CURL=0), so
# neither they nor GTK are listed: only what the build and the tests link or run.
packages=(
  build-essential cmake pkg-config ninja-build ccache
  juce-modules-source juce-tools
  libasound2-dev libjack-jackd2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxrender-dev libxtst-dev
  libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev libzstd-dev
  lv2-dev lilv-utils liblilv-dev sordi
  zam-plugins calf-plugins lsp-plugins-lv2 x42-plugins ardour-lv2-plugins
  ardour jalv jackd2
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format xvfb xauth xsettingsd
  clang libclang-rt-14-dev lld
  fonts-opendin pngquant
  debhelper dpkg-dev fakeroot lintian
)

arches=()
while [ $# -gt 0 ]; do
  case $1 in
    --arch)
      [ $# -ge 2 ] || { echo "install-deps.sh: --arch needs an architecture" >&2; exit 2; }
      qb4t7_arch "$2"
      arches+=("$2")
      shift 2
      ;;
    *)
      packages+=("$1")
      shift
      ;;
  esac
done

# The libraries the tests link, for another architecture (the packages' own build
# dependencies come from debian/control), and the run time of that architecture's lv2apply.
arch_test_packages=(liblilv-dev libxtst-dev libgtest-dev libsndfile1)
# What the packages depend on for an architecture besides the libraries they link (debian/control),
# installed so the packages' test (scripts/test-cross-package.sh) finds all their dependencies:
# on i386, the check that the processor has SSE2 (it lets a foreign architecture through).
declare -A arch_run_packages=([i386]=sse2-support)
for arch in "${arches[@]}"; do
  packages+=("crossbuild-essential-$arch" qemu-user-static)
  for p in "${arch_test_packages[@]}" ${arch_run_packages[$arch]:-}; do
    packages+=("$p:$arch")
  done
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
apt_options=(-y -qq --no-install-recommends -o DPkg::Lock::Timeout=900)
updated=0
update() {
  if [ $updated -eq 0 ]; then
    "${as_root[@]}" apt-get update -qq
    updated=1
  fi
}

for arch in "${arches[@]}"; do
  if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "Adding the architecture $arch to dpkg"
    "${as_root[@]}" dpkg --add-architecture "$arch"
    updated=0
  fi
done

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  update
  "${as_root[@]}" apt-get install "${apt_options[@]}" "${missing[@]}"
fi

for arch in "${arches[@]}"; do
  qb4t7_arch "$arch"
  # The packages' build dependencies for that architecture, as a cross build resolves them.
  if ! dpkg-checkbuilddeps -a "$arch" -P cross,nocheck >/dev/null 2>&1; then
    echo "Installing the build dependencies for $arch"
    update
    "${as_root[@]}" apt-get build-dep "${apt_options[@]}" -a "$arch" -P cross,nocheck "$root"
  fi

  # lv2apply of that architecture, for the tests that run it under the emulator.
  lv2apply=$(qb4t7_arch_lv2apply)
  if [ ! -x "$lv2apply" ]; then
    echo "Unpacking lilv-utils:$arch's lv2apply into $(dirname "$lv2apply")"
    update
    download=$(mktemp -d)
    chown _apt "$download" 2>/dev/null || true # apt downloads as its own user
    (cd "$download" && apt-get download -qq "lilv-utils:$arch")
    dpkg -x "$download"/lilv-utils_*.deb "$download/root"
    "${as_root[@]}" install -D -m 0755 "$download/root/usr/bin/lv2apply" "$lv2apply"
    rm -rf "$download"
  fi
done
