// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "controls/BarSlider_Param.h"
#include "controls/FilmstripSlider_Param_Label.h"
#include "controls/ImageButton_Param.h"
#include "controls/Label_Ostrevane.h"
#include "controls/RadioButton.h"
#include "controls/VuMeterIndicator.h"
#include "look/PanelLayout.h"
#include "processor/Processor.h"

#include <memory>

namespace qb4t7
{
/** The panel: the artwork with every control on it, and the timer that feeds the needle
    from the processor's meter readings.
*/
class MainComponent : public juce::Component,
                      private juce::Timer
{
public:
    explicit MainComponent (Processor& processorToShow);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int panelWidth = layout::panelWidth;
    static constexpr int panelHeight = layout::panelHeight;
    static constexpr int meterIntervalMs = 47;

private:
    void timerCallback() override;

    Processor& processor;

    // Declared in this order so that they are deleted in the reverse of it.
    std::unique_ptr<ImageButton_Param> bypassButton;
    std::unique_ptr<FilmstripSlider_Param_Label> inputKnob;
    std::unique_ptr<FilmstripSlider_Param_Label> outputKnob;
    std::unique_ptr<ImageButton_Param> deepButton;
    std::unique_ptr<ImageButton_Param> relaxedButton;
    std::unique_ptr<ImageButton_Param> dualMonoButton;
    std::unique_ptr<ImageButton_Param> negativeButton;
    std::unique_ptr<BarSlider_Param> mixSlider;
    std::unique_ptr<RadioButton> meterTypeSelector;
    std::unique_ptr<juce::ImageComponent> meterFace;
    std::unique_ptr<juce::ImageComponent> background;
    std::unique_ptr<VuMeterIndicator> vuMeter;
    std::unique_ptr<Label_Ostrevane> versionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace qb4t7
