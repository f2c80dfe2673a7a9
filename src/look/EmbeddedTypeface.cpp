// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EmbeddedTypeface.h"

#include <QB4T7Assets.h>

namespace qb4t7
{
const juce::Typeface::Ptr& embeddedTypeface()
{
    // Made on first use, which the processor's constructor forces, and never during static
    // initialisation: creating a typeface goes through JUCE's own statics (font directories,
    // string pool), which may not exist yet while the library is being loaded.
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
