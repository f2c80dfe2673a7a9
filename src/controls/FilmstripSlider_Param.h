// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace qb4t7
{
/** A rotary knob drawn from a filmstrip of pre-rendered frames and bound to one
    continuous parameter. Drags and wheel steps are written with change gestures, an
    Alt-click or double-click returns to the parameter's default, and a poll every 100 ms
    makes the knob follow automation without writing it back.
*/
class FilmstripSlider_Param : public juce::Slider,
                              private juce::Timer
{
public:
    explicit FilmstripSlider_Param (juce::RangedAudioParameter* parameterToControl);
    ~FilmstripSlider_Param() override;

    /** Takes a strip of frameCount frames stacked from top to bottom; a null image
        leaves the knob undrawn (it still works).
    */
    void setFilmstrip (const juce::Image& image);

    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

    /** The filmstrip frame that shows the knob's current value. */
    int getCurrentFrame() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;

    static constexpr int frameCount = 144;
    static constexpr int pollIntervalMs = 100;
    static constexpr double fineWheelFactor = 0.01;

private:
    void timerCallback() override;
    float parameterValue() const;

    juce::RangedAudioParameter* const parameter;
    juce::Image filmstrip;
    int numFrames = frameCount;
    int frameWidth = 0;
    int frameHeight = 0;

    // The framework slider still holds the drag state of the previous press when a press
    // resets the knob instead, so that press's drag and release must not reach it.
    bool resetPressHeld = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmstripSlider_Param)
};
} // namespace qb4t7
