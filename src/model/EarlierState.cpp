// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EarlierState.h"

#include "StateBlock.h"

#include <algorithm>
#include <charconv>

namespace qb4t7::EarlierState
{
namespace
{
    /** A character's six bits, or -1 for one the framework's reader passes over (below '+'
        or past 'z'); a character between them that is not in the alphabet reads as 0, as there.
    */
    int sextetOf (char c) noexcept
    {
        if (c == '+')
            return 63;
        if (c >= '0' && c <= '9')
            return 53 + (c - '0');
        if (c >= 'A' && c <= 'Z')
            return 1 + (c - 'A');
        if (c >= 'a' && c <= 'z')
            return 27 + (c - 'a');
        return (c > '+' && c < 'z') ? 0 : -1;
    }
} // namespace

std::vector<char> decode (std::string_view text)
{
    // The size comes first, in a few digits: a text of any length is read only as far as the
    // bytes it announces, so a huge one costs no more than a real one.
    constexpr size_t longestSize = 10;
    const auto dot = text.substr (0, longestSize + 1).find ('.');

    if (dot == std::string_view::npos)
        return {};

    int size = 0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + dot, size);

    if (error != std::errc() || end != text.data() + dot || size <= 0 || size > StateBlock::largestSize)
        return {};

    std::vector<char> block (static_cast<size_t> (size), 0);
    const auto numBits = 8 * block.size();
    size_t bit = 0;

    for (auto p = dot + 1; p < text.size() && text[p] != '\0' && bit < numBits; ++p)
    {
        const auto sextet = sextetOf (text[p]);

        if (sextet < 0)
            continue;

        for (int b = 0; b < 6 && bit < numBits; ++b, ++bit)
            if (((sextet >> b) & 1) != 0)
                block[bit / 8] = static_cast<char> (block[bit / 8] | (1 << (bit % 8)));
    }

    return block;
}
} // namespace qb4t7::EarlierState
