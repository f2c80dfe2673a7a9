# Sourced by the scripts that build for another architecture than the machine's own
# (scripts/install-deps.sh, scripts/package.sh, scripts/cross-test.sh): the Debian
# architectures the project cross-builds for on an amd64 machine, with Debian's cross toolchain
# and multiarch libraries, and runs under qemu-user.
#
# `qb4t7_arch ARCH` checks ARCH (a one-line error naming the ones it can build, and exit code 2,
# when it is none of them) and sets:
#   qb4t7_arch_triplet   the GNU triplet of its cross toolchain (aarch64-linux-gnu, ...)
#   qb4t7_arch_emulator  the emulator, as a CMake list: qemu-user, with the cross toolchain's C
#                        and C++ run time as its root (-L), where the architecture's loader is
#   qb4t7_arch_tests_dir the build folder of its tests (build-ARCH)

qb4t7_architectures=(arm64 armhf i386)

declare -A qb4t7_arch_triplets=([arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf [i386]=i686-linux-gnu)
declare -A qb4t7_arch_qemu=([arm64]=qemu-aarch64-static [armhf]=qemu-arm-static [i386]=qemu-i386-static)

qb4t7_arch() {
    local arch=$1
    if [ -z "${qb4t7_arch_triplets[$arch]:-}" ]; then
        echo "$(basename "$0"): cannot build for '$arch': the architectures are ${qb4t7_architectures[*]} (and the machine's own, without --arch)" >&2
        exit 2
    fi
    qb4t7_arch_triplet=${qb4t7_arch_triplets[$arch]}
    qb4t7_arch_emulator="/usr/bin/${qb4t7_arch_qemu[$arch]};-L;/usr/$qb4t7_arch_triplet"
    qb4t7_arch_tests_dir=build-$arch
}

# Debian's lv2apply for the architecture last checked by qb4t7_arch, which scripts/install-deps.sh
# unpacks there.
qb4t7_arch_lv2apply() {
    echo "/usr/local/libexec/qb4t7/$qb4t7_arch_triplet/lv2apply"
}
