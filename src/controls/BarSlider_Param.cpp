// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "BarSlider_Param.h"

#include "text/ParameterText.h"

#include <utility>

namespace qb4t7
{
BarSlider_Param::BarSlider_Param (juce::AudioParameterFloat& parameterToControl)
    : BarSlider_Ostrevane (parameterToControl.getName (256)),
      parameter (parameterToControl)
{
    const auto& range = parameter.getNormalisableRange();
    setRange (range.start, range.end, 1.0);
    setSliderSnapsToMousePosition (false);
    startTimer (pollIntervalMs);
    followParameter();
}

BarSlider_Param::~BarSlider_Param() { stopTimer(); }

void BarSlider_Param::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown() || e.getNumberOfClicks() >= 2)
    {
        resetPressHeld = true;
        holdBackBoxEditing();
        setValue (getDoubleClickReturnValue(), juce::sendNotificationAsync);
        return;
    }

    resetPressHeld = false;
    releaseBoxEditing();
    BarSlider_Ostrevane::mouseDown (e);
}

void BarSlider_Param::mouseDrag (const juce::MouseEvent& e)
{
    if (! resetPressHeld)
        BarSlider_Ostrevane::mouseDrag (e);
}

void BarSlider_Param::mouseUp (const juce::MouseEvent& e)
{
    // The box has seen this release already (it hears of every mouse event before the
    // slider does), so its editing can come back now.
    releaseBoxEditing();

    if (std::exchange (resetPressHeld, false))
        return;

    BarSlider_Ostrevane::mouseUp (e);
}

bool BarSlider_Param::isValueBoxBeingEdited() const
{
    for (auto* const child : getChildren())
        if (const auto* const box = dynamic_cast<const juce::Label*> (child))
            if (box->isBeingEdited())
                return true;

    return false;
}

void BarSlider_Param::holdBackBoxEditing()
{
    if (! boxEditingHeldBack && isTextBoxEditable())
    {
        boxEditingHeldBack = true;
        setTextBoxIsEditable (false);
    }
}

void BarSlider_Param::releaseBoxEditing()
{
    if (std::exchange (boxEditingHeldBack, false))
        setTextBoxIsEditable (true);
}

void BarSlider_Param::startedDragging() { parameter.beginChangeGesture(); }
void BarSlider_Param::stoppedDragging() { parameter.endChangeGesture(); }

void BarSlider_Param::valueChanged()
{
    const auto value = static_cast<float> (getValue());

    if (value != parameter.get())
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

double BarSlider_Param::getValueFromText (const juce::String& text)
{
    return leadingNumber (text.replace (",", "."));
}

void BarSlider_Param::timerCallback()
{
    const auto& range = parameter.getNormalisableRange();

    if (static_cast<double> (range.start) != getMinimum() || static_cast<double> (range.end) != getMaximum())
        setRange (range.start, range.end, 1.0);

    followParameter();
}

void BarSlider_Param::followParameter()
{
    // A new value closes the value box and throws the typing away: while the user types,
    // automation moving the parameter must not take the box from under them.
    if (isValueBoxBeingEdited())
        return;

    const auto current = parameter.get();

    if (current != static_cast<float> (getValue()))
        setValue (juce::jlimit (getMinimum(), getMaximum(), static_cast<double> (current)), juce::dontSendNotification);
}
} // namespace qb4t7
