// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SnapshotComparison.h"

#include "../../src/look/PanelLayout.h"
#include "PngFile.h"
#include "SourcePaths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace qb4t7::test
{
// Draws the panel with the command-line tool at the same scale into a temporary PNG, reads it back
// and deletes it, then compares it pixel by pixel with what the screen showed, skipping the meter
// window. When the tool fails or the sizes differ, it sets error and counts nothing.
SnapshotComparison compareWithSnapshot (const std::vector<std::uint32_t>& shown, int width, int height, float scale)
{
    SnapshotComparison result;
    // The process ID keeps test programs that run at the same time from writing the same file.
    const auto path = (std::filesystem::temp_directory_path() / ("qb4t7-snapshot-" + std::to_string (::getpid()) + ".png")).string();
    const auto command = std::string (qb4t7::paths::cli) + " snapshot '" + path + "' --scale " + std::to_string (scale) + " > /dev/null 2>&1";

    if (std::system (command.c_str()) != 0)
        return { "the tool failed: " + command };

    const auto drawn = readPng (path);
    std::filesystem::remove (path);

    // Returning here leaves compared at 0, so matches() is false.
    if (drawn.width != width || drawn.height != height || shown.size() != drawn.pixels.size())
        return { "the snapshot is " + std::to_string (drawn.width) + " x " + std::to_string (drawn.height) + ", the panel " + std::to_string (width) + " x " + std::to_string (height) };

    // The needle's area and a margin around it (its shadow).
    constexpr auto margin = 10;
    constexpr auto meter = layout::needleArea;
    // Layout positions are in points. At scale 2 the 10-point margin leaves out 20 pixels on each
    // side of the needle area.
    const auto scaled = [scale] (int points)
    { return static_cast<float> (points) * scale; };
    const auto inMeter = [&scaled, meter] (int x, int y)
    {
        const auto px = static_cast<float> (x), py = static_cast<float> (y);
        return px >= scaled (meter.x - margin) && px < scaled (meter.right() + margin) && py >= scaled (meter.y - margin) && py < scaled (meter.bottom() + margin);
    };

    double total = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            if (inMeter (x, y))
                continue;

            const auto a = shown[static_cast<size_t> (y * width + x)];
            const auto b = drawn.pixels[static_cast<size_t> (y * width + x)];
            auto largest = 0;
            // This keeps the largest of the red, green and blue differences: 0x102030 against
            // 0x1a2030 gives 10.
            for (const int shift : { 16, 8, 0 })
                largest = std::max (largest, std::abs (static_cast<int> ((a >> shift) & 0xff) - static_cast<int> ((b >> shift) & 0xff)));

            ++result.compared;
            result.close += largest <= 24 ? 1 : 0;
            total += largest;
        }

    // compared is 0 only when every pixel lies in the meter area or the panel has no pixels.
    result.meanDifference = result.compared > 0 ? total / result.compared : 0.0;
    return result;
}
} // namespace qb4t7::test
