#!/usr/bin/env bash
# Redraws the panel artwork: builds the generator in its own build directory, draws the five
# images, reduces the filmstrip and the lamp to palette PNGs and redraws docs/artwork.png.
# The results go straight into assets/ and docs/; commit them with the generator's changes.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-artwork"
work="$build/images"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQB4T7_BUILD_ARTWORK=ON -DQB4T7_BUILD_TESTS=OFF -DQB4T7_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target qb4t7_artwork -j"$(nproc)"

generator="$build/bin/qb4t7_artwork"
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

mkdir -p "$root/docs"
"$generator" sheet "$root/assets/panel_font.ttf" "$root/assets" "$root/docs/artwork.png"
echo "artwork written to assets/ and docs/artwork.png"
