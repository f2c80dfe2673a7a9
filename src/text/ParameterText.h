// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_core/juce_core.h>

namespace qb4t7
{
/** The host-facing text of Input, Output and Mix: one decimal with a full stop whatever
    the locale, cut to maximumLength characters when that is positive, then " dB"
    (the suffix is not counted).
*/
juce::String decibelText (float value, int maximumLength);

/** The leading decimal number of a text, read as the framework reads numbers (full stop as
    the decimal point, whatever the locale): text without a number reads as 0, and so does
    a text that reads as NaN; infinities are kept for the caller's range to clamp.

    The framework's reader gathers an exponent in an int without bound, so an exponent of
    ten digits or more overflows it (undefined behaviour, and a wrapped exponent could turn
    "1e4294967296" into 1). Such an exponent is shortened to nine nines first, which reads
    as the infinity or zero it means.
*/
double leadingNumber (const juce::String& text);

/** A switch's typed text: "on", "yes" and "true" (any case) switch it on, "off", "no" and
    "false" off, and otherwise a leading whole number other than 0. The framework's own
    reading gathers that number in an int, which "-2147483648" overflows and "4294967296"
    wraps to 0; here any non-zero digit in it counts.
*/
bool switchFromText (const juce::String& text);
} // namespace qb4t7
