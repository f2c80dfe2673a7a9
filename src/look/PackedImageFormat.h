// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cstddef>
#include <cstdint>

/** The layout of the embedded images: the decoded pixels themselves, compressed, so that
    opening the editor costs little more than copying them into place, and in bands of rows
    that decode on their own, so that of the knob's filmstrip only the frames shown are
    decoded.

    A file is a 24-byte header, a palette, a table of bands and one Zstandard frame per band:

    | bytes    | what                                                                    |
    |---|---|
    | 0 to 7   | the magic "QB4TPIX1"                                                    |
    | 8 to 11  | width in pixels, unsigned 32-bit little-endian                          |
    | 12 to 15 | height in pixels, the same                                              |
    | 16 to 19 | palette entries, 0 to 256 (0: no palette)                               |
    | 20 to 23 | rows per band, 1 to the height; the last band may have fewer            |
    | 24 on    | the palette: 32-bit little-endian premultiplied ARGB values, 0xAARRGGBB |
    | after it | the size in bytes of each band's frame, 32-bit little-endian            |
    | after it | the frames, band after band                                             |

    A band's frame, with its checksum, holds the band's pixels row after row: with a palette
    one byte per pixel (its entry), without one a 32-bit little-endian premultiplied ARGB value
    per pixel. Premultiplied ARGB is how the framework keeps an ARGB image in memory, so a
    pixel needs no conversion: the artwork generator writes exactly the pixels the framework's
    PNG decoder makes of the artwork's PNG files.

    Plain C++ without the framework: the generator, which writes the files, and the editor,
    which reads them, both include it.
*/
namespace qb4t7::packedimage
{
constexpr char magic[8] = { 'Q', 'B', '4', 'T', 'P', 'I', 'X', '1' };
constexpr std::size_t headerSize = 24;
constexpr std::size_t widthOffset = 8;
constexpr std::size_t heightOffset = 12;
constexpr std::size_t paletteSizeOffset = 16;
constexpr std::size_t bandHeightOffset = 20;
constexpr std::uint32_t maxPaletteSize = 256;
constexpr std::uint32_t maxSide = 1u << 16;

inline std::uint32_t readLittleEndian32 (const unsigned char* bytes) noexcept
{
    return static_cast<std::uint32_t> (bytes[0])
           | (static_cast<std::uint32_t> (bytes[1]) << 8)
           | (static_cast<std::uint32_t> (bytes[2]) << 16)
           | (static_cast<std::uint32_t> (bytes[3]) << 24);
}

inline void writeLittleEndian32 (unsigned char* bytes, std::uint32_t value) noexcept
{
    bytes[0] = static_cast<unsigned char> (value);
    bytes[1] = static_cast<unsigned char> (value >> 8);
    bytes[2] = static_cast<unsigned char> (value >> 16);
    bytes[3] = static_cast<unsigned char> (value >> 24);
}
} // namespace qb4t7::packedimage
