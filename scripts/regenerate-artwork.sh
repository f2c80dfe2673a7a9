#!/usr/bin/env bash
# Redraws the panel artwork: builds the generator in its own build directory, draws the five
# images, reduces the filmstrip and the lamp to palette PNGs, packs every PNG into the
# embedded layout (*.pixels: its decoded pixels, compressed, so the editor opens without
# decoding a PNG) and redraws docs/artwork.png. The results go straight into assets/ and
# docs/; commit them with the generator's changes. With --pack-only it only packs the PNGs
# already in assets/ again.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-artwork"
work="$build/images"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQB4T7_BUILD_ARTWORK=ON -DQB4T7_BUILD_TESTS=OFF -DQB4T7_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target qb4t7_artwork -j"$(nproc)"

generator="$build/bin/qb4t7_artwork"
names=(panel_background lamp_lit meter_face needle)

# The filmstrip in bands of one frame each, so the editor decodes only the frames it shows.
pack() {
    for name in "${names[@]}"; do
        "$generator" pack "$root/assets/$name.png" "$root/assets/$name.pixels"
    done
    "$generator" pack "$root/assets/knob_filmstrip.png" "$root/assets/knob_filmstrip.pixels" 372
}

if [ "${1:-}" = --pack-only ]; then
    pack
    echo "assets/*.pixels packed from assets/*.png"
    exit 0
fi

rm -rf "$work"
"$generator" render "$root/assets/panel_font.ttf" "$work"

# Full-colour images with smooth alpha stay RGBA.
for name in panel_background meter_face needle; do
    cp "$work/$name.png" "$root/assets/$name.png"
done

# The filmstrip and the lamp are stored with a 256-colour palette.
for name in knob_filmstrip lamp_lit; do
    pngquant --force --strip --speed 1 --output "$root/assets/$name.png" 256 "$work/$name.png"
done

pack

mkdir -p "$root/docs"
"$generator" sheet "$root/assets/panel_font.ttf" "$root/assets" "$root/docs/artwork.png"
echo "artwork written to assets/ and docs/artwork.png"
