// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_core/juce_core.h>

namespace qb4t7::cli
{
/** A progress bar on stderr, shown only when stderr is a terminal (never in pipes, logs
    or tests), redrawn only when the whole percentage changes.
*/
class Progress
{
public:
    explicit Progress (juce::int64 totalToUse);

    void show (juce::int64 done);

    /** Clears the bar, so the summary that follows starts on a clean line. */
    void finish();

private:
    const juce::int64 total;
    const bool visible;
    int lastPercent = -1;
};
} // namespace qb4t7::cli
