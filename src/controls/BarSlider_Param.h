// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "BarSlider_Ostrevane.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace qb4t7
{
/** The bar bound to one float parameter, in whole units: drags are written with change
    gestures, an Alt-click or double-click sends it to 0, a single click opens the value box
    for typing, and a poll every 100 ms makes it follow automation without writing it back.
*/
class BarSlider_Param : public BarSlider_Ostrevane,
                        private juce::Timer
{
public:
    explicit BarSlider_Param (juce::AudioParameterFloat& parameterToControl);
    ~BarSlider_Param() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;

    /** Typed text is read as the knobs' value fields read it: the leading number, with a
        comma taken for the decimal point; the slider then snaps it to whole units and clamps
        it into the range, infinities included.
    */
    double getValueFromText (const juce::String& text) override;

    static constexpr int pollIntervalMs = 100;

private:
    void timerCallback() override;
    void followParameter();
    juce::Label* valueBox() const;
    bool isValueBoxBeingEdited() const;
    void openValueBoxUnlessClickedAgain();

    juce::AudioParameterFloat& parameter;

    // See FilmstripSlider_Param: a resetting press must not drive the stale drag state.
    bool resetPressHeld = false;

    // Counts the presses; a click's opening of the value box goes ahead only if no press
    // came after it.
    std::uint32_t presses = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarSlider_Param)
};
} // namespace qb4t7
