// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "TooltipLook.h"

#include <cmath>

namespace qb4t7
{
TooltipLook::TooltipLook() = default;

juce::TextLayout TooltipLook::layoutText (const juce::String& text, float maxWidth, juce::Colour colour)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.append (text, juce::Font (fontHeight, juce::Font::bold), colour);

    // Lines are filled word by word, so laying the text out again at the width of its
    // widest line (as drawing does, in the box made for it) breaks it in the same places.
    juce::TextLayout layout;
    layout.createLayout (string, maxWidth);
    return layout;
}

int TooltipLook::balancedWidth (const juce::String& text, int widest)
{
    const auto linesAt = [&text] (int width)
    { return layoutText (text, static_cast<float> (width), juce::Colours::black).getNumLines(); };

    // The narrowest width that needs no more lines than the widest does, so the lines come
    // out of about equal length instead of a full line and a word or two below it.
    const auto lines = linesAt (widest);

    if (lines <= 1)
        return widest;

    auto narrowest = 1;

    while (narrowest < widest)
    {
        const auto middle = (narrowest + widest) / 2;

        if (linesAt (middle) <= lines)
            widest = middle;
        else
            narrowest = middle + 1;
    }

    return widest;
}

juce::Rectangle<int> TooltipLook::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const auto area = parentArea.reduced (margin);
    const auto widest = juce::jlimit (1, maxTextWidth, area.getWidth() - 2 * paddingX);
    const auto layout = layoutText (tipText, static_cast<float> (balancedWidth (tipText, widest)), juce::Colours::black);

    const auto w = static_cast<int> (std::ceil (layout.getWidth())) + 2 * paddingX;
    const auto h = static_cast<int> (std::ceil (layout.getHeight())) + 2 * paddingY;

    // Beside the pointer, on the side of the window with more room, as the framework places it.
    const auto x = screenPos.x > area.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = screenPos.y > area.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (area);
}

void TooltipLook::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    const auto textArea = juce::Rectangle<int> (width, height).reduced (paddingX, paddingY).toFloat();
    layoutText (text, textArea.getWidth(), findColour (juce::TooltipWindow::textColourId)).draw (g, textArea);
}
} // namespace qb4t7
