// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb4t7::test
{
/** How a panel shown on screen differs from the one `qb4t7 snapshot --scale` draws at the
    same scale, over every pixel but the meter window's (the tool plays a tone first, so its
    needle stands elsewhere).
*/
struct SnapshotComparison
{
    std::string error; // why nothing was compared (the tool failed, the sizes differ), or empty
    int compared = 0;
    int close = 0; // pixels whose channels all lie within 24 of the snapshot's
    double meanDifference = 0.0; // of the largest channel difference

    /** The same picture, within a little of the renderers' rounding. */
    bool matches() const noexcept { return error.empty() && compared > 0 && close > compared * 99 / 100 && meanDifference < 3.0; }
};

SnapshotComparison compareWithSnapshot (const std::vector<std::uint32_t>& shown, int width, int height, float scale);
} // namespace qb4t7::test
