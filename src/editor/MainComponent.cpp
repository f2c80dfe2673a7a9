// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "MainComponent.h"

#include "look/PanelImages.h"

#include <cmath>

namespace qb4t7
{
namespace
{
    constexpr juce::uint32 textColour = 0xffcbc6ab;
    constexpr juce::uint32 versionColour = 0xff9d9051;
    constexpr juce::uint32 bypassVeilColour = 0x80000000;
    // Passed to setMouseDragSensitivity, so a knob needs this many pixels of drag to sweep its
    // whole range.
    constexpr int knobDragSensitivity = 1000;
    constexpr double versionFontHeight = 15.0;

    /** A lamp shows nothing of its own when off (the dark lamp is part of the background)
        and the given picture, stretched over the whole button, when on or pressed.
        Every point of the button reacts to the mouse.
    */
    void setLampImages (juce::ImageButton& button, const juce::Image& onImage)
    {
        const auto none = juce::Colours::transparentBlack;
        // The normal and hover images are empty and the down image is onImage; the framework draws
        // the down image while pressed or toggled on. The images are rescaled to the button
        // without keeping proportions, and a hit-test alpha threshold of 0 makes every pixel
        // clickable.
        button.setImages (false, true, false, {}, 1.0f, none, {}, 1.0f, none, onImage, 1.0f, none, 0.0f);
    }

    // A fixed 500 by 300 image, cleared and then filled with translucent black; setLampImages
    // stretches it to whatever bounds the bypass button gets.
    juce::Image makeBypassVeil()
    {
        juce::Image veil (juce::Image::ARGB, 500, 300, true);
        juce::Graphics g (veil);
        g.fillAll (juce::Colour (bypassVeilColour));
        return veil;
    }

    // The image takes no mouse clicks, nor do its children, so a click on the artwork reaches the
    // component below it.
    std::unique_ptr<juce::ImageComponent> makeArtwork (const juce::Image& image)
    {
        auto component = std::make_unique<juce::ImageComponent> (juce::String());
        component->setImage (image);
        component->setInterceptsMouseClicks (false, false);
        return component;
    }
} // namespace

MainComponent::MainComponent (Processor& processorToShow)
    : processor (processorToShow)
{
    // The order of creation is the stacking order, bottom first.
    meterFace = makeArtwork (PanelImages::meterFace());
    addAndMakeVisible (*meterFace);

    // Added between the meter face and the background, the needle is painted over the face and
    // under the background's artwork.
    vuMeter = std::make_unique<VuMeterIndicator>();
    addAndMakeVisible (*vuMeter);

    background = makeArtwork (PanelImages::background());
    addAndMakeVisible (*background);

    versionLabel = std::make_unique<Label_Ostrevane> ("3.5.0", juce::String());
    addAndMakeVisible (*versionLabel);
    versionLabel->setEditable (false, false, false);
    versionLabel->setColour (juce::Label::textColourId, juce::Colour (versionColour));

    // mixParam is dereferenced here, so the processor must have created it before the editor
    // opens.
    mixSlider = std::make_unique<BarSlider_Param> (*processor.mixParam);
    addAndMakeVisible (*mixSlider);
    mixSlider->setColour (juce::Slider::textBoxTextColourId, juce::Colour (textColour));
    mixSlider->setTextValueSuffix ("%");

    meterTypeSelector = std::make_unique<RadioButton> (*processor.meterTypeParam);
    addAndMakeVisible (*meterTypeSelector);

    // Each of the selector's buttons gets the same lit-lamp picture as the switch lamps.
    for (auto* const lamp : meterTypeSelector->buttons)
        setLampImages (*lamp, PanelImages::lampLit());

    // Each knob is added on top of everything made so far and uses the shared filmstrip and drag
    // sensitivity.
    const auto makeKnob = [this] (juce::RangedAudioParameter* parameter)
    {
        auto knob = std::make_unique<FilmstripSlider_Param_Label> (parameter);
        addAndMakeVisible (*knob);
        knob->knob->setFilmstrip (PanelImages::knobFilmstrip());
        knob->knob->setMouseDragSensitivity (knobDragSensitivity);
        return knob;
    };

    inputKnob = makeKnob (processor.inputParam);
    outputKnob = makeKnob (processor.outputParam);

    const auto makeLamp = [this] (juce::RangedAudioParameter* parameter)
    {
        auto lamp = std::make_unique<ImageButton_Param> (parameter);
        addAndMakeVisible (*lamp);
        setLampImages (*lamp, PanelImages::lampLit());
        return lamp;
    };

    deepButton = makeLamp (processor.deepParam);
    relaxedButton = makeLamp (processor.relaxedParam);
    dualMonoButton = makeLamp (processor.dualMonoParam);
    negativeButton = makeLamp (processor.negativeParam);

    // This lamp's on picture is the translucent veil, so switching bypass on darkens the meter
    // area it covers.
    bypassButton = std::make_unique<ImageButton_Param> (processor.bypassParam);
    addAndMakeVisible (*bypassButton);
    setLampImages (*bypassButton, makeBypassVeil());

    inputKnob->knob->setTooltip ("input gain in dB");
    outputKnob->knob->setTooltip ("output gain in dB");
    deepButton->setTooltip ("keeps low frequncies intact");
    relaxedButton->setTooltip ("slower timing constants of the compression to avoid distortion, especially on bass heavy program material");
    dualMonoButton->setTooltip ("on stereo signals left and right channel are compressed individually");
    negativeButton->setTooltip ("enables negative ratios for more dramatic compression effects");
    bypassButton->setTooltip ("click on the meter to bypass the plugin");
    mixSlider->setTooltip ("Amount of the processed signal vs. unprocessed signal in %. 0: dry/unprocessed signal only. 100: wet/processed signal only");

    setSize (panelWidth, panelHeight);
    // The timer is started only once every control exists, because timerCallback reads vuMeter.
    startTimer (meterIntervalMs);
}

MainComponent::~MainComponent()
{
    // Stops the callbacks before the members are destroyed, because timerCallback touches vuMeter.
    stopTimer();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MainComponent::resized()
{
    const auto place = [] (juce::Component& component, const layout::Box& box)
    { component.setBounds (box.x, box.y, box.width, box.height); };

    meterFace->setBounds (0, 0, getWidth(), getHeight());
    place (*vuMeter, layout::needleArea);
    background->setBounds (0, 0, getWidth(), getHeight());

    versionLabel->getProperties().set ("fontHeight", versionFontHeight);
    place (*versionLabel, layout::versionLabel);

    place (*mixSlider, layout::mixBar);

    // clearQuick keeps a repeated resize from appending positions a second time. Positions are
    // relative to the selector's left edge: a button at x = 120 in a selector at x = 100 is stored
    // as 20.
    meterTypeSelector->buttonPositions.clearQuick();
    for (const auto& button : layout::selectorButtons)
        meterTypeSelector->buttonPositions.add (button.x - layout::selector.x);
    place (*meterTypeSelector, layout::selector);

    place (*inputKnob, layout::inputKnob);
    place (*outputKnob, layout::outputKnob);
    place (*deepButton, layout::switchButtons[0]);
    place (*relaxedButton, layout::switchButtons[1]);
    place (*dualMonoButton, layout::switchButtons[2]);
    place (*negativeButton, layout::switchButtons[3]);
    place (*bypassButton, layout::bypassArea);
}

void MainComponent::timerCallback()
{
    // Meter-type index 1 shows the gain-reduction reading, and every other index shows the output
    // reading. The load is atomic because the audio side writes these values.
    const auto reading = processor.meterValues[processor.meterTypeParam->getIndex() == 1 ? Processor::gainReductionReading : Processor::outputReading].load();
    const auto position = static_cast<float> (reading);

    // A NaN reading leaves the needle where it was. An unchanged position skips the repaint, so a
    // still needle costs nothing on each 47 ms tick.
    if (std::isnan (position) || position == vuMeter->needlePosition)
        return;

    vuMeter->needlePosition = position;
    vuMeter->repaint();
}
} // namespace qb4t7
