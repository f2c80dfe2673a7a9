// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "FilmstripSlider_Param.h"
#include "Label_Ostrevane.h"

#include <memory>

namespace qb4t7
{
/** A filmstrip knob with an editable value field below it, both bound to one parameter.
    The field shows the parameter's value without its unit and accepts typed numbers,
    with a decimal comma as well as a full stop.
*/
class FilmstripSlider_Param_Label : public juce::Component,
                                    public juce::Label::Listener,
                                    private juce::Timer
{
public:
    explicit FilmstripSlider_Param_Label (juce::RangedAudioParameter* parameterToControl);
    ~FilmstripSlider_Param_Label() override;

    void resized() override;
    void labelTextChanged (juce::Label* label) override;

    juce::Label& getValueLabel() noexcept { return *valueLabel; }

    static constexpr int pollIntervalMs = 100;

private:
    void timerCallback() override;
    void showParameterText();

    juce::RangedAudioParameter* const parameter;

public:
    const std::unique_ptr<FilmstripSlider_Param> knob;

private:
    std::unique_ptr<Label_Ostrevane> valueLabel;
    const int labelHeight = 22;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmstripSlider_Param_Label)
};
} // namespace qb4t7
