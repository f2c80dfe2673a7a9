// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "processor/Parameters.h"
#include "processor/Processor.h"

#include <array>
#include <optional>

namespace qb4t7::cli
{
/** The command line's view of the plug-in's controls and of how to run it: every flag
    all commands share, parsed strictly (an unknown flag or a value out of range is an
    error, never clamped silently). A parameter's flag, range and default come from the
    parameter table (Parameters::definitions). A command with flags of its own (snapshot's --scale,
    plot's --csv) names them when it makes its parser; their values are kept as words for
    the command to check, so every command reads its arguments the same way.
*/
class ParameterFlags
{
public:
    explicit ParameterFlags (juce::StringArray commandValueFlags = {});

    /** Consumes the flags it knows from args (leaving the other words in order in
        positional); returns an error message, or an empty string when all were valid.
    */
    juce::String parse (const juce::StringArray& args, juce::StringArray& positional);

    /** The value given to one of the command's own flags, if it was given. */
    std::optional<juce::String> getCommandValue (const juce::String& flag) const;

    /** True if the flag was on the command line (for commands that set it themselves). */
    bool wasGiven (const juce::String& flag) const { return given.contains (flag); }

    /** Sets the processor's parameters to the flags given; the others keep their values. */
    void applyTo (Processor& processor) const;

    bool useDoublePrecision() const noexcept { return doublePrecision; }
    int getBlockSize() const noexcept { return blockSize; }

    /** One line per flag, for the usage text. */
    static juce::String describe();

private:
    const juce::StringArray commandFlags;
    juce::StringPairArray commandValues;
    juce::StringArray given;
    /** The plain value given for each parameter, by its place in the table. */
    std::array<std::optional<float>, Parameters::count> values;
    bool doublePrecision = false;
    int blockSize = 512;
};
} // namespace qb4t7::cli
