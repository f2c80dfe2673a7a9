// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SnapshotCommand.h"

#include "Commands.h"
#include "RenderSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <memory>

namespace juce
{
// JUCE's own message pump; modal loops, and with them runDispatchLoopUntil, are off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qb4t7
{
namespace
{
    /** Half a second of a 220 Hz tone at -12 dBFS, so the needle has something to show. */
    void playTone (Processor& processor, const cli::ParameterFlags& flags)
    {
        constexpr double rate = 48000.0;
        cli::RenderSession session (processor, 2, rate, flags);
        juce::AudioBuffer<float> tone (2, 24000);

        for (int n = 0; n < tone.getNumSamples(); ++n)
        {
            const auto sample = static_cast<float> (0.25 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * n / rate));
            tone.setSample (0, n, sample);
            tone.setSample (1, n, sample);
        }

        session.process (tone);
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
    cli::ParameterFlags flags ({ "--scale" });
    juce::StringArray files;

    if (const auto error = flags.parse (args, files); error.isNotEmpty())
        return cli::usageError (error);
    if (files.size() != 1)
        return cli::usageError ("snapshot takes one output file: qb4t7 snapshot OUT.png [--scale 1 to 2] [options]");

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
    if (! output.hasFileExtension ("png"))
        return cli::usageError ("the snapshot's file must end in .png, not '" + files[0] + "'");

    // The artwork is drawn at twice the panel's size: any scale up to that is sharp (a
    // desktop's 1.25, 1.5 or 2, or a host's own factor).
    const auto scaleWord = flags.getCommandValue ("--scale").value_or ("1");
    const auto scale = static_cast<float> (scaleWord.getDoubleValue());
    if (! scaleWord.containsOnly ("0123456789.") || scaleWord.isEmpty() || ! (scale >= 1.0f && scale <= 2.0f))
        return cli::usageError ("--scale takes a number from 1 to 2, not '" + scaleWord + "'");

    Processor processor;
    flags.applyTo (processor);
    playTone (processor, flags);

    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    runMessageLoop (300);

    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    editor->processor.editorBeingDeleted (editor.get());

    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (picture, stream))
    {
        std::cerr << "qb4t7: cannot write " << output.getFullPathName() << std::endl;
        return cli::failed;
    }

    return cli::done;
}
} // namespace qb4t7
