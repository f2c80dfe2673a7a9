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
    // The classic locale makes the decimal separator a full stop in every host locale.
    stream.imbue (std::locale::classic());
    stream << std::fixed << std::setprecision (1) << value;

    auto text = juce::String (stream.str());

    // Only the number is cut, never the suffix: -12.5 with maximumLength 3 gives "-12 dB".
    if (maximumLength > 0 && text.length() > maximumLength)
        text = text.substring (0, maximumLength);

    return text + " dB";
}

float leadingNumber (const juce::String& text)
{
    const auto value = text.getFloatValue();
    // Without this check, a NaN would reach the parameter's range as the typed value.
    return std::isnan (value) ? 0.0f : value;
}
} // namespace qb4t7
