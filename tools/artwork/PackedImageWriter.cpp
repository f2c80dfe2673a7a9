// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PackedImageWriter.h"

#include "look/PackedImageFormat.h"

#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace qb4t7::artwork
{
namespace
{
    // The smallest files zstd makes without its long-distance mode; they decode as fast as
    // those of any other level.
    constexpr int compressionLevel = 19;

    // The pixels are read row by row from the top, as the stored, premultiplied native ARGB words.
    std::vector<std::uint32_t> pixelsOf (const juce::Image& image)
    {
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
        std::vector<std::uint32_t> pixels;
        pixels.reserve (static_cast<size_t> (image.getWidth()) * static_cast<size_t> (image.getHeight()));

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                pixels.push_back (reinterpret_cast<const juce::PixelARGB*> (bitmap.getPixelPointer (x, y))->getNativeARGB());

        return pixels;
    }

    // Byte order comes from the format header's own writer, so reader and writer agree.
    void appendLittleEndian32 (std::vector<unsigned char>& out, std::uint32_t value)
    {
        unsigned char bytes[4];
        packedimage::writeLittleEndian32 (bytes, value);
        out.insert (out.end(), bytes, bytes + 4);
    }
} // namespace

juce::MemoryBlock packImage (const juce::Image& image, int rowsPerBand)
{
    // The result is an empty block for an invalid or non-ARGB image, or for fewer than one row per
    // band.
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB || rowsPerBand < 1)
        return {};

    const auto pixels = pixelsOf (image);
    const auto width = static_cast<size_t> (image.getWidth());
    // rowsPerBand is clamped to the image height. Asking for 64 rows on a 40-row image gives one
    // band of 40.
    const auto bandRows = static_cast<size_t> (juce::jmin (rowsPerBand, image.getHeight()));

    // The palette in ascending order, so the same pixels always give the same file.
    std::map<std::uint32_t, std::uint8_t> entries;
    // Scanning stops as soon as one colour more than the palette can hold is found, since that
    // already rules the palette out.
    for (const auto pixel : pixels)
    {
        entries.emplace (pixel, 0);
        if (entries.size() > packedimage::maxPaletteSize)
            break;
    }

    const auto withPalette = entries.size() <= packedimage::maxPaletteSize;
    std::vector<unsigned char> content;

    if (withPalette)
    {
        // Indices follow ascending pixel value, starting at 0, and each pixel is then written as
        // one byte.
        std::uint8_t index = 0;
        for (auto& entry : entries)
            entry.second = index++;

        content.reserve (pixels.size());
        for (const auto pixel : pixels)
            content.push_back (entries[pixel]);
    }
    else
    {
        // Without a palette, each pixel takes four little-endian bytes.
        content.reserve (pixels.size() * 4);
        for (const auto pixel : pixels)
            appendLittleEndian32 (content, pixel);
    }

    // The header holds the magic bytes, width, height, palette size (0 means no palette) and rows
    // per band. Then come the palette entries, then one frame size per band, and then the frames.
    std::vector<unsigned char> file (packedimage::magic, packedimage::magic + sizeof (packedimage::magic));
    appendLittleEndian32 (file, static_cast<std::uint32_t> (image.getWidth()));
    appendLittleEndian32 (file, static_cast<std::uint32_t> (image.getHeight()));
    appendLittleEndian32 (file, withPalette ? static_cast<std::uint32_t> (entries.size()) : 0u);
    appendLittleEndian32 (file, static_cast<std::uint32_t> (bandRows));

    if (withPalette)
        for (const auto& entry : entries)
            appendLittleEndian32 (file, entry.first);

    // Each band's frame carries its checksum, so a damaged file decodes to nothing rather than
    // to wrong pixels.
    const std::unique_ptr<ZSTD_CCtx, decltype (&ZSTD_freeCCtx)> context (ZSTD_createCCtx(), &ZSTD_freeCCtx);
    ZSTD_CCtx_setParameter (context.get(), ZSTD_c_compressionLevel, compressionLevel);
    ZSTD_CCtx_setParameter (context.get(), ZSTD_c_checksumFlag, 1);

    // A 400-pixel-wide image with 16-row bands gives 6400 bytes per band with a palette, or 25600
    // bytes without.
    const auto bandBytes = bandRows * width * (withPalette ? 1u : 4u);
    std::vector<unsigned char> frames, frame;

    for (size_t start = 0; start < content.size(); start += bandBytes)
    {
        // Only the last band can be short. Forty rows in bands of 16 give 16, 16 and 8 rows.
        const auto length = std::min (bandBytes, content.size() - start);
        // ZSTD_compressBound is the largest output zstd can make for this input, so the buffer is
        // always big enough.
        frame.resize (ZSTD_compressBound (length));
        const auto frameSize = ZSTD_compress2 (context.get(), frame.data(), frame.size(), content.data() + start, length);

        // A failure in any band drops the whole file, so a partial image is never returned.
        if (ZSTD_isError (frameSize))
            return {};

        // Frame sizes go into the header as each band is compressed, while the frames wait in a
        // separate buffer, so all the sizes come before any frame data.
        appendLittleEndian32 (file, static_cast<std::uint32_t> (frameSize));
        frames.insert (frames.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t> (frameSize));
    }

    file.insert (file.end(), frames.begin(), frames.end());
    return juce::MemoryBlock (file.data(), file.size());
}
} // namespace qb4t7::artwork
