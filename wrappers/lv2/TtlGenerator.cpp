// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// Writes the bundle's description from the processor's parameter definitions:
//   qb4t7_lv2_ttl BUNDLE_DIR DSP_BINARY_FILE_NAME UI_BINARY_FILE_NAME MINOR_VERSION MICRO_VERSION
#include "TurtleWriter.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    // Exactly five arguments after the program name; anything else prints the usage and exits with
    // 2.
    if (argc != 6)
    {
        std::cerr << "usage: qb4t7_lv2_ttl BUNDLE_DIR DSP_BINARY_FILE_NAME UI_BINARY_FILE_NAME MINOR_VERSION MICRO_VERSION\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative bundle path is taken from the current working directory.
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // The version arguments are parsed with getIntValue, so text that is not a number becomes 0.
    const qb4t7::lv2::TurtleWriter writer (argv[2], argv[3], juce::String (argv[4]).getIntValue(), juce::String (argv[5]).getIntValue());

    const auto write = [&bundle] (const char* name, const juce::String& text)
    {
        // Written as 8-bit text without a byte-order mark, with "\n" line endings.
        return bundle.getChildFile (name).replaceWithText (text, false, false, "\n");
    };

    // The checks short-circuit: the first failed directory creation or write skips the rest and
    // exits with 1.
    if (! bundle.createDirectory() || ! write ("manifest.ttl", writer.manifest())
        || ! write (qb4t7::lv2::TurtleWriter::descriptionFileName, writer.description()))
    {
        std::cerr << "qb4t7_lv2_ttl: cannot write the description into " << bundle.getFullPathName() << '\n';
        return 1;
    }

    return 0;
}
