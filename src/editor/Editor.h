// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "MainComponent.h"
#include "PanelTooltipWindow.h"
#include "look/LookAndFeelOstrevane.h"

#include <memory>

namespace qb4t7
{
/** The plug-in's window: a fixed-size panel under the plug-in's own look-and-feel, with a
    tooltip window inside it so the controls' tooltips show, wrapped to fit the panel.
*/
class Editor : public juce::AudioProcessorEditor
{
public:
    explicit Editor (Processor& processorToEdit);
    ~Editor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int editorWidth = MainComponent::panelWidth;
    static constexpr int editorHeight = MainComponent::panelHeight;

private:
    std::unique_ptr<MainComponent> mainComponent;
    LookAndFeelOstrevane lookAndFeel;
    std::unique_ptr<PanelTooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace qb4t7
