// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qb4t7::fuzz
{
/** A broken promise: says which, then aborts so libFuzzer keeps the input that did it. */
[[noreturn]] inline void fail (const juce::String& what)
{
    std::fprintf (stderr, "\n*** %s\n", what.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

/** Every parameter holds a finite normalised value in 0 to 1, and a legal plain value: inside
    its range and on its grid (0.1 steps, whole indices, off or on).
*/
inline void checkParametersAreLegal (const juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        const auto name = parameter->getName (64);

        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            fail (name + " holds the normalised value " + juce::String (value, 9));

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            const auto plain = ranged->convertFrom0to1 (value);

            if (! std::isfinite (plain) || plain < range.start || plain > range.end)
                fail (name + " holds the plain value " + juce::String (plain, 9));

            if (range.snapToLegalValue (plain) != plain)
                fail (name + " holds " + juce::String (plain, 9) + ", off its grid");
        }
    }
}

/** The parameters' normalised values, in the processor's order. */
inline juce::Array<float> normalisedValues (const juce::AudioProcessor& processor)
{
    juce::Array<float> values;

    for (auto* parameter : processor.getParameters())
        values.add (parameter->getValue());

    return values;
}
} // namespace qb4t7::fuzz
