// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ImageButton_Ostrevane.h"

namespace qb4t7
{
ImageButton_Ostrevane::ImageButton_Ostrevane (const juce::String& name)
    : juce::ImageButton (name)
{
    // The picture only changes with the button's state, so it is kept as an image.
    setBufferedToImage (true);
    setWantsKeyboardFocus (false);
    setClickingTogglesState (true);
}

ImageButton_Ostrevane::~ImageButton_Ostrevane() = default;

void ImageButton_Ostrevane::paint (juce::Graphics& g)
{
    juce::ImageButton::paint (g);

    if (! isEnabled())
        g.fillAll (juce::Colour (disabledVeil));
}
} // namespace qb4t7
