// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_core/juce_core.h>

namespace qb4t7::cli
{
/** Exit codes: 0 done, 1 failed while working, 2 bad arguments or files. */
enum ExitCode
{
    done = 0,
    failed = 1,
    badArguments = 2
};

int runRender (const juce::StringArray& args);
int runDemo (const juce::StringArray& args);
int runState (const juce::StringArray& args);
int runParams (const juce::StringArray& args);

/** qb4t7 plot curves|step|deep OUT.png [--csv FILE] [options]: measured response plots. */
int runPlot (const juce::StringArray& args);

/** Prints "qb4t7: <message>" on stderr and returns badArguments. */
int usageError (const juce::String& message);
} // namespace qb4t7::cli
