// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// Arbitrary text entered into the knobs' value fields, both as a user types it (the field's
// text editor, closed as by Return) and as a program sets it, and handed to the parameters'
// own text reading as a host hands over what its user typed (every parameter's, switches
// included). Whatever the text, every parameter keeps a finite value inside its range.
#include "FuzzChecks.h"
#include "TolerantXErrors.h"
#include "controls/FilmstripSlider_Param_Label.h"
#include "processor/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace juce
{
// The framework's own message pump (the build forbids modal loops, so runDispatchLoopUntil is
// not there).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct Fixture
{
    Fixture()
    {
        parameters = { processor.inputParam, processor.outputParam, processor.mixParam };

        for (auto* parameter : parameters)
        {
            fields.push_back (std::make_unique<qb4t7::FilmstripSlider_Param_Label> (parameter));
            fields.back()->setBounds (0, 0, 153, 178);
            window.addAndMakeVisible (*fields.back());
        }

        // On screen, as in the editor: a field's text editor takes the keyboard focus when it
        // opens, which only a component on screen can.
        qb4t7::test::installTolerantXErrorHandler();
        window.setBounds (0, 0, 153, 178);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    juce::ScopedJuceInitialiser_GUI runtime;
    qb4t7::Processor processor;
    std::vector<juce::RangedAudioParameter*> parameters;
    juce::Component window;
    std::vector<std::unique_ptr<qb4t7::FilmstripSlider_Param_Label>> fields;
};

/** The input as text: UTF-8 when it is valid UTF-8, otherwise each byte as one character,
    so every input is text a keyboard or a host could deliver.
*/
juce::String textOf (const std::uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);

    if (juce::CharPointer_UTF8::isValidString (chars, static_cast<int> (size)))
        return juce::String::fromUTF8 (chars, static_cast<int> (size));

    juce::String text;
    for (size_t i = 0; i < size; ++i)
        text += juce::String::charToString (static_cast<juce::juce_wchar> (data[i] == 0 ? ' ' : data[i]));
    return text;
}

void checkParameter (const juce::RangedAudioParameter& parameter, const juce::String& how)
{
    const auto value = parameter.getValue();
    const auto plain = parameter.convertFrom0to1 (value);
    const auto& range = parameter.getNormalisableRange();

    if (! std::isfinite (value) || value < 0.0f || value > 1.0f || ! std::isfinite (plain) || plain < range.start || plain > range.end)
        qb4t7::fuzz::fail (parameter.getName (64) + " holds " + juce::String (plain, 9) + " (normalised "
                           + juce::String (value, 9) + ") after text " + how);
}

/** The text entered into every field in each way, and read by every parameter as a host's. */
void enter (Fixture& f, const juce::String& text)
{
    for (size_t i = 0; i < f.fields.size(); ++i)
    {
        auto& label = f.fields[i]->getValueLabel();
        const auto& parameter = *f.parameters[i];

        // Typed: the field's editor opens, takes the text as keystrokes and closes keeping it.
        label.setText ("typing", juce::dontSendNotification);
        label.showEditor();

        if (auto* editor = label.getCurrentTextEditor())
        {
            editor->selectAll();
            editor->insertTextAtCaret (text);
            label.hideEditor (false);
            checkParameter (parameter, "typed");
        }

        // Set by a program, with the change reported at once.
        label.setText ("set", juce::dontSendNotification);
        label.setText (text, juce::sendNotificationSync);
        checkParameter (parameter, "set");

        // The host's text entry reads the same text through the parameter.
        const auto hostValue = parameter.getValueForText (text);

        if (! std::isfinite (hostValue) || hostValue < 0.0f || hostValue > 1.0f)
            qb4t7::fuzz::fail (parameter.getName (64) + " reads the host's text as " + juce::String (hostValue, 9));
    }

    // Every parameter, switches and the meter type included, reads a host's text safely.
    for (auto* parameter : f.processor.getParameters())
    {
        const auto hostValue = parameter->getValueForText (text);

        if (! std::isfinite (hostValue) || hostValue < 0.0f || hostValue > 1.0f)
            qb4t7::fuzz::fail (parameter->getName (64) + " reads the host's text as " + juce::String (hostValue, 9));
    }

    qb4t7::fuzz::checkParametersAreLegal (f.processor);

    // What the fields posted to the message thread (their editors' focus and repaint work) is
    // delivered before the next input, as a host's message loop would.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

Fixture& fixture()
{
    // Made once and kept for the whole run, and released at exit.
    static const auto f = std::make_unique<Fixture>();
    return *f;
}
} // namespace

// libFuzzer's entry point, called once per input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;

    enter (fixture(), textOf (data, size));
    return 0;
}
