#!/usr/bin/env python3
"""Makes the Standalone app's desktop icon (debian/qb4t7.png) from the panel artwork.

The icon is one frame of the knob filmstrip (assets/knob_filmstrip.png): a 300 x 300 square
about the knob's pivot, scaled down to 256 x 256 by area averaging. Only the standard library is used, so that no image tool is
needed: the PNG reader handles what the artwork generator writes (8-bit palette or RGBA,
not interlaced). Run it again after the artwork changes:

    scripts/make-desktop-icon.py [FRAME]
"""
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE = ROOT / "assets" / "knob_filmstrip.png"
TARGET = ROOT / "debian" / "qb4t7.png"
SIZE = 256
# The filmstrip's geometry (tools/artwork/Layout.h): 144 frames of 306 x 372 pixels, the knob
# turning about (150, 162).
FRAME_HEIGHT = 372
CENTRE_X, CENTRE_Y = 150, 162
CROP = 300
DEFAULT_FRAME = 100  # the knob past its middle, pointer up and to the right


def read_chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        yield kind, data[pos + 8 : pos + 8 + length]
        pos += 12 + length


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows = []
    previous = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            upper_left = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise ValueError("unknown PNG filter %d" % kind)
        rows.append(line)
        previous = line
    return rows


def read_rgba(path, first_row, row_count):
    """Rows first_row .. first_row + row_count of a PNG, as lists of (r, g, b, a) tuples."""
    header = palette = None
    alphas = b""
    compressed = bytearray()
    for kind, body in read_chunks(path.read_bytes()):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i : i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alphas = body
        elif kind == b"IDAT":
            compressed += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour not in (3, 6):
        raise ValueError("only 8-bit, non-interlaced palette or RGBA PNGs are read")
    bpp = 1 if colour == 3 else 4
    # Decompress only as far as the rows wanted: the filmstrip is tall.
    needed = (first_row + row_count) * (1 + width * bpp)
    raw = zlib.decompressobj().decompress(bytes(compressed), needed)
    rows = unfilter(raw, width, first_row + row_count, bpp)[first_row:]
    if colour == 6:
        return [[tuple(row[i : i + 4]) for i in range(0, len(row), 4)] for row in rows]
    opacity = [alphas[i] if i < len(alphas) else 255 for i in range(len(palette))]
    return [[palette[i] + (opacity[i],) for i in row] for row in rows]


def scale(pixels, size):
    """Area-averaged downscale of a square image, with alpha-weighted colour."""
    source = len(pixels)
    ratio = source / size
    result = []
    for y in range(size):
        y0, y1 = y * ratio, (y + 1) * ratio
        row = []
        for x in range(size):
            x0, x1 = x * ratio, (x + 1) * ratio
            total = [0.0, 0.0, 0.0, 0.0]
            area = 0.0
            for sy in range(int(y0), min(source, int(y1) + 1)):
                wy = min(y1, sy + 1) - max(y0, sy)
                if wy <= 0:
                    continue
                for sx in range(int(x0), min(source, int(x1) + 1)):
                    wx = min(x1, sx + 1) - max(x0, sx)
                    if wx <= 0:
                        continue
                    r, g, b, a = pixels[sy][sx]
                    weight = wx * wy
                    total[0] += r * a * weight
                    total[1] += g * a * weight
                    total[2] += b * a * weight
                    total[3] += a * weight
                    area += weight
            alpha = total[3] / area
            if total[3] > 0:
                colour = [round(total[i] / total[3]) for i in range(3)]
            else:
                colour = [0, 0, 0]
            row.append(tuple(colour) + (round(alpha),))
        result.append(row)
    return result


def write_rgba(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for pixel in row:
            raw.extend(pixel)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    path.write_bytes(png)


def main():
    frame = int(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT_FRAME
    top = frame * FRAME_HEIGHT + CENTRE_Y - CROP // 2
    left = CENTRE_X - CROP // 2
    pixels = [row[left : left + CROP] for row in read_rgba(SOURCE, top, CROP)]
    write_rgba(TARGET, scale(pixels, SIZE))
    print("wrote %s (frame %d of %s)" % (TARGET.relative_to(ROOT), frame, SOURCE.relative_to(ROOT)))


if __name__ == "__main__":
    main()
