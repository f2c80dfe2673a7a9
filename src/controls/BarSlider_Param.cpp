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

    // The value box would open on the release of a press, so the second click of a double
    // click would land in it; the bar opens it itself, once a click has stayed single.
    setTextBoxIsEditable (false);

    startTimer (pollIntervalMs);
    followParameter();
}

BarSlider_Param::~BarSlider_Param() { stopTimer(); }

void BarSlider_Param::mouseDown (const juce::MouseEvent& e)
{
    // Any press settles the click before it: in time it makes a double click, later it
    // begins something new; either way that click no longer opens the box.
    ++presses;

    if (e.mods.isAltDown() || e.getNumberOfClicks() >= 2)
    {
        resetPressHeld = true;
        setValue (getDoubleClickReturnValue(), juce::sendNotificationAsync);
        return;
    }

    resetPressHeld = false;
    BarSlider_Ostrevane::mouseDown (e);
}

void BarSlider_Param::mouseDrag (const juce::MouseEvent& e)
{
    if (! resetPressHeld)
        BarSlider_Ostrevane::mouseDrag (e);
}

void BarSlider_Param::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (resetPressHeld, false))
        return;

    BarSlider_Ostrevane::mouseUp (e);

    // The release reaches the bar from the value box over it, in the box's coordinates.
    const auto released = e.getEventRelativeTo (this).position;

    if (isEnabled() && getLocalBounds().toFloat().contains (released) && ! e.mouseWasDraggedSinceMouseDown() && ! e.mods.isPopupMenu())
        openValueBoxUnlessClickedAgain();
}

void BarSlider_Param::openValueBoxUnlessClickedAgain()
{
    // The double-click interval runs from the first press, which came before this release.
    const auto click = presses;
    const juce::Component::SafePointer<BarSlider_Param> bar (this);

    juce::Timer::callAfterDelay (juce::MouseEvent::getDoubleClickTimeout(), [bar, click]
                                 {
                                     if (bar == nullptr || bar->presses != click || ! bar->isShowing())
                                         return;

                                     if (auto* const box = bar->valueBox())
                                         box->showEditor(); });
}

juce::Label* BarSlider_Param::valueBox() const
{
    // The slider's only label is its value box.
    for (auto* const child : getChildren())
        if (auto* const box = dynamic_cast<juce::Label*> (child))
            return box;

    return nullptr;
}

bool BarSlider_Param::isValueBoxBeingEdited() const
{
    const auto* const box = valueBox();
    return box != nullptr && box->isBeingEdited();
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
