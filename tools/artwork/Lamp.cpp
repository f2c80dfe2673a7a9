// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Artwork.h"
#include "Layout.h"

namespace qb4t7::artwork
{
juce::Image renderLitLamp()
{
    const auto size = static_cast<float> (lampImageSize);
    const juce::Point<float> centre { size * 0.5f, size * 0.5f };
    const auto lens = size * lampLensFraction;

    juce::Image image (juce::Image::ARGB, lampImageSize, lampImageSize, true);
    juce::Graphics g (image);

    // Warm light spilling onto the bezel and the metal round it.
    juce::ColourGradient halo (juce::Colour (0xffffa040).withAlpha (0.75f), centre, juce::Colour (0xffff7a20).withAlpha (0.0f), centre.translated (size * 0.5f - 0.5f, 0.0f), true);
    halo.addColour (0.45, juce::Colour (0xffff9030).withAlpha (0.4f));
    halo.addColour (0.75, juce::Colour (0xffff8020).withAlpha (0.1f));
    g.setGradientFill (halo);
    g.fillEllipse (juce::Rectangle<float> (size - 1.0f, size - 1.0f).withCentre (centre));

    // The glowing lens: almost white in its hot centre, amber towards the rim.
    const auto hot = centre.translated (-lens * 0.15f, -lens * 0.15f);
    juce::ColourGradient glow (juce::Colour (0xfffffbe6), hot, juce::Colour (0xffd0581a), hot.translated (lens * 1.1f, 0.0f), true);
    glow.addColour (0.3, juce::Colour (0xffffe08a));
    glow.addColour (0.7, juce::Colour (0xffff9a2e));
    g.setGradientFill (glow);
    g.fillEllipse (juce::Rectangle<float> (lens * 2.0f, lens * 2.0f).withCentre (centre));

    g.setColour (juce::Colour (0xff8a3410).withAlpha (0.6f));
    g.drawEllipse (juce::Rectangle<float> (lens * 2.0f, lens * 2.0f).withCentre (centre).reduced (0.5f), 1.0f);

    // The reflection of the room in the lens's dome.
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.fillEllipse (juce::Rectangle<float> (lens * 0.7f, lens * 0.42f).withCentre (centre.translated (-lens * 0.3f, -lens * 0.45f)));
    return image;
}
} // namespace qb4t7::artwork
