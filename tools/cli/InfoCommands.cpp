// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Commands.h"
#include "ParameterFlags.h"

#include <iostream>

namespace qb4t7::cli
{
int usageError (const juce::String& message)
{
    std::cerr << "qb4t7: " << message << "\n";
    return badArguments;
}

int runState (const juce::StringArray& args)
{
    ParameterFlags flags;
    juce::StringArray words;

    // Parse consumes every flag it knows, so any word left over is something the state command
    // does not take.
    if (const auto error = flags.parse (args, words); error.isNotEmpty())
        return usageError (error);
    if (! words.isEmpty())
        return usageError ("state takes only options, not '" + words[0] + "'");

    Processor processor;
    // The flags are applied before the state is read, so the dump shows the state those flags
    // would leave behind.
    flags.applyTo (processor);

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    std::cout << "state block, " << block.getSize() << " bytes:\n";
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // Each row covers 16 bytes. It shows the row's offset as four hex digits, then each byte as
    // two hex digits, then the same bytes as printable ASCII (32 to 126), with a dot for any other
    // byte. For example, a 20-byte block gives rows 0000 and 0010, and the second row holds only 4
    // bytes.
    for (size_t row = 0; row < block.getSize(); row += 16)
    {
        juce::String hex, text;

        for (size_t i = row; i < row + 16; ++i)
        {
            if (i < block.getSize())
            {
                hex << juce::String::toHexString (bytes[i]).paddedLeft ('0', 2) << " ";
                text << (bytes[i] >= 32 && bytes[i] < 127 ? juce::String::charToString (static_cast<juce::juce_wchar> (bytes[i])) : ".");
            }
            else
            {
                // Three spaces stand in for each missing byte, so a short last row keeps its text
                // column in line with the rows above.
                hex << "   ";
            }
        }

        std::cout << juce::String::toHexString (static_cast<int> (row)).paddedLeft ('0', 4) << "  " << hex << " " << text << "\n";
    }

    std::cout << "\ntext:\n"
              << juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9) << "\n";
    return done;
}

int runParams (const juce::StringArray& args)
{
    if (! args.isEmpty())
        return usageError ("params takes no arguments");

    Processor processor;
    std::cout << "QB4T7 by " << JucePlugin_Manufacturer << ": " << processor.getParameters().size() << " parameters\n";

    // Lists the parameters in the processor's own order, with the range in plain units, the
    // default both as text and as its normalised value, and the current value.
    for (auto* param : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto& range = ranged->getNormalisableRange();
        // The ID is padded to 10 characters so the rest of each line starts in the same column.
        std::cout << "  " << ranged->getParameterID().paddedRight (' ', 10)
                  << " range " << (range.start) << " to " << range.end
                  << ", step " << range.interval
                  << ", default " << param->getText (param->getDefaultValue(), 0)
                  << " (normalised " << param->getDefaultValue() << ")"
                  << ", now " << param->getCurrentValueAsText() << "\n";
    }

    return done;
}
} // namespace qb4t7::cli
