// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "processor/Processor.h"

#include <optional>

namespace qb4t7::cli
{
/** The command line's view of the plug-in's controls and of how to run it: every flag
    the render, state and demo commands share, parsed strictly (an unknown flag or a value
    out of range is an error, never clamped silently).
*/
class ParameterFlags
{
public:
    /** Consumes the flags it knows from args (leaving the other words in order in
        positional); returns an error message, or an empty string when all were valid.
    */
    juce::String parse (const juce::StringArray& args, juce::StringArray& positional);

    /** Sets the processor's parameters to the flags given; the others keep their values. */
    void applyTo (Processor& processor) const;

    bool useDoublePrecision() const noexcept { return doublePrecision; }
    int getBlockSize() const noexcept { return blockSize; }

    /** One line per flag, for the usage text. */
    static juce::String describe();

private:
    std::optional<float> inputDb, outputDb, mixPercent;
    std::optional<int> meterType;
    bool deep = false, relaxed = false, dualMono = false, negative = false, bypass = false;
    bool doublePrecision = false;
    int blockSize = 512;
};
} // namespace qb4t7::cli
