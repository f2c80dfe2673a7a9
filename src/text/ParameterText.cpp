// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ParameterText.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace qb4t7
{
juce::String decibelText (float value, int maximumLength)
{
    std::ostringstream stream;
    // The classic locale gives a full stop as the decimal point and no digit grouping, whatever
    // the global locale is.
    stream.imbue (std::locale::classic());
    stream << std::fixed << std::setprecision (1) << value;

    auto text = juce::String (stream.str());

    // The cut counts only the number's characters: -123.46 with maximumLength 4 is first written
    // as "-123.5", then cut to "-123" before " dB" is added.
    if (maximumLength > 0 && text.length() > maximumLength)
        text = text.substring (0, maximumLength);

    return text + " dB";
}

namespace
{
    /** The text with every over-long exponent digit run cut to "999999999". Runs elsewhere
        in the text lie past the number the reader stops at, so changing them is harmless.
    */
    juce::String withBoundedExponents (const juce::String& text)
    {
        constexpr int maximumDigits = 9;
        juce::String result;
        auto copiedUpTo = text.getCharPointer();

        // Each e or E is treated as the start of a possible exponent, and the scan resumes after
        // its digit run.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c != 'e' && c != 'E')
                continue;

            if (*p == '+' || *p == '-')
                ++p;

            // Leading zeros add nothing to the exponent, so "1e0000000007" counts one digit and is
            // left alone.
            while (*p == '0')
                ++p;

            const auto digitsStart = p;
            int digits = 0;

            while (p.isDigit())
            {
                ++p;
                ++digits;
            }

            // In "1e4294967296" ten digits follow the e, so the copy gets "1e" plus nine nines and
            // carries on after the run.
            if (digits > maximumDigits)
            {
                result += juce::String (copiedUpTo, digitsStart) + juce::String::repeatedString ("9", maximumDigits);
                copiedUpTo = p;
            }
        }

        // When no digit run was shortened, the text is returned as it came.
        if (copiedUpTo == text.getCharPointer())
            return text;

        return result + juce::String (copiedUpTo);
    }
} // namespace

bool switchFromText (const juce::String& text)
{
    const auto lowercase = text.toLowerCase();

    for (const auto* word : { "on", "yes", "true" })
        if (lowercase == TRANS (word))
            return true;

    for (const auto* word : { "off", "no", "false" })
        if (lowercase == TRANS (word))
            return false;

    // Past leading whitespace and one minus sign, the leading run of digits decides: any non-zero
    // digit in it means on. So "-0007" is on, while "000" and "abc" are off.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-')
        ++p;

    for (; p.isDigit(); ++p)
        if (*p != '0')
            return true;

    return false;
}

double leadingNumber (const juce::String& text)
{
    const auto value = withBoundedExponents (text).getDoubleValue();
    return std::isnan (value) ? 0.0 : value;
}
} // namespace qb4t7
