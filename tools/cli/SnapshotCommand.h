// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_core/juce_core.h>

namespace qb4t7
{
/** qb4t7 snapshot OUT.png [--scale 1|2] [options]

    Renders the plug-in's real editor off-screen, with the settings the shared options give
    and a short burst of audio through the processor so the needle shows a reading, to a
    PNG file. Returns 0, 1 if the file could not be written, or 2 after a one-line error on
    stderr for bad arguments.
*/
int runSnapshotCommand (const juce::StringArray& args);
} // namespace qb4t7
