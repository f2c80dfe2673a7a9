// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace qb4t7
{
namespace
{
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
    bool isSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

    bool startsWithWord (std::string_view text, std::string_view word) noexcept
    {
        if (text.size() < word.size())
            return false;

        for (size_t i = 0; i < word.size(); ++i)
            if ((text[i] | 0x20) != word[i])
                return false;

        return true;
    }
} // namespace

double leadingNumber (std::string_view text) noexcept
{
    constexpr int maximumSignificantDigits = 18;
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    size_t p = 0;
    const auto at = [&text] (size_t i)
    { return i < text.size() ? text[i] : '\0'; };

    while (isSpace (at (p)))
        ++p;

    const auto negative = at (p) == '-';
    if (at (p) == '-' || at (p) == '+')
        ++p;

    if (startsWithWord (text.substr (p), "inf"))
        return negative ? -infinity : infinity;

    // The significant digits as written, the integer part's leading zeros left out (a
    // fraction's zeros count, as they do in the framework's reader).
    char digits[maximumSignificantDigits + 2];
    int numDigits = 0;
    int written = 0;
    int extraExponent = 0;
    bool point = false;
    bool leadingZero = false;

    for (;; ++p)
    {
        const auto c = at (p);

        if (isDigit (c))
        {
            if (numDigits >= maximumSignificantDigits)
            {
                if (! point)
                    ++extraExponent;
                continue;
            }

            if (! point && numDigits == 0 && c == '0')
            {
                leadingZero = true;
                continue;
            }

            digits[written++] = c;
            ++numDigits;
        }
        else if (c == '.' && ! point)
        {
            point = true;
            digits[written++] = '.';
        }
        else
        {
            break;
        }
    }

    // No digit at all ("", ".", "-"): no number. Zeros alone ("0", "0.", "-00") still take an
    // exponent, whose range is checked below.
    if (numDigits == 0 && ! leadingZero)
        return 0.0;

    // 64 bits on every architecture: a long has 32 on armhf and i386, where ten times the
    // largest run kept below would overflow it.
    std::int64_t exponent = extraExponent;

    // Only a written exponent is checked against a double's range; the digits' own magnitude
    // is left to the conversion.
    if (at (p) == 'e' || at (p) == 'E')
    {
        auto q = p + 1;
        const auto negativeExponent = at (q) == '-';
        if (at (q) == '-' || at (q) == '+')
            ++q;

        std::int64_t value = 0;
        for (; isDigit (at (q)); ++q)
            value = std::min<std::int64_t> (value * 10 + (at (q) - '0'), 999999999);

        exponent += negativeExponent ? -value : value;

        if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
            return negative ? -0.0 : 0.0;

        if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
            return negative ? -infinity : infinity;
    }

    if (numDigits == 0)
        return 0.0;

    std::string number (digits, static_cast<size_t> (written));
    number += 'e';
    number += std::to_string (exponent);

    double value = 0.0;
    const auto result = std::from_chars (number.data(), number.data() + number.size(), value);

    if (result.ec == std::errc::result_out_of_range)
        value = exponent < 0 ? 0.0 : infinity;
    else if (result.ec != std::errc())
        return 0.0;

    return negative ? -value : value;
}
} // namespace qb4t7
