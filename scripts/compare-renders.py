#!/usr/bin/env python3
"""Writes a test tone, or compares two renders of it, as 32-bit float WAV files.

    compare-renders.py tone OUT.wav [CHANNELS] a 1 kHz sine at 48 kHz, stereo unless CHANNELS
                                               says otherwise: 1 s at -40 dBFS, then 1 s at
                                               -6 dBFS (the compressor acts on it)
    compare-renders.py compare A.wav B.wav     every sample of B within the engine's jitter of
                                               A's (1e-3 relative, plus 1e-6); prints the largest
                                               difference and exits 1 when one is outside

Only the standard library: the WAV files are read and written by hand (the wave module does
not read floating-point samples).
"""
import math
import struct
import sys

RATE = 48000


def write_float_wav(path, channels):
    frames = len(channels[0])
    data = bytearray()
    for i in range(frames):
        for channel in channels:
            data += struct.pack("<f", channel[i])
    num = len(channels)
    fmt = struct.pack("<HHIIHH", 3, num, RATE, RATE * num * 4, num * 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_float_wav(path):
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, num, bits, tag, data = 12, 0, 0, 0, None
    while pos + 8 <= len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, num = struct.unpack("<HH", body[:4])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the sub-format's tag
                tag = struct.unpack("<H", body[24:26])[0]
        elif cid == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if tag != 3 or bits != 32 or data is None:
        sys.exit(f"{path}: not 32-bit float samples")
    values = struct.unpack(f"<{len(data) // 4}f", data[:len(data) // 4 * 4])
    return [list(values[c::num]) for c in range(num)]


def main():
    if len(sys.argv) in (3, 4) and sys.argv[1] == "tone":
        tone = [(0.01 if i < RATE else 0.5) * math.sin(2 * math.pi * 1000 * i / RATE) for i in range(2 * RATE)]
        write_float_wav(sys.argv[2], [tone] * int(sys.argv[3] if len(sys.argv) == 4 else 2))
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "compare":
        a, b = read_float_wav(sys.argv[2]), read_float_wav(sys.argv[3])
        if len(a) != len(b) or any(len(x) != len(y) for x, y in zip(a, b)):
            print("the renders differ in shape")
            return 1
        worst, outside, peak = 0.0, 0, 0.0
        for x, y in zip(a, b):
            for p, q in zip(x, y):
                peak = max(peak, abs(p))
                worst = max(worst, abs(p - q))
                if abs(p - q) > 1.0e-3 * abs(p) + 1.0e-6:
                    outside += 1
        frames = len(a[0])
        print(f"{len(a)} channels x {frames} frames: largest difference {worst:.3g}"
              f" ({20 * math.log10(max(worst, 1e-30) / peak):.1f} dB below the peak {peak:.3f}),"
              f" {outside} samples outside the jitter")
        return 1 if outside else 0
    sys.exit(__doc__)


sys.exit(main())
