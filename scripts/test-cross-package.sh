#!/usr/bin/env bash
# Another architecture's packages, as installed there, checked on this machine under qemu-user:
# builds them with scripts/package.sh --arch ARCH (lintian clean or it fails) and the machine's
# own with scripts/package.sh when dist/ has none, unpacks both with dpkg -x, and checks
#   - that every binary in them is ARCH's (file);
#   - that the packaged qb4t7 tool answers `params` under the emulator, with its package's
#     dependencies installed for ARCH, as the machine's own does, word for word;
#   - that ARCH's lv2apply (Debian's, scripts/install-deps.sh --arch unpacks it) renders a tone
#     through the packaged LV2 under the emulator as the machine's lv2apply renders it through
#     the machine's packaged LV2, within the engine's jitter.
# Usage: scripts/test-cross-package.sh [--no-build] ARCH
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/architectures.sh
source scripts/stages.sh

build=1
if [ "${1:-}" = "--no-build" ]; then
    build=0
    shift
fi
arch=${1:-arm64}
qb4t7_arch "$arch"
native=$(dpkg --print-architecture)
uri="https://ostrevane.org/plugins/qb4t7"

fail() {
    echo "cross package test FAILED: $*" >&2
    exit 1
}

if [ $build -eq 1 ]; then
    ./scripts/package.sh --arch "$arch"
fi
if ! compgen -G "dist/qb4t7-plugins_*_$native.deb" >/dev/null; then
    ./scripts/package.sh
fi

stage "packages ($arch): test"
IFS=';' read -r -a emulator <<<"$qb4t7_arch_emulator"
# The packages are unpacked on a tmpfs where there is one: a 32-bit program under qemu-user reads
# folders through the machine's 64-bit system calls, and on ext4 their 64-bit directory offsets
# make its readdir fail (EOVERFLOW), so armhf's and i386's lilv would find no bundle on LV2_PATH.
# A 32-bit kernel, or a 64-bit one serving a 32-bit program itself, gives offsets that fit.
scratch_parent=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
scratch=$(mktemp -d "$scratch_parent/qb4t7-cross-package.XXXXXX")
at_exit 'rm -rf "$scratch"'
for a in "$arch" "$native"; do
    for deb in dist/qb4t7-plugins_*_"$a".deb dist/qb4t7_*_"$a".deb; do
        dpkg -x "$deb" "$scratch/$a"
    done
done
root=$scratch/$arch

declare -A machines=([arm64]="ARM aarch64" [armhf]="ARM, EABI5" [i386]="Intel 80386")
echo "== the binaries"
while read -r binary; do
    description=$(file -b "$binary")
    echo "  ${binary#"$root"}: $description"
    [[ "$description" == *"${machines[$arch]}"* ]] || fail "${binary#"$root"} is not an $arch binary"
done < <(find "$root/usr/bin" "$root/usr/lib" -type f \( -name '*.so' -o -perm -u+x \) | sort)

# What the tool's package depends on, installed for ARCH (scripts/install-deps.sh --arch installs
# the libraries the build links, and so what their run time packages are).
echo "== qb4t7 params under ${emulator[0]}"
depends=$(dpkg-deb -f dist/qb4t7_*_"$arch".deb Depends)
for dependency in $(sed 's/([^)]*)//g; s/|[^,]*//g; s/,/ /g' <<<"$depends"); do
    dpkg-query -W -f='${Status}' "$dependency:$arch" 2>/dev/null | grep -q "install ok installed" \
        || fail "qb4t7's dependency $dependency is not installed for $arch"
done
params=$("${emulator[@]}" "$root/usr/bin/qb4t7" params) || fail "qb4t7 params failed under the emulator"
echo "$params" | head -n 4
[ "$params" = "$("$scratch/$native/usr/bin/qb4t7" params)" ] || fail "qb4t7 params answers otherwise than the $native tool"

echo "== lv2apply ($arch, under the emulator) against lv2apply ($native), a tone through the packaged LV2s"
python3 scripts/compare-renders.py tone "$scratch/tone-2.wav" 2
python3 scripts/compare-renders.py tone "$scratch/tone-1.wav" 1
for plugin in "$uri 2" "$uri/mono 1"; do
    read -r plugin channels <<<"$plugin"
    LV2_PATH="$scratch/$native/usr/lib/lv2" lv2apply -i "$scratch/tone-$channels.wav" -o "$scratch/$native.wav" -c Input 10 "$plugin" \
        || fail "the $native lv2apply failed on $plugin"
    LV2_PATH="$root/usr/lib/lv2" "${emulator[@]}" "$(qb4t7_arch_lv2apply)" -i "$scratch/tone-$channels.wav" -o "$scratch/$arch.wav" -c Input 10 "$plugin" \
        || fail "the $arch lv2apply failed on $plugin"
    echo -n "  $plugin: "
    python3 scripts/compare-renders.py compare "$scratch/$native.wav" "$scratch/$arch.wav" \
        || fail "the $arch render of $plugin is not the $native one"
done
stage_end
echo "Cross package test passed ($arch)"
