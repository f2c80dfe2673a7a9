#!/usr/bin/env bash
# The compiler launcher when ccache is on (scripts/compiler-cache.sh): ccache, plus a checksum
# beside each precompiled header it makes.
#
# ccache hashes every file a compile reads to look a result up, and a precompiled header of the
# framework is 70 to 300 MB: hashed again for each of the hundred files that include it, it made
# a fully cached build spend most of its time hashing (about a second a file). Told to
# (CCACHE_PCH_EXTERNAL_CHECKSUM), ccache hashes the header's `.sum` file instead, which this
# writes once, right after the header is made or taken from the cache: the checksum of its
# contents, so a header that changes changes the key of every file that includes it, as before.
# A compile that fails leaves no `.sum`, and then ccache hashes the header itself.
set -uo pipefail

output=""
previous=""
for argument in "$@"; do
    [ "$previous" = -o ] && output=$argument
    previous=$argument
done

case $output in
    *.gch | *.pch)
        rm -f "$output.sum"
        ccache "$@" || exit
        checksum=$(sha256sum <"$output") || exit
        printf '%s\n' "${checksum%% *}" >"$output.sum.new" && mv -f "$output.sum.new" "$output.sum"
        ;;
    *)
        exec ccache "$@"
        ;;
esac
