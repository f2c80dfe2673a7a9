// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Plot.h"

namespace qb4t7::cli
{
juce::String Plot::toCsv() const
{
    // A stream grows its memory geometrically; a string appended to row by row is copied whole
    // again and again, which a sanitizer's allocator makes minutes long.
    juce::MemoryOutputStream csv;
    csv << "panel,trace," << xColumn << "," << yColumn;
    if (extraColumn.isNotEmpty())
        csv << "," << extraColumn;
    csv << "\n";

    for (size_t p = 0; p < panels.size(); ++p)
        for (const auto& trace : panels[p].traces)
            for (const auto& point : trace.points)
            {
                csv << static_cast<int> (p) << "," << trace.key << "," << juce::String (point.x, 4) << "," << juce::String (point.y, 5);
                if (extraColumn.isNotEmpty())
                    csv << "," << juce::String (point.extra, 5);
                csv << "\n";
            }

    return csv.toString();
}
} // namespace qb4t7::cli
