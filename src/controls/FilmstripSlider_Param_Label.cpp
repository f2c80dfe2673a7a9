// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "FilmstripSlider_Param_Label.h"

#include "text/ParameterText.h"

#include <cmath>

namespace qb4t7
{
namespace
{
    /** The parameter's text without its unit: " dB", " Hz", " ms" or " %". */
    juce::String withoutUnit (const juce::String& text)
    {
        const auto last = text.getLastCharacter();

        if (last == 'B' || last == 'z' || last == 's')
            return text.dropLastCharacters (3);

        if (last == '%')
            return text.dropLastCharacters (2);

        return text;
    }
} // namespace

FilmstripSlider_Param_Label::FilmstripSlider_Param_Label (juce::RangedAudioParameter* parameterToControl)
    : parameter (parameterToControl),
      knob (std::make_unique<FilmstripSlider_Param> (parameterToControl)),
      valueLabel (std::make_unique<Label_Ostrevane>())
{
    addAndMakeVisible (*knob);
    addAndMakeVisible (*valueLabel);
    valueLabel->addListener (this);

    startTimer (pollIntervalMs);
}

FilmstripSlider_Param_Label::~FilmstripSlider_Param_Label()
{
    stopTimer();
    valueLabel->removeListener (this);
    valueLabel.reset();
}

void FilmstripSlider_Param_Label::resized()
{
    const auto frameWidth = knob->getFrameWidth();

    // Without a filmstrip there is no frame shape to keep: the knob takes the whole area.
    if (frameWidth <= 0)
    {
        knob->setBounds (getLocalBounds());
    }
    else
    {
        const auto scale = static_cast<float> (getWidth()) / static_cast<float> (frameWidth);
        knob->setBounds (0,
                         0,
                         static_cast<int> (static_cast<float> (frameWidth) * scale),
                         static_cast<int> (static_cast<float> (knob->getFrameHeight()) * scale));
    }

    const auto labelWidth = static_cast<int> (labelHeight * 3.0);
    valueLabel->setBounds ((getWidth() - labelWidth) / 2, getHeight() - labelHeight, labelWidth, labelHeight);
}

void FilmstripSlider_Param_Label::timerCallback()
{
    // Setting a label's text closes its editor and throws the typing away: while the user
    // types, automation moving the parameter must not take the field from under them.
    if (! valueLabel->isBeingEdited())
        showParameterText();
}

void FilmstripSlider_Param_Label::showParameterText()
{
    const auto text = withoutUnit (parameter->getCurrentValueAsText());

    if (text != valueLabel->getText())
        valueLabel->setText (text, juce::dontSendNotification);
}

void FilmstripSlider_Param_Label::labelTextChanged (juce::Label* label)
{
    if (label != valueLabel.get())
        return;

    // Text without a number, and text that reads as NaN, count as 0; everything is then
    // clamped into the range, infinities included, so the parameter only sees real values.
    const auto typed = leadingNumber (label->getText().replace (",", "."));
    const auto& range = parameter->getNormalisableRange();
    const auto clamped = juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), typed);
    const auto value = static_cast<float> (clamped);

    if (value != parameter->convertFrom0to1 (parameter->getValue()))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    // The field shows the value as the parameter formats it at once ("-8" reads "-8.0"),
    // not the typed text until the next poll.
    showParameterText();
}
} // namespace qb4t7
