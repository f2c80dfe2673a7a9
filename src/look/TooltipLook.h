// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "PanelLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qb4t7
{
/** How the tooltips look and where they go: the framework's pale box and bold text, with
    the text wrapped to fit inside the window that shows it (the editor is narrower than the
    longer texts), padded on every side, and the box kept clear of that window's edges.
*/
class TooltipLook : public juce::LookAndFeel_V3
{
public:
    TooltipLook();

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    /** The text laid out in lines no wider than maxWidth, centred. */
    static juce::TextLayout layoutText (const juce::String& text, float maxWidth, juce::Colour colour);

    /** The width to lay the text out at: widest, or where the text wraps, the narrowest
        width that takes no more lines.
    */
    static int balancedWidth (const juce::String& text, int widest);

    /** The widest a line of text gets, where the window leaves room for more. */
    static constexpr int maxTextWidth = 400;
    static constexpr int paddingX = layout::tooltipPaddingX;
    static constexpr int paddingY = layout::tooltipPaddingY;
    static constexpr int margin = layout::tooltipMargin;
    static constexpr float fontHeight = 13.0f;
};
} // namespace qb4t7
