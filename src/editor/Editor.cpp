// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Editor.h"

#include "look/EmbeddedTypeface.h"

namespace qb4t7
{
namespace
{
    constexpr juce::uint32 panelTextColour = 0xffcbc6ab;
    constexpr juce::uint32 editorBackground = 0xff555555;
    constexpr int tooltipDelayMs = 700;
} // namespace

Editor::Editor (Processor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
{
    // The composed panel is cached, so only the regions that change are drawn again.
    setBufferedToImage (true);
    setLookAndFeel (&lookAndFeel);

    lookAndFeel.baseFont = embeddedFont (juce::Font().getHeight());

    for (const int id : { static_cast<int> (juce::Label::textColourId),
                          static_cast<int> (juce::TextButton::textColourOffId),
                          static_cast<int> (juce::TextButton::textColourOnId),
                          static_cast<int> (juce::ComboBox::textColourId) })
        lookAndFeel.setColour (id, juce::Colour (panelTextColour));

    mainComponent = std::make_unique<MainComponent> (processorToEdit);
    addAndMakeVisible (*mainComponent);

    // The panel makes its controls before it joins the editor, so whatever they built from
    // a look-and-feel (the mix bar's value box) came from the framework's default one.
    // Joining a parent does not tell them; this does, and they rebuild those parts from ours.
    mainComponent->sendLookAndFeelChange();

    tooltipWindow = std::make_unique<PanelTooltipWindow> (*this, tooltipDelayMs);

    setSize (editorWidth, editorHeight);
}

Editor::~Editor()
{
    mainComponent.reset();
    tooltipWindow.reset();
    setLookAndFeel (nullptr);
}

void Editor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (editorBackground));
}

void Editor::resized()
{
    // The panel has one size: whatever a host imposes is undone at once.
    setSize (editorWidth, editorHeight);

    if (mainComponent != nullptr)
        mainComponent->setBounds (0, 0, getWidth(), getHeight());
}
} // namespace qb4t7
