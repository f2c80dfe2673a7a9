// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "RadioButton.h"

namespace qb4t7
{
RadioButton::RadioButton (juce::AudioParameterChoice& parameterToControl)
    : parameter (parameterToControl)
{
    // There is one button per choice, all in one radio group, so turning one on turns the others
    // off.
    for (int i = 0; i < parameter.choices.size(); ++i)
    {
        auto* const button = buttons.add (new ImageButton_Ostrevane ({}));
        button->setRadioGroupId (radioGroup);
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // If the index is out of range, buttons[] gives nullptr and no button is turned on; no
    // notification is sent, so construction writes nothing.
    if (auto* const current = buttons[parameter.getIndex()])
        current->setToggleState (true, juce::dontSendNotification);

    startTimer (pollIntervalMs);
}

RadioButton::~RadioButton()
{
    stopTimer();

    for (auto* const button : buttons)
        button->removeListener (this);

    // The buttons are owned by the array; clearing it with true deletes them.
    buttons.clear (true);
}

void RadioButton::resized()
{
    const auto size = getHeight();

    // Each button is a square as tall as the component, placed at its own x offset.
    for (int i = 0; i < buttons.size(); ++i)
        buttons.getUnchecked (i)->setBounds (buttonPositions[i], 0, size, size);
}

void RadioButton::buttonClicked (juce::Button* button)
{
    // indexOf gives -1 for a button that is not one of these, and that case is ignored; for three
    // choices, index 2 is written as 1.0.
    const auto index = buttons.indexOf (dynamic_cast<ImageButton_Ostrevane*> (button));

    if (index >= 0 && index != parameter.getIndex())
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (index)));
}

void RadioButton::timerCallback()
{
    // Only the button for the parameter's choice is turned on; the radio group turns the others
    // off.
    if (auto* const current = buttons[parameter.getIndex()])
        if (! current->getToggleState())
            current->setToggleState (true, juce::dontSendNotification);
}
} // namespace qb4t7
