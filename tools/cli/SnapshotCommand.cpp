// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SnapshotCommand.h"

#include "processor/ParameterText.h"
#include "processor/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

namespace juce
{
// JUCE's own message pump; modal loops, and with them runDispatchLoopUntil, are off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qb4t7
{
namespace
{
    struct SnapshotSettings
    {
        juce::File output;
        float scale = 1.0f;
        std::optional<float> input, outputGain, mix;
        bool deep = false, relaxed = false, dualMono = false, negative = false, bypass = false;
        std::optional<int> meterType;
    };

    int badArguments (const juce::String& message)
    {
        std::cerr << "qb4t7 snapshot: " << message << std::endl;
        return 2;
    }

    std::optional<float> readNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-.0123456789eE"))
            return std::nullopt;

        const auto value = static_cast<float> (leadingNumber (trimmed));
        return std::isfinite (value) ? std::optional<float> (value) : std::nullopt;
    }

    /** Parses the arguments; an error text on failure. */
    juce::String parse (const juce::StringArray& args, SnapshotSettings& settings)
    {
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& arg = args[i];

            const auto nextNumber = [&] (std::optional<float>& target) -> juce::String
            {
                if (i + 1 >= args.size())
                    return arg + " needs a value";

                target = readNumber (args[++i]);
                return target.has_value() ? juce::String() : arg + " needs a number, not '" + args[i] + "'";
            };

            juce::String error;

            if (arg == "--scale")
            {
                std::optional<float> scale;
                error = nextNumber (scale);

                if (error.isEmpty() && (scale != 1.0f && scale != 2.0f))
                    error = "--scale must be 1 or 2";
                else if (scale.has_value())
                    settings.scale = *scale;
            }
            else if (arg == "--input")
                error = nextNumber (settings.input);
            else if (arg == "--output")
                error = nextNumber (settings.outputGain);
            else if (arg == "--mix")
                error = nextNumber (settings.mix);
            else if (arg == "--deep")
                settings.deep = true;
            else if (arg == "--relaxed")
                settings.relaxed = true;
            else if (arg == "--dual-mono")
                settings.dualMono = true;
            else if (arg == "--negative")
                settings.negative = true;
            else if (arg == "--bypass")
                settings.bypass = true;
            else if (arg == "--meter")
            {
                const auto type = i + 1 < args.size() ? args[++i].toLowerCase() : juce::String();

                if (type == "out")
                    settings.meterType = 0;
                else if (type == "gr")
                    settings.meterType = 1;
                else
                    error = "--meter must be out or gr";
            }
            else if (arg.startsWith ("-"))
                error = "unknown option '" + arg + "'";
            else if (settings.output == juce::File())
                settings.output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
            else
                error = "only one output file, not also '" + arg + "'";

            if (error.isNotEmpty())
                return error;
        }

        if (settings.output == juce::File())
            return "needs an output file: qb4t7 snapshot OUT.png [options]";

        if (! settings.output.hasFileExtension ("png"))
            return "the output file must end in .png";

        return {};
    }

    void setPlain (juce::RangedAudioParameter& parameter, float plain)
    {
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
    }

    void apply (const SnapshotSettings& settings, Processor& processor)
    {
        if (settings.input.has_value())
            setPlain (*processor.inputParam, *settings.input);
        if (settings.outputGain.has_value())
            setPlain (*processor.outputParam, *settings.outputGain);
        if (settings.mix.has_value())
            setPlain (*processor.mixParam, *settings.mix);
        if (settings.meterType.has_value())
            setPlain (*processor.meterTypeParam, static_cast<float> (*settings.meterType));

        processor.deepParam->setValueNotifyingHost (settings.deep ? 1.0f : 0.0f);
        processor.relaxedParam->setValueNotifyingHost (settings.relaxed ? 1.0f : 0.0f);
        processor.dualMonoParam->setValueNotifyingHost (settings.dualMono ? 1.0f : 0.0f);
        processor.negativeParam->setValueNotifyingHost (settings.negative ? 1.0f : 0.0f);
        processor.bypassParam->setValueNotifyingHost (settings.bypass ? 1.0f : 0.0f);
    }

    /** Half a second of a 220 Hz tone at -12 dBFS, so the needle has something to show. */
    void playTone (Processor& processor)
    {
        constexpr double rate = 48000.0;
        constexpr int blockSize = 480;
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;

        for (int b = 0; b < 50; ++b)
        {
            for (int n = 0; n < blockSize; ++n)
            {
                const auto sample = static_cast<float> (0.25 * std::sin (phase));
                phase += juce::MathConstants<double>::twoPi * 220.0 / rate;
                block.setSample (0, n, sample);
                block.setSample (1, n, sample);
            }

            processor.processBlock (block, midi);
        }
    }

    /** Lets the editor's timers run, so the value fields and the needle show their values. */
    void runMessageLoop (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
    }
} // namespace

int runSnapshotCommand (const juce::StringArray& args)
{
    SnapshotSettings settings;

    if (const auto error = parse (args, settings); error.isNotEmpty())
        return badArguments (error);

    Processor processor;
    apply (settings, processor);
    playTone (processor);

    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    runMessageLoop (300);

    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, settings.scale);
    editor->processor.editorBeingDeleted (editor.get());

    settings.output.deleteFile();
    juce::FileOutputStream stream (settings.output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (picture, stream))
    {
        std::cerr << "qb4t7 snapshot: cannot write " << settings.output.getFullPathName() << std::endl;
        return 1;
    }

    return 0;
}
} // namespace qb4t7
