// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <string>
#include <vector>

namespace qb4t7::lv2test
{
/** Non-interleaved channels of 32-bit float audio and their rate. */
struct FloatAudio
{
    std::vector<std::vector<float>> channels;
    double sampleRate = 48000.0;
};

/** Writes a 32-bit float WAV file; false when it cannot. */
bool writeFloatWav (const std::string& path, const FloatAudio& audio);

/** Reads a 32-bit float WAV file (plain or extensible header); no channels when it cannot. */
FloatAudio readFloatWav (const std::string& path);
} // namespace qb4t7::lv2test
