// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "processor/Processor.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    // Index 7 lies past the single program, yet it still gets an empty name rather than a failure.
    // The null bypass parameter and the nine-parameter count are fixed answers, so adding or
    // removing a parameter must update this test.
    TEST (ProcessorShell, ReportsItsIdentityAndCapabilities)
    {
        Processor processor;
        EXPECT_EQ (processor.getName(), "QB4T7");
        EXPECT_EQ (processor.getNumPrograms(), 1);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (0), "");
        EXPECT_EQ (processor.getProgramName (7), "");
        EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
        EXPECT_EQ (processor.getLatencySamples(), 0);
        EXPECT_FALSE (processor.acceptsMidi());
        EXPECT_FALSE (processor.producesMidi());
        EXPECT_FALSE (processor.isMidiEffect());
        EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
        EXPECT_TRUE (processor.hasEditor());
        EXPECT_EQ (processor.getBypassParameter(), nullptr);
        EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
        EXPECT_EQ (processor.getParameters().size(), 9);
    }

    TEST (ProcessorShell, StartsWithRestingMetersAndStereoBuses)
    {
        Processor processor;
        // These resting values equal ReferenceEngine's initial meterValues {1.0, 0.0}, and 44100
        // is its default rate too, so a comparison of the two can start from equal state before
        // any prepare call.
        EXPECT_EQ (processor.meterValues[0].load(), 1.0);
        EXPECT_EQ (processor.meterValues[1].load(), 0.0);
        EXPECT_FALSE (processor.isMono.load());
        EXPECT_EQ (processor.sampleRate, 44100.0f);
        EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
        EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    }

    TEST (ProcessorShell, ProgramCallsChangeNothing)
    {
        Processor processor;
        // Moving a parameter off its default keeps the compared state from being the trivial
        // default one.
        processor.inputParam->setValueNotifyingHost (0.9f);

        juce::MemoryBlock before;
        processor.getStateInformation (before);

        // Out-of-range indices, both above and below the single program, are accepted silently.
        processor.setCurrentProgram (3);
        processor.setCurrentProgram (-1);
        processor.changeProgramName (0, "anything");

        juce::MemoryBlock after;
        processor.getStateInformation (after);
        // MemoryBlock equality compares the bytes, so any field a program call touched would show
        // up here.
        EXPECT_EQ (before, after);
        EXPECT_EQ (processor.getProgramName (0), "");
    }

    // One row of the layout table: the name labels a failing row, and accepted is the expected
    // answer from checkBusesLayoutSupported.
    struct LayoutCase
    {
        const char* name;
        juce::AudioChannelSet input, output;
        bool accepted;
    };

    TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereoLayouts)
    {
        const LayoutCase cases[] = {
            { "mono to mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
            { "stereo to stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
            { "mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
            { "stereo to mono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
            { "disabled input, stereo out", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false },
            { "disabled input, mono out", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(), false },
            { "five channels", juce::AudioChannelSet::create5point0(), juce::AudioChannelSet::create5point0(), false },
            { "quadraphonic", juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic(), false },
            { "stereo to disabled", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), false },
            { "mono to disabled", juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled(), false },
            { "disabled to disabled", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), false },

            // One or two channels that are not mono or stereo: the layout counts, not the count.
            { "one discrete channel each way", juce::AudioChannelSet::discreteChannels (1), juce::AudioChannelSet::discreteChannels (1), false },
            { "two discrete channels each way", juce::AudioChannelSet::discreteChannels (2), juce::AudioChannelSet::discreteChannels (2), false },
            { "one discrete channel to mono", juce::AudioChannelSet::discreteChannels (1), juce::AudioChannelSet::mono(), false },
            { "mono to one discrete channel", juce::AudioChannelSet::mono(), juce::AudioChannelSet::discreteChannels (1), false },
            { "two discrete channels to stereo", juce::AudioChannelSet::discreteChannels (2), juce::AudioChannelSet::stereo(), false },
            { "stereo to two discrete channels", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::discreteChannels (2), false },
        };

        // A single processor serves every row, since checkBusesLayoutSupported only asks whether a
        // layout would be accepted.
        Processor processor;

        for (const auto& c : cases)
        {
            // Each layout has exactly one main input and one main output bus, as the processor's
            // buses do.
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.input);
            layout.outputBuses.add (c.output);
            EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.name;
        }
    }

    TEST (ProcessorShell, KeepsItsLayoutWhenAHostAsksForARefusedOne)
    {
        Processor processor;
        juce::AudioProcessor::BusesLayout monoToStereo;
        monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
        monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());

        // A refused layout makes setBusesLayout return false, and the default stereo pair must
        // survive it.
        EXPECT_FALSE (processor.setBusesLayout (monoToStereo));
        EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
        EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    }

    TEST (ProcessorShell, FactoryMakesAProcessor)
    {
        // The unique_ptr owns what the factory returns, and the ASSERT ends the test before use if
        // the object is not a Processor.
        std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
        ASSERT_NE (dynamic_cast<Processor*> (plugin.get()), nullptr);
        EXPECT_EQ (plugin->getName(), "QB4T7");
    }
} // namespace
} // namespace qb4t7
