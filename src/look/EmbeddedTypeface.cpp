// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EmbeddedTypeface.h"

#include <QB4T7Assets.h>

namespace qb4t7
{
const juce::Typeface::Ptr& embeddedTypeface()
{
    // A function-local static rather than a plain global, so that it is ready for anything
    // that needs it during static initialisation, whatever the order of the files.
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        QB4T7Assets::panel_font_ttf,
        static_cast<size_t> (QB4T7Assets::panel_font_ttfSize));
    return typeface;
}

juce::Font embeddedFont (float height)
{
    if (const auto& typeface = embeddedTypeface())
        return juce::Font (typeface).withHeight (height);

    return juce::Font (height);
}
} // namespace qb4t7
