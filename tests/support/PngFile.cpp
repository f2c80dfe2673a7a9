// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PngFile.h"

#include <png.h>

namespace qb4t7::test
{
// Reads a PNG through libpng's simplified API, requesting 8-bit RGB so any alpha is dropped, and
// packs each three-byte pixel into 0xRRGGBB in row order. If the file cannot be opened or decoded,
// it returns an empty picture with zero width and height.
PngPicture readPng (const std::string& path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_file (&image, path.c_str()) == 0)
        return {};

    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb (PNG_IMAGE_SIZE (image));

    if (png_image_finish_read (&image, nullptr, rgb.data(), 0, nullptr) == 0)
    {
        png_image_free (&image);
        return {};
    }

    PngPicture picture { static_cast<int> (image.width), static_cast<int> (image.height), {} };
    picture.pixels.reserve (rgb.size() / 3);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        picture.pixels.push_back ((std::uint32_t { rgb[i] } << 16) | (std::uint32_t { rgb[i + 1] } << 8) | rgb[i + 2]);

    return picture;
}
} // namespace qb4t7::test
