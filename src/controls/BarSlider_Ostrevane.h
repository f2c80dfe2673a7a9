// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qb4t7
{
/** A small pill-shaped value field changed by dragging up or down; the number is the
    slider's own text box, which the look-and-feel draws.
*/
class BarSlider_Ostrevane : public juce::Slider
{
public:
    explicit BarSlider_Ostrevane (const juce::String& nameOfComponent);
    ~BarSlider_Ostrevane() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;

    /** Also gives the tooltip to the value box, which covers the bar and so is what the
        pointer rests on.
    */
    void setTooltip (const juce::String& newTooltip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarSlider_Ostrevane)
};
} // namespace qb4t7
