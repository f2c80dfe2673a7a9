// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qb4t7
{
/** The image toggle button behind every lamp of the panel: it never takes keyboard focus,
    every click toggles it, and a disabled button is drawn under a dark veil.
*/
class ImageButton_Ostrevane : public juce::ImageButton
{
public:
    explicit ImageButton_Ostrevane (const juce::String& name);
    ~ImageButton_Ostrevane() override;

    void paint (juce::Graphics& g) override;

    /** The veil laid over the picture of a disabled button. */
    static constexpr juce::uint32 disabledVeil = 0x66000000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton_Ostrevane)
};
} // namespace qb4t7
