// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// A host's two threads at full tilt: one thread processes blocks without pause, of every size
// from 0 to 4096 samples and in both precisions, while the message thread automates every
// parameter, saves and loads state blocks, opens and closes the editor, types into its value
// fields and reads the meters as the panel's timer does. Run under ThreadSanitizer this shows
// that the two threads share nothing but what they may share; in a plain build it also counts
// every allocation the audio thread makes.
#include "AllocationCounter.h"
#include "StateBlocks.h"
#include "TolerantXErrors.h"
#include "controls/FilmstripSlider_Param_Label.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's own message pump: the build forbids modal loops, so runDispatchLoopUntil is not there.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qb4t7
{
namespace
{
    constexpr int largestBlock = 4096;

    /** Runs the messages that are due (timers, repaints, async updates) without waiting. */
    void dispatchPending()
    {
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    /** Lets the message loop run for a while so the editor's timers get their turn. */
    void runMessageLoopFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    /** What a parameter may ever hold: a finite normalised value in 0 to 1, and a plain value
        inside its range. Returns an empty text when the parameter is legal.
    */
    std::string illegalParameter (const juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            const auto name = parameter->getName (64).toStdString();

            if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
                return name + " holds the normalised value " + std::to_string (value);

            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                const auto& range = ranged->getNormalisableRange();
                const auto plain = ranged->convertFrom0to1 (value);

                if (! std::isfinite (plain) || plain < range.start || plain > range.end)
                    return name + " holds the plain value " + std::to_string (plain);
            }
        }

        return {};
    }

    /** Test signals, all finite: what the engine gets, from silence to far over full scale. */
    template <typename Sample>
    std::vector<std::vector<Sample>> makeSignals (int numChannels)
    {
        std::vector<std::vector<Sample>> signals;
        juce::Random random (17);

        const auto add = [&] (auto&& sampleAt)
        {
            std::vector<Sample> signal (static_cast<size_t> (numChannels * largestBlock));
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < largestBlock; ++i)
                    signal[static_cast<size_t> (ch * largestBlock + i)] = static_cast<Sample> (sampleAt (ch, i));
            signals.push_back (std::move (signal));
        };

        add ([] (int, int)
             { return 0.0; });
        add ([&] (int, int)
             { return random.nextDouble() * 1.6 - 0.8; });
        add ([] (int ch, int i)
             { return ((i / 50) % 2 == 0 ? 1.0 : -1.0) * (ch == 0 ? 1.0 : 0.25); });
        add ([] (int, int i)
             { return 8.0 * std::sin (0.01 * i); });
        add ([] (int, int i)
             { return (i % 2 == 0 ? 1.0e-40 : -1.0e-40); });
        add ([] (int ch, int i)
             { return ch == 0 ? 0.5 * std::sin (0.05 * i) : 0.0; });
        return signals;
    }

    /** The host's audio thread: processes until told to stop, with block sizes and precision
        changing block by block, and checks each output block. Its own work (filling and
        checking buffers) uses memory prepared in advance and runs outside the counted calls.
    */
    class AudioThread
    {
    public:
        AudioThread (Processor& processorToRun, int channels)
            : processor (processorToRun),
              numChannels (channels),
              floatSignals (makeSignals<float> (channels)),
              doubleSignals (makeSignals<double> (channels)),
              floatData (static_cast<size_t> (channels * largestBlock)),
              doubleData (static_cast<size_t> (channels * largestBlock))
        {
        }

        void start()
        {
            thread = std::thread ([this]
                                  { run(); });
        }

        void stop()
        {
            stopRequested = true;
            thread.join();
        }

        std::atomic<long> blocks { 0 };
        std::atomic<long> samples { 0 };
        std::atomic<long> nonFiniteBlocks { 0 };
        std::atomic<int> firstNonFiniteSize { -1 };

    private:
        int nextBlockSize()
        {
            // Sizes a host likes, sizes around the scratch boundaries, and anything else.
            static constexpr std::array<int, 12> favourites { 0, 1, 2, 3, 31, 64, 127, 128, 512, 2047, 2048, 4096 };

            if (random.nextInt (3) == 0)
                return favourites[static_cast<size_t> (random.nextInt (static_cast<int> (favourites.size())))];

            return random.nextInt (largestBlock + 1);
        }

        template <typename Sample>
        void processOne (std::vector<Sample>& data, const std::vector<std::vector<Sample>>& signals, int size)
        {
            const auto& signal = signals[static_cast<size_t> (random.nextInt (static_cast<int> (signals.size())))];
            std::copy (signal.begin(), signal.end(), data.begin());

            std::array<Sample*, 2> channels { data.data(), numChannels > 1 ? data.data() + largestBlock : nullptr };
            juce::AudioBuffer<Sample> buffer (channels.data(), numChannels, size);

            test::markAsAudioThread (true);
            processor.processBlock (buffer, midi);
            test::markAsAudioThread (false);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < size; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                    {
                        if (nonFiniteBlocks.fetch_add (1) == 0)
                            firstNonFiniteSize = size;
                        return;
                    }
        }

        void run()
        {
            while (! stopRequested)
            {
                const auto size = nextBlockSize();

                if (random.nextBool())
                    processOne (floatData, floatSignals, size);
                else
                    processOne (doubleData, doubleSignals, size);

                samples += size;
                ++blocks;
            }
        }

        Processor& processor;
        const int numChannels;
        const std::vector<std::vector<float>> floatSignals;
        const std::vector<std::vector<double>> doubleSignals;
        std::vector<float> floatData;
        std::vector<double> doubleData;
        juce::MidiBuffer midi;
        juce::Random random { 4711 };
        std::atomic<bool> stopRequested { false };
        std::thread thread;
    };

    /** Every value field of the editor, found as a user would find them: on the panel. */
    std::vector<FilmstripSlider_Param_Label*> valueFieldsOf (juce::Component& root)
    {
        std::vector<FilmstripSlider_Param_Label*> fields;

        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            if (auto* field = dynamic_cast<FilmstripSlider_Param_Label*> (&c))
                fields.push_back (field);

            for (auto* child : c.getChildren())
                visit (*child);
        };

        visit (root);
        return fields;
    }

    /** The message thread's side: a host and a user doing everything at once. */
    class MessageThreadScript
    {
    public:
        explicit MessageThreadScript (Processor& processorToDrive)
            : processor (processorToDrive)
        {
            processor.getStateInformation (freshState);
        }

        ~MessageThreadScript() { closeEditor(); }

        void run (int iterations)
        {
            for (int i = 0; i < iterations && failure.empty(); ++i)
            {
                automateEveryParameter();

                if (i % 5 == 0)
                    saveState();

                if (i % 7 == 3)
                    loadState();

                if (i % 300 == 10)
                    openEditor();
                else if (i % 300 == 160)
                    closeEditor();

                if (editor != nullptr && i % 3 == 0)
                    typeIntoValueFields();

                readMetersAsThePanelDoes();
                dispatchPending();

                if (const auto problem = illegalParameter (processor); ! problem.empty())
                    failure = "iteration " + std::to_string (i) + ": " + problem;
            }

            closeEditor();
        }

        std::string failure;
        int editorsOpened = 0;
        int statesLoaded = 0;
        int meterReadings = 0;

    private:
        void automateEveryParameter()
        {
            for (auto* parameter : processor.getParameters())
            {
                const auto pick = random.nextInt (6);
                const auto value = pick == 0 ? 0.0f : pick == 1 ? 1.0f
                                                                : random.nextFloat();

                if (pick == 2)
                {
                    // A user's drag: a gesture around a few notified values.
                    parameter->beginChangeGesture();
                    parameter->setValueNotifyingHost (value);
                    parameter->setValueNotifyingHost (random.nextFloat());
                    parameter->endChangeGesture();
                }
                else if (pick == 3)
                {
                    parameter->setValueNotifyingHost (value);
                }
                else
                {
                    // The host's automation, which tells nobody.
                    parameter->setValue (value);
                }
            }

            // Bypass stops all processing; most of the time the engine should run.
            if (random.nextInt (4) != 0)
                static_cast<juce::AudioProcessorParameter*> (processor.bypassParam)->setValue (0.0f);
        }

        void saveState()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            savedStates[static_cast<size_t> (savedCount++) % savedStates.size()] = std::move (block);
        }

        void loadState()
        {
            const auto available = juce::jmin (savedCount, static_cast<int> (savedStates.size()));
            const auto& saved = available > 0 ? savedStates[static_cast<size_t> (random.nextInt (available))] : freshState;

            switch (random.nextInt (4))
            {
                case 0:
                    processor.setStateInformation (freshState.getData(), static_cast<int> (freshState.getSize()));
                    break;
                case 1:
                {
                    // A damaged or hostile block: nothing of it but legal values may load.
                    bool valuesOnly = false;
                    const auto damaged = StateBlocks::damaged (random, saved, valuesOnly);
                    processor.setStateInformation (damaged.getData(), static_cast<int> (damaged.getSize()));
                    break;
                }
                default:
                    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
                    break;
            }

            ++statesLoaded;
        }

        void openEditor()
        {
            if (editor != nullptr)
                return;

            editor.reset (processor.createEditorIfNeeded());

            if (editor == nullptr)
            {
                failure = "createEditorIfNeeded gave no editor";
                return;
            }

            // Under a display the editor gets a real window, as in a host.
            if (const auto* display = std::getenv ("DISPLAY"); display != nullptr && *display != 0)
            {
                editor->setVisible (true);
                editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            }

            ++editorsOpened;

            // The editor's meter timer and the controls' polls need the message loop to run.
            runMessageLoopFor (120);
        }

        void closeEditor()
        {
            if (editor == nullptr)
                return;

            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        void typeIntoValueFields()
        {
            static const char* const texts[] = { "-3.5", "50", "abc", "1e30", "-1e30", "nan", "-inf", "inf", "0,5", "", "12 dB", "-0" };

            for (auto* field : valueFieldsOf (*editor))
                field->getValueLabel().setText (texts[random.nextInt (juce::numElementsInArray (texts))], juce::sendNotificationSync);
        }

        void readMetersAsThePanelDoes()
        {
            const auto reading = processor.meterValues[processor.meterTypeParam->getIndex() == 1 ? Processor::gainReductionReading : Processor::outputReading].load();
            ++meterReadings;

            if (! std::isfinite (reading))
                failure = "the panel read the meter value " + std::to_string (reading);
        }

        Processor& processor;
        juce::MemoryBlock freshState;
        std::array<juce::MemoryBlock, 8> savedStates;
        int savedCount = 0;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::Random random { 1234 };
    };

    struct Case
    {
        const char* name;
        int numChannels;
        double sampleRate;
        int preparedBlockSize;
    };

    const Case cases[] = {
        { "stereo at 48 kHz, prepared for 512", 2, 48000.0, 512 },
        { "mono at 44.1 kHz, prepared for 4096", 1, 44100.0, 4096 },
        { "stereo at 192 kHz, prepared for 64", 2, 192000.0, 64 },
    };

    TEST (Concurrency, TheAudioThreadAndTheMessageThreadRunTogetherSafely)
    {
        if (test::canCountAllocations())
        {
            // The counter itself must see allocations, or a zero below would mean nothing.
            test::resetAllocationCount();
            test::markAsAudioThread (true);
            auto* probe = new std::vector<int> (100);
            test::markAsAudioThread (false);
            delete probe;
            ASSERT_GE (test::countedAllocations(), 2);
        }

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);

            Processor processor;
            const auto set = c.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            ASSERT_TRUE (processor.setBusesLayout (layout));
            processor.setRateAndBufferSizeDetails (c.sampleRate, c.preparedBlockSize);
            processor.prepareToPlay (c.sampleRate, c.preparedBlockSize);

            test::resetAllocationCount();
            AudioThread audio (processor, c.numChannels);
            MessageThreadScript script (processor);

            audio.start();

            // The message thread starts only once audio runs, and stops only after a good
            // stretch of it, so the two overlap however the scheduler plays.
            while (audio.blocks < 10)
                std::this_thread::yield();

            script.run (1500);

            while (audio.blocks < 500)
                std::this_thread::yield();

            audio.stop();

            EXPECT_EQ (script.failure, "");
            EXPECT_EQ (audio.nonFiniteBlocks.load(), 0) << "first at a block of " << audio.firstNonFiniteSize.load() << " samples";
            EXPECT_EQ (illegalParameter (processor), "");
            EXPECT_GE (script.editorsOpened, 5);
            EXPECT_GT (script.statesLoaded, 100);

            if (test::canCountAllocations())
            {
                EXPECT_EQ (test::countedAllocations(), 0) << "allocations on the audio thread";
            }

            std::cout << "[          ] " << c.name << ": " << audio.blocks.load() << " blocks, "
                      << audio.samples.load() << " samples, " << script.statesLoaded << " state loads, "
                      << script.editorsOpened << " editors, " << script.meterReadings << " meter readings"
                      << (test::canCountAllocations() ? "" : " (allocations not counted in this build)") << std::endl;
        }
    }
} // namespace
} // namespace qb4t7

// The message thread is the main thread, as in a host, with one JUCE runtime for the process.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    qb4t7::test::installTolerantXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
