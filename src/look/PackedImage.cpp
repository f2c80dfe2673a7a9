// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PackedImage.h"

#include "PackedImageFormat.h"

#include <zstd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <sys/mman.h>
#endif

namespace qb4t7
{
namespace
{
    using namespace packedimage;
    using Palette = std::array<std::uint32_t, 256>;

    /** Asks the kernel to back a large, still untouched buffer with huge pages: an image of
        megabytes spans thousands of small pages, and faulting each of them in costs more than
        decoding into it.
    */
    void adviseHugePages ([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size)
    {
#if (JUCE_LINUX || JUCE_BSD) && defined(MADV_HUGEPAGE)
        constexpr std::uintptr_t hugePage = 2u << 20;
        const auto begin = (reinterpret_cast<std::uintptr_t> (data) + hugePage - 1) & ~(hugePage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t> (data) + size) & ~(hugePage - 1);

        if (end > begin)
            madvise (reinterpret_cast<void*> (begin), end - begin, MADV_HUGEPAGE);
#endif
    }

    /** One band's frame in the file. */
    struct Band
    {
        const unsigned char* frame;
        std::size_t frameSize;
        std::size_t pixelCount;
    };

    /** Decodes one band's pixels into their place, a contiguous block of pixelCount pixels.
        With a palette the entries go to the block's last quarter first, one byte per pixel,
        and are then expanded front to back: pixel i ends at byte 4i + 4, which never passes
        entry i + 1 at byte 3n + i + 1, so each entry is read before its bytes are written.
    */
    bool decodeBand (const Band& band, const Palette* palette, std::uint32_t* pixels)
    {
        const auto bytes = palette != nullptr ? band.pixelCount : band.pixelCount * 4;
        auto* const destination = palette != nullptr ? reinterpret_cast<std::uint8_t*> (pixels) + 3 * band.pixelCount
                                                     : reinterpret_cast<std::uint8_t*> (pixels);
        const auto written = ZSTD_decompress (destination, bytes, band.frame, band.frameSize);

        if (ZSTD_isError (written) != 0 || written != bytes)
            return false;

        if (palette != nullptr)
        {
            for (std::size_t i = 0; i < band.pixelCount; ++i)
                pixels[i] = (*palette)[destination[i]];
        }
        else
        {
#if JUCE_BIG_ENDIAN
            for (std::size_t i = 0; i < band.pixelCount; ++i)
                pixels[i] = juce::ByteOrder::swap (pixels[i]);
#endif
        }

        return true;
    }

    /** A parsed file: its size, palette and bands, pointing into the embedded data. */
    struct Layout
    {
        int width = 0, height = 0, rowsPerBand = 0;
        bool hasPalette = false;
        Palette palette {};
        std::vector<Band> bands;

        const Palette* paletteOrNull() const noexcept { return hasPalette ? &palette : nullptr; }
    };

    /** The file's layout, or no bands when any part of it is missing or does not fit. */
    Layout parse (const unsigned char* bytes, std::size_t size)
    {
        Layout layout;

        if (bytes == nullptr || size < headerSize || std::memcmp (bytes, magic, sizeof (magic)) != 0)
            return layout;

        const auto width = readLittleEndian32 (bytes + widthOffset);
        const auto height = readLittleEndian32 (bytes + heightOffset);
        const auto paletteSize = readLittleEndian32 (bytes + paletteSizeOffset);
        const auto rowsPerBand = readLittleEndian32 (bytes + bandHeightOffset);

        if (width == 0 || height == 0 || width > maxSide || height > maxSide || paletteSize > maxPaletteSize
            || rowsPerBand == 0 || rowsPerBand > height)
            return layout;

        const auto bandCount = (height + rowsPerBand - 1) / rowsPerBand;
        auto offset = headerSize + std::size_t { paletteSize } * 4 + std::size_t { bandCount } * 4;

        if (size < offset)
            return layout;

        // Entries the file does not list stay transparent black, so a stray index reads as nothing.
        for (std::uint32_t i = 0; i < paletteSize; ++i)
            layout.palette[i] = readLittleEndian32 (bytes + headerSize + 4 * i);

        const auto* const sizes = bytes + headerSize + std::size_t { paletteSize } * 4;
        std::vector<Band> bands;

        for (std::uint32_t b = 0; b < bandCount; ++b)
        {
            const auto frameSize = std::size_t { readLittleEndian32 (sizes + 4 * b) };
            const auto rows = std::min (rowsPerBand, height - b * rowsPerBand);
            const Band band { bytes + offset, frameSize, std::size_t { rows } * width };

            if (frameSize > size - offset || ZSTD_getFrameContentSize (band.frame, frameSize) != band.pixelCount * (paletteSize > 0 ? 1u : 4u))
                return layout;

            bands.push_back (band);
            offset += frameSize;
        }

        if (offset != size)
            return layout;

        layout.width = static_cast<int> (width);
        layout.height = static_cast<int> (height);
        layout.rowsPerBand = static_cast<int> (rowsPerBand);
        layout.hasPalette = paletteSize > 0;
        layout.bands = std::move (bands);
        return layout;
    }

    /** An image in bands that decode the first time something reads their rows: whoever
        reads the image (a painted frame of the filmstrip, a whole copy) sees every pixel, and
        the memory of the bands nobody reads is never touched, so it costs nothing. A band that
        fails to decode stays transparent.
    */
    class BandedPixelData final : public juce::ImagePixelData
    {
    public:
        explicit BandedPixelData (Layout fileLayout)
            : juce::ImagePixelData (juce::Image::ARGB, fileLayout.width, fileLayout.height),
              layout (std::move (fileLayout)),
              decoded (std::make_unique<std::atomic<bool>[]> (layout.bands.size()))
        {
            // Zeroed by the system as each page is first touched, so unread bands stay free.
            pixels.calloc (static_cast<std::size_t> (width) * static_cast<std::size_t> (height));
        }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            decodeRows (0, height);
            sendDataChangeMessage();
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (this));
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
        {
            // The bitmap's size is already set: only its rows are decoded.
            decodeRows (y, y + juce::jmax (1, bitmap.height));

            const auto lineStride = width * 4;
            const auto offset = static_cast<std::size_t> (x) * 4 + static_cast<std::size_t> (y) * static_cast<std::size_t> (lineStride);
            bitmap.data = reinterpret_cast<juce::uint8*> (pixels.get()) + offset;
            bitmap.size = static_cast<std::size_t> (height) * static_cast<std::size_t> (lineStride) - offset;
            bitmap.pixelFormat = pixelFormat;
            bitmap.lineStride = lineStride;
            bitmap.pixelStride = 4;

            if (mode != juce::Image::BitmapData::readOnly)
                sendDataChangeMessage();
        }

        juce::ImagePixelData::Ptr clone() override
        {
            decodeRows (0, height);
            juce::Image copy (juce::Image::ARGB, width, height, false);
            const juce::Image::BitmapData target (copy, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < height; ++y)
                std::memcpy (target.getLinePointer (y), pixels.get() + static_cast<std::size_t> (y) * static_cast<std::size_t> (width), static_cast<std::size_t> (width) * 4);

            return copy.getPixelData();
        }

        std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    private:
        void decodeRows (int firstRow, int endRow)
        {
            const auto first = static_cast<std::size_t> (juce::jlimit (0, height - 1, firstRow) / layout.rowsPerBand);
            const auto last = static_cast<std::size_t> ((juce::jlimit (1, height, endRow) - 1) / layout.rowsPerBand);

            for (auto b = first; b <= last; ++b)
            {
                if (decoded[b].load (std::memory_order_acquire))
                    continue;

                // Images are drawn on the message thread; the lock only keeps a reader on
                // another thread (a test's, a host's) from decoding a band twice at once.
                const std::scoped_lock lock (decoding);

                if (decoded[b].load (std::memory_order_relaxed))
                    continue;

                auto* const start = pixels.get() + b * static_cast<std::size_t> (layout.rowsPerBand) * static_cast<std::size_t> (width);

                if (! decodeBand (layout.bands[b], layout.paletteOrNull(), start))
                    std::memset (start, 0, layout.bands[b].pixelCount * 4);

                decoded[b].store (true, std::memory_order_release);
            }
        }

        const Layout layout;
        juce::HeapBlock<std::uint32_t> pixels;
        const std::unique_ptr<std::atomic<bool>[]> decoded;
        std::mutex decoding;
    };
} // namespace

juce::Image PackedImage::decode (const void* data, std::size_t size)
{
    auto layout = parse (static_cast<const unsigned char*> (data), size);

    if (layout.bands.empty())
        return {};

    if (layout.bands.size() > 1)
        return juce::Image (new BandedPixelData (std::move (layout)));

    // One band: decoded now, straight into the image's own block (the framework keeps its
    // software images in one block, row after row; any other layout goes through a block of
    // its own first).
    juce::Image image (juce::Image::ARGB, layout.width, layout.height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    const auto rowBytes = static_cast<std::size_t> (layout.width) * 4;
    // The framework allocates the block with malloc, so it is aligned for pixels; a block that
    // were not would take the separate way too (32-bit ARM faults on unaligned words).
    const auto aligned = reinterpret_cast<std::uintptr_t> (bitmap.data) % alignof (std::uint32_t) == 0;
    const auto contiguous = aligned && bitmap.pixelStride == 4 && static_cast<std::size_t> (bitmap.lineStride) == rowBytes;
    const auto count = layout.bands.front().pixelCount;

    juce::HeapBlock<std::uint32_t> separate;
    auto* pixels = static_cast<std::uint32_t*> (static_cast<void*> (bitmap.data));

    if (! contiguous)
    {
        separate.malloc (count);
        pixels = separate.get();
    }

    adviseHugePages (pixels, count * 4);

    if (! decodeBand (layout.bands.front(), layout.paletteOrNull(), pixels))
        return {};

    if (! contiguous)
        for (int y = 0; y < layout.height; ++y)
            std::memcpy (bitmap.getLinePointer (y), pixels + static_cast<std::size_t> (layout.width) * static_cast<std::size_t> (y), rowBytes);

    return image;
}
} // namespace qb4t7
