// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ImageButton_Param.h"

namespace qb4t7
{
ImageButton_Param::ImageButton_Param (juce::RangedAudioParameter* parameterToControl)
    : ImageButton_Ostrevane (parameterToControl->getName (256)),
      parameter (parameterToControl)
{
    startTimer (pollIntervalMs);
    // Match the lamp to the parameter at once, not only at the first poll.
    followParameter();
}

ImageButton_Param::~ImageButton_Param() { stopTimer(); }

void ImageButton_Param::clicked()
{
    // The base class toggles the state before clicked runs, so the toggle state is already the new
    // one.
    parameter->setValueNotifyingHost (getToggleState() ? 1.0f : 0.0f);
}

void ImageButton_Param::timerCallback() { followParameter(); }

void ImageButton_Param::followParameter()
{
    // A normalised value of 0.5 or more counts as on.
    const auto on = parameter->getValue() >= 0.5f;

    if (on != getToggleState())
        setToggleState (on, juce::dontSendNotification);
}
} // namespace qb4t7
