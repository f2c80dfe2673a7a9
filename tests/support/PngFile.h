// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb4t7::test
{
/** A PNG file's pixels as 0xRRGGBB (alpha dropped), row by row; empty when unreadable. */
struct PngPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

PngPicture readPng (const std::string& path);
} // namespace qb4t7::test
