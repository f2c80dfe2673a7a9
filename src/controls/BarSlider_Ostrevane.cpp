// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "BarSlider_Ostrevane.h"

namespace qb4t7
{
BarSlider_Ostrevane::BarSlider_Ostrevane (const juce::String& nameOfComponent)
    : juce::Slider (nameOfComponent)
{
    setBufferedToImage (true);
    setSliderStyle (juce::Slider::LinearBarVertical);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setVelocityBasedMode (true);
    setVelocityModeParameters (1.0, 1, 0.05, false, juce::ModifierKeys::ctrlAltCommandModifiers);
}

BarSlider_Ostrevane::~BarSlider_Ostrevane() = default;

void BarSlider_Ostrevane::paint (juce::Graphics& g)
{
    // The pill takes the look-and-feel's label background, not a colour of its own.
    g.setColour (getLookAndFeel().findColour (juce::Label::backgroundColourId));
    const auto height = static_cast<float> (getHeight());
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (getWidth()), height, 0.5f * height);
}

void BarSlider_Ostrevane::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);

    // Velocity dragging hides the pointer; make sure it comes back.
    setMouseCursor (juce::MouseCursor());
    updateMouseCursor();
}

void BarSlider_Ostrevane::mouseMove (const juce::MouseEvent& e) { juce::Slider::mouseMove (e); }

void BarSlider_Ostrevane::setTooltip (const juce::String& newTooltip)
{
    juce::Slider::setTooltip (newTooltip);

    // The framework copies the slider's tooltip into the value box only when it makes the
    // box, and it makes a new one whenever a colour changes; a tooltip set after that would
    // never reach the box the pointer hovers over. The slider's only label is that box.
    for (auto* const child : getChildren())
        if (auto* const box = dynamic_cast<juce::Label*> (child))
            box->setTooltip (newTooltip);
}
} // namespace qb4t7
