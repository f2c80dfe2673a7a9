// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "FilmstripSlider_Param.h"

#include <utility>

namespace qb4t7
{
// The button's name comes from the parameter's name, cut to at most 256 characters.
FilmstripSlider_Param::FilmstripSlider_Param (juce::RangedAudioParameter* parameterToControl)
    : juce::Slider (parameterToControl->getName (256)),
      parameter (parameterToControl)
{
    // Only the filmstrip shows the value, so there is no text box; the width and height passed are
    // the slider's current ones, left as they are.
    setTextBoxStyle (juce::Slider::NoTextBox, false, getTextBoxWidth(), getTextBoxHeight());
    setSliderStyle (juce::Slider::RotaryVerticalDrag);

    const auto& range = parameter->getNormalisableRange();
    // The slider takes the parameter's start, end, interval and skew, so its values are the
    // parameter's plain values and snap to the same steps.
    setNormalisableRange ({ static_cast<double> (range.start),
                            static_cast<double> (range.end),
                            static_cast<double> (range.interval),
                            static_cast<double> (range.skew),
                            false });
    setSliderSnapsToMousePosition (false);

    // Set the start value without notification, so building the knob writes nothing back to the
    // parameter.
    const auto current = parameterValue();

    if (static_cast<double> (current) != getValue())
        setValue (current, juce::dontSendNotification);

    startTimer (pollIntervalMs);
}

FilmstripSlider_Param::~FilmstripSlider_Param() { stopTimer(); }

float FilmstripSlider_Param::parameterValue() const
{
    // The parameter's value is normalised to 0..1; this turns it back into plain units.
    return parameter->convertFrom0to1 (parameter->getValue());
}

void FilmstripSlider_Param::setFilmstrip (const juce::Image& image)
{
    filmstrip = image;

    if (filmstrip.isValid())
    {
        numFrames = frameCount;
        // Integer division drops any leftover rows: a 14400-pixel strip gives 100-pixel frames,
        // and a 14450-pixel strip does too.
        frameHeight = filmstrip.getHeight() / frameCount;
        frameWidth = filmstrip.getWidth();
    }
    else
    {
        // With no frames, paint draws nothing and getCurrentFrame returns 0.
        numFrames = 0;
    }

    repaint();
}

int FilmstripSlider_Param::getCurrentFrame() const
{
    const auto proportion = parameter->convertTo0to1 (static_cast<float> (getValue()));
    // For example, a proportion of 0.5 with 144 frames rounds 71.5 to frame 72; jmax keeps the
    // upper bound at 0 when there are no frames.
    return juce::jlimit (0, juce::jmax (0, numFrames - 1), juce::roundToInt (proportion * static_cast<float> (numFrames - 1)));
}

void FilmstripSlider_Param::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (! filmstrip.isValid() || numFrames < 2)
        return;

    if (! isEnabled())
        g.setOpacity (0.75f);

    // The frame's rows are cut from the strip and scaled to fill the whole component.
    g.drawImage (filmstrip,
                 0,
                 0,
                 getWidth(),
                 getHeight(),
                 0,
                 getCurrentFrame() * frameHeight,
                 frameWidth,
                 frameHeight);
}

void FilmstripSlider_Param::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown() || e.getNumberOfClicks() >= 2)
    {
        resetPressHeld = true;
        // The default is normalised, so it is turned into plain units; the async notification lets
        // valueChanged write it to the host later.
        setValue (parameter->convertFrom0to1 (parameter->getDefaultValue()), juce::sendNotificationAsync);
        return;
    }

    resetPressHeld = false;
    juce::Slider::mouseDown (e);
}

void FilmstripSlider_Param::mouseDrag (const juce::MouseEvent& e)
{
    if (! resetPressHeld)
        juce::Slider::mouseDrag (e);
}

void FilmstripSlider_Param::mouseUp (const juce::MouseEvent& e)
{
    // Swallow the release that ends a reset press, and clear the flag for the next press.
    if (std::exchange (resetPressHeld, false))
        return;

    juce::Slider::mouseUp (e);
}

void FilmstripSlider_Param::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Shift turns the wheel into a fine adjustment.
    const auto factor = static_cast<float> (e.mods.isShiftDown() ? fineWheelFactor : 1.0);
    // The wheel details are const, so a copy is scaled; with Shift held, a deltaY of 0.1 becomes
    // 0.001.
    auto scaled = wheel;
    scaled.deltaX *= factor;
    scaled.deltaY *= factor;
    juce::Slider::mouseWheelMove (e, scaled);
}

// The slider calls these around a drag, so the host sees the whole drag as one gesture.
void FilmstripSlider_Param::startedDragging() { parameter->beginChangeGesture(); }
void FilmstripSlider_Param::stoppedDragging() { parameter->endChangeGesture(); }

void FilmstripSlider_Param::valueChanged()
{
    const auto value = static_cast<float> (getValue());

    // Skip the write when the parameter already holds this value.
    if (value != parameterValue())
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void FilmstripSlider_Param::timerCallback()
{
    const auto current = parameterValue();

    // No notification, so following automation never calls valueChanged or writes back to the
    // host.
    if (current != static_cast<float> (getValue()))
        setValue (current, juce::dontSendNotification);
}
} // namespace qb4t7
