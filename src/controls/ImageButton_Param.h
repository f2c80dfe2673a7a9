// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "ImageButton_Ostrevane.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qb4t7
{
/** A lamp switch bound to a two-state parameter: a click writes 1 or 0 to the parameter,
    and a poll every 100 ms makes the lamp follow the parameter without writing it back.
*/
class ImageButton_Param : public ImageButton_Ostrevane,
                          private juce::Timer
{
public:
    explicit ImageButton_Param (juce::RangedAudioParameter* parameterToControl);
    ~ImageButton_Param() override;

    static constexpr int pollIntervalMs = 100;

protected:
    using juce::Button::clicked;
    void clicked() override;

private:
    void timerCallback() override;
    void followParameter();

    juce::RangedAudioParameter* const parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton_Param)
};
} // namespace qb4t7
