// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "FloatWav.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qb4t7::lv2test
{
namespace
{
    // Appends v as four bytes, least significant first, the order RIFF stores its integers in; for
    // example 0x00000102 becomes the bytes 02 01 00 00.
    void put32 (std::string& out, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char> ((v >> (8 * i)) & 0xff);
    }

    void put16 (std::string& out, std::uint16_t v)
    {
        out += static_cast<char> (v & 0xff);
        out += static_cast<char> (v >> 8);
    }

    // Rebuilds a little-endian 32-bit value from the four bytes at `at`. The cast through unsigned
    // char keeps a byte above 0x7f from sign-extending into the upper bits. Callers keep at + 4
    // within the string, and nothing here checks it.
    std::uint32_t get32 (const std::string& in, size_t at)
    {
        std::uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t> (static_cast<unsigned char> (in[at + i])) << (8 * i);
        return v;
    }

    std::uint16_t get16 (const std::string& in, size_t at)
    {
        return static_cast<std::uint16_t> (static_cast<unsigned char> (in[at]) | (static_cast<unsigned char> (in[at + 1]) << 8));
    }
} // namespace

// The frame count comes from the first channel. With 2 channels of 1000 frames, dataSize is 1000 *
// 2 * 4 = 8000, and the RIFF size is 36 + 8000 = 8036, since the header after the size field is 36
// bytes.
bool writeFloatWav (const std::string& path, const FloatAudio& audio)
{
    const auto numChannels = static_cast<std::uint16_t> (audio.channels.size());
    const auto numFrames = audio.channels.empty() ? size_t { 0 } : audio.channels[0].size();
    const auto dataSize = static_cast<std::uint32_t> (numFrames * numChannels * 4);

    std::string out ("RIFF");
    put32 (out, 36 + dataSize);
    out += "WAVEfmt ";
    put32 (out, 16);
    put16 (out, 3); // IEEE float
    put16 (out, numChannels);
    put32 (out, static_cast<std::uint32_t> (audio.sampleRate));
    // Byte rate and block align follow from 4-byte samples; at 48000 Hz stereo they are 384000 and
    // 8.
    put32 (out, static_cast<std::uint32_t> (audio.sampleRate) * numChannels * 4);
    put16 (out, static_cast<std::uint16_t> (numChannels * 4));
    put16 (out, 32);
    out += "data";
    put32 (out, dataSize);

    // Interleaves frame by frame (L0 R0 L1 R1 …). memcpy takes each float's bit pattern, and put32
    // writes it little-endian.
    for (size_t i = 0; i < numFrames; ++i)
        for (const auto& channel : audio.channels)
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &channel[i], 4);
            put32 (out, bits);
        }

    std::ofstream file (path, std::ios::binary);
    file.write (out.data(), static_cast<std::streamsize> (out.size()));
    return file.good();
}

// Walks the chunks after the 12-byte RIFF/WAVE header. It returns the first data chunk that
// follows a 32-bit fmt chunk.
FloatAudio readFloatWav (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    const std::string in ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    FloatAudio audio;

    // A file that is too short or not RIFF/WAVE gives no channels and the default sample rate.
    if (in.size() < 12 || in.compare (0, 4, "RIFF") != 0 || in.compare (8, 4, "WAVE") != 0)
        return audio;

    std::uint16_t numChannels = 0, bits = 0;

    for (size_t at = 12; at + 8 <= in.size();)
    {
        const auto id = in.substr (at, 4);
        const auto size = get32 (in, at + 4);
        const auto body = at + 8;

        // The fmt body needs 16 bytes: channels are at +2, the rate at +4 and bits per sample at
        // +14.
        if (id == "fmt " && body + 16 <= in.size())
        {
            numChannels = get16 (in, body + 2);
            audio.sampleRate = get32 (in, body + 4);
            bits = get16 (in, body + 14);
        }
        else if (id == "data" && bits == 32 && numChannels > 0)
        {
            // The size is clamped to the bytes actually present, and a partial last frame is
            // dropped. For example, size 8000 with 6004 bytes left and 2 channels gives 6004 / 8 =
            // 750 frames.
            const auto numFrames = std::min<size_t> (size, in.size() - body) / (4u * numChannels);
            audio.channels.assign (numChannels, std::vector<float> (numFrames));

            for (size_t i = 0; i < numFrames; ++i)
                for (size_t ch = 0; ch < numChannels; ++ch)
                {
                    const auto v = get32 (in, body + (i * numChannels + ch) * 4);
                    std::memcpy (&audio.channels[ch][i], &v, 4);
                }

            return audio;
        }

        // Chunks are padded to an even length, so a chunk of size 7 is followed by the next header
        // at body + 8.
        at = body + size + (size & 1u);
    }

    // When no usable data chunk is found, the result has no channels, though the rate may already
    // come from fmt.
    return audio;
}
} // namespace qb4t7::lv2test
