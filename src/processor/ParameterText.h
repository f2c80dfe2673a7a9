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

/** The leading decimal number of a text, as a host's typed value is read: text without a
    number reads as 0, and so does a text that reads as NaN; infinities are kept for the
    caller's range to clamp.
*/
float leadingNumber (const juce::String& text);
} // namespace qb4t7
