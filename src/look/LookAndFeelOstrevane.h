// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qb4t7
{
/** The plug-in's look: warm light grey text on translucent black pills, dark slate menus,
    all text in the embedded panel typeface. Whatever it does not draw itself is drawn by
    LookAndFeel_V3.

    A label's text height comes from its "fontHeight" component property when it has one
    (a number), otherwise from defaultFontHeight.
*/
class LookAndFeelOstrevane : public juce::LookAndFeel_V3
{
public:
    LookAndFeelOstrevane();

    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawPopupMenuItem (juce::Graphics& g,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics& g,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    /** Labels and text buttons draw with copies of this, at the height they need. */
    juce::Font baseFont;

    /** Text height of labels without a "fontHeight" property, and of text buttons. */
    float defaultFontHeight = 19.0f;

    /** The component property that sets a label's text height. */
    static constexpr const char* fontHeightProperty = "fontHeight";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelOstrevane)
};
} // namespace qb4t7
