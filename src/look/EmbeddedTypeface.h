// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qb4t7
{
/** The panel's typeface, made once from the embedded font file on first use (the processor
    asks for it when it is constructed) and shared by every editor of every instance in the
    process until the framework shuts down. All text the plug-in draws uses it. Null only if
    the embedded font could not be read.
*/
juce::Typeface::Ptr embeddedTypeface();

/** A font of the embedded typeface at the given height (the framework's default font if
    the typeface is missing, so text still shows).
*/
juce::Font embeddedFont (float height);
} // namespace qb4t7
