// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Progress.h"

#include <iostream>
#include <unistd.h>

namespace qb4t7::cli
{
// The bar is shown only when stderr is a terminal, so redirected output gets no carriage-return
// noise.
Progress::Progress (juce::int64 totalToUse)
    : total (totalToUse), visible (isatty (STDERR_FILENO) != 0)
{
}

void Progress::show (juce::int64 done)
{
    if (! visible || total <= 0)
        return;

    // Integer division truncates, so done 499 of total 1000 gives 49, and the bar is redrawn only
    // when this whole number changes.
    const auto percent = static_cast<int> ((done * 100) / total);
    if (percent == lastPercent)
        return;

    lastPercent = percent;
    // Twenty-five cells of four percent each: 49 % fills 12 cells and pads with 13 spaces.
    const auto filled = percent / 4;
    std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#')
              << std::string (static_cast<size_t> (25 - filled), ' ') << "] " << percent << "%" << std::flush;
}

void Progress::finish()
{
    // Clears only if a bar was drawn; 40 spaces cover the brackets, 25 cells and the percentage.
    if (visible && lastPercent >= 0)
        std::cerr << "\r" << std::string (40, ' ') << "\r" << std::flush;
}
} // namespace qb4t7::cli
