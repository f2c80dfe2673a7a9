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
    text = text.substr (0, std::min (text.find ('\0'), text.size()));
    const auto dot = text.find ('.');

    if (dot == std::string_view::npos)
        return {};

    int size = 0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + dot, size);

    if (error != std::errc() || end != text.data() + dot || size <= 0 || size > StateBlock::largestSize)
        return {};

    std::vector<char> block (static_cast<size_t> (size), 0);
    size_t bit = 0;

    for (const auto c : text.substr (dot + 1))
    {
        const auto sextet = sextetOf (c);

        if (sextet < 0)
            continue;

        for (int b = 0; b < 6; ++b, ++bit)
        {
            if (bit / 8 >= block.size())
                return block;

            if (((sextet >> b) & 1) != 0)
                block[bit / 8] = static_cast<char> (block[bit / 8] | (1 << (bit % 8)));
        }
    }

    return block;
}
} // namespace qb4t7::EarlierState
