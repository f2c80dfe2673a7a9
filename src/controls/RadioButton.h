// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "ImageButton_Ostrevane.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qb4t7
{
/** A row of lamps, one per choice of a choice parameter, exactly one of them lit.
    Lighting a lamp selects its choice; a poll every 100 ms lights the lamp of the
    parameter's current choice without writing it back.
*/
class RadioButton : public juce::Component,
                    private juce::Timer,
                    public juce::Button::Listener
{
public:
    explicit RadioButton (juce::AudioParameterChoice& parameterToControl);
    ~RadioButton() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    static constexpr int radioGroup = 4444;
    static constexpr int pollIntervalMs = 100;

private:
    void timerCallback() override;

    juce::AudioParameterChoice& parameter;

public:
    /** The lamps in choice order; the owner gives them their images. */
    juce::OwnedArray<ImageButton_Ostrevane> buttons;

    /** Each lamp's x position inside the selector, by index; lamps without one sit at 0. */
    juce::Array<int> buttonPositions;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioButton)
};
} // namespace qb4t7
