// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// A hostile host, seeded and bounded: the built binaries are created and destroyed over and
// over, prepared at rates from 8 kHz to 384 kHz, fed blocks of 0 to 8192 samples (longer
// than the prepared maximum too), switched between mono and stereo and between precisions,
// automated with every block (out-of-range and non-finite values included), fed bursts of
// NaN, infinities, denormals and ±1e30, and handed valid and corrupt state blocks while a
// second thread plays the audio thread.
//
// JUCE's hosts want state calls on the message thread (the VST3 host even takes the message
// manager lock, which would wait for ever if the test thread were busy processing), so the
// test thread acts as the host's message thread and loads state, while a std::thread plays
// the audio thread, taking the processor's callback lock around each block as JUCE's own
// players do.
#include "ExpectedAssertions.h"
#include "HostFixture.h"
#include "StateBlocks.h"
#include "TestSignals.h"
#include "WrappedState.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qb4t7::host
{
namespace
{
    constexpr int instancesPerRun = 20;
    constexpr int cyclesPerInstance = 4; // prepare ... release
    constexpr int blocksPerCycle = 80;
    constexpr int concurrentBlocksPerCycle = 64;
    constexpr int stateLoadsPerCycle = 16;
    constexpr int largestBlock = 8192;

    // In the plug-in's creation order.
    const auto& parameterGrids = StateBlocks::grids;

    constexpr size_t numParameters = std::tuple_size_v<StateBlocks::Values>;

    const double commonSampleRates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
    const int preparedMaxima[] = { 1, 16, 64, 256, 512, 1024, 2048, 4096, 8192 };

    enum class Burst
    {
        none,
        notANumber,
        positiveInfinity,
        negativeInfinity,
        denormal,
        hugePositive,
        hugeNegative,
        mixed
    };

    const char* burstName (const Burst burst)
    {
        switch (burst)
        {
            case Burst::none:
                return "none";
            case Burst::notANumber:
                return "NaN";
            case Burst::positiveInfinity:
                return "+inf";
            case Burst::negativeInfinity:
                return "-inf";
            case Burst::denormal:
                return "denormals";
            case Burst::hugePositive:
                return "+1e30";
            case Burst::hugeNegative:
                return "-1e30";
            case Burst::mixed:
                return "mixed NaN/inf/1e30/denormals";
        }

        return "?";
    }

    /** True for bursts whose samples are all finite: the output must stay finite through them. */
    bool isFiniteBurst (const Burst burst) { return burst == Burst::none || burst == Burst::denormal; }

    template <typename Sample>
    Sample badSample (const Burst burst, juce::Random& random)
    {
        switch (burst)
        {
            case Burst::notANumber:
                return std::numeric_limits<Sample>::quiet_NaN();
            case Burst::positiveInfinity:
                return std::numeric_limits<Sample>::infinity();
            case Burst::negativeInfinity:
                return -std::numeric_limits<Sample>::infinity();
            case Burst::denormal:
                return (random.nextBool() ? 1 : -1) * std::numeric_limits<Sample>::denorm_min() * static_cast<Sample> (1 + random.nextInt (1000));
            case Burst::hugePositive:
                return static_cast<Sample> (1.0e30);
            case Burst::hugeNegative:
                return static_cast<Sample> (-1.0e30);
            case Burst::mixed:
            {
                const Burst kinds[] = { Burst::notANumber, Burst::positiveInfinity, Burst::negativeInfinity, Burst::denormal, Burst::hugePositive, Burst::hugeNegative };
                return badSample<Sample> (kinds[random.nextInt (static_cast<int> (std::size (kinds)))], random);
            }
            case Burst::none:
                break;
        }

        return {};
    }

    /** Normalised values a careless or hostile host may send besides ordinary ones. */
    float hostileNormalisedValue (juce::Random& random)
    {
        const float values[] = { -1.0f,
                                 2.0f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 -0.0f,
                                 std::numeric_limits<float>::denorm_min(),
                                 1.0000001f,
                                 -1.0e30f,
                                 1.0e30f };
        return values[random.nextInt (static_cast<int> (std::size (values)))];
    }

    bool isLegalNormalised (const double value) { return std::isfinite (value) && value >= 0.0 && value <= 1.0; }

    //==============================================================================
    /** Failures by check, with the first few examples; filled from both threads. */
    class Findings
    {
    public:
        void add (const std::string& check, const juce::String& detail)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto& entry = entries[check];

            if (entry.count++ < 3)
                entry.examples.push_back (detail.toStdString());
        }

        void reportAsFailures (const juce::String& formatLabel) const
        {
            const std::lock_guard<std::mutex> lock (mutex);

            for (const auto& [check, entry] : entries)
            {
                std::string examples;

                for (const auto& example : entry.examples)
                    examples += "\n    e.g. " + example;

                ADD_FAILURE() << formatLabel << ": " << check << " (" << entry.count << " times)" << examples;
            }
        }

    private:
        struct Entry
        {
            long long count = 0;
            std::vector<std::string> examples;
        };

        mutable std::mutex mutex;
        std::map<std::string, Entry> entries;
    };

    struct Figures
    {
        std::atomic<long long> instances { 0 }, prepares { 0 }, layoutChanges { 0 }, unpreparedBlocks { 0 };
        std::atomic<long long> blocks { 0 }, samples { 0 }, longerThanPrepared { 0 }, parameterWrites { 0 }, hostileParameterWrites { 0 };
        std::atomic<long long> badBursts { 0 }, recoveriesChecked { 0 };
        std::atomic<long long> stateLoads { 0 }, corruptStateLoads { 0 }, hostileValueStateLoads { 0 }, concurrentStateLoads { 0 };
    };

    //==============================================================================
    /** Puts a plug-in block into the state a host of the format stores, the way the host's
        own state of the same instance carries it; see WrappedState for the two wrappings.
    */
    class HostStateWriter
    {
    public:
        HostStateWriter (const PluginFormatKind kindToUse, const juce::MemoryBlock& hostStateOfInstance)
            : kind (kindToUse), hostTemplate (hostStateOfInstance)
        {
        }

        juce::MemoryBlock wrap (const juce::MemoryBlock& pluginBlock) const { return WrappedState::withPluginBlock (kind, hostTemplate, pluginBlock); }

    private:
        const PluginFormatKind kind;
        const juce::MemoryBlock hostTemplate;
    };

    //==============================================================================
    /** One plug-in instance under the soak: its parameters, scratch audio and the checks
        that run after every block.
    */
    class SoakedInstance
    {
    public:
        SoakedInstance (HostedPlugin& pluginToUse, Findings& findingsToUse, Figures& figuresToUse, const juce::String& formatLabel)
            : plugin (pluginToUse), findings (findingsToUse), figures (figuresToUse), label (formatLabel)
        {
            for (size_t i = 0; i < numParameters; ++i)
                parameters[i] = plugin.findParameter (parameterGrids[i].id);

            for (auto& value : lastWritten)
                value = 0.0f;
        }

        bool allParametersFound() const
        {
            return std::all_of (parameters.begin(), parameters.end(), [] (auto* p)
                                { return p != nullptr; });
        }

        /** What the host last asked for, in the form prepare() takes. */
        struct Setup
        {
            double sampleRate = 44100.0;
            int maximumBlockSize = 512;
            bool doublePrecision = false;
            int channels = 2;
            bool prepared = false;
        };

        Setup setup;

        //==============================================================================
        /** One block as the audio thread plays it: automation, input, processing, checks. */
        void playBlock (juce::Random& random)
        {
            if (setup.doublePrecision)
                playBlockIn (random, doubleStorage);
            else
                playBlockIn (random, floatStorage);
        }

        /** Checks what the plug-in itself reports: the values in the state it writes. */
        void checkStateValues (const char* when)
        {
            const auto block = WrappedState::pluginBlock (plugin.format(), plugin.state());
            const auto xml = WrappedState::xmlOf (block);

            if (xml == nullptr)
            {
                findings.add ("the plug-in wrote a state block that does not read back", describe() + ", " + when);
                return;
            }

            for (const auto& grid : parameterGrids)
            {
                const auto text = xml->getStringAttribute (grid.id);
                char* end = nullptr;
                const auto value = std::strtod (text.toRawUTF8(), &end);

                if (text.isEmpty() || end == text.toRawUTF8() || ! isLegalNormalised (value))
                    findings.add ("a value in the plug-in's own state is outside [0, 1] or not a number",
                                  describe() + ", " + when + ": " + grid.id + "=\"" + text + "\"" + lastWrittenText (grid.id));
            }
        }

        /** The host's view of every parameter: finite and within [0, 1]. A value the host
            itself wrote out of range is left out: both JUCE hosts keep what they wrote in a
            cache of their own until the plug-in reports a change, so that reading echoes the
            host, not the plug-in (whose own values checkStateValues() reads). A switch the
            host once wrote a NaN to is checked like any other: it stores off, so no later
            parameter sync hands the NaN back.
        */
        void checkHostView (const char* when)
        {
            for (size_t i = 0; i < numParameters; ++i)
            {
                if (! isLegalNormalised (static_cast<double> (lastWritten[i].load())))
                    continue;

                const auto value = parameters[i]->getValue();

                if (! isLegalNormalised (static_cast<double> (value)))
                    findings.add ("a parameter reads outside [0, 1] or not finite in the host",
                                  describe() + ", " + when + ": " + parameterGrids[i].id + " reads " + juce::String (value)
                                      + lastWrittenText (parameterGrids[i].id));
            }
        }

        juce::String describe() const
        {
            return label + " " + (setup.channels == 1 ? "mono" : "stereo") + (setup.doublePrecision ? " double" : " float") + " at "
                   + juce::String (setup.sampleRate, 1) + " Hz (prepared for " + juce::String (setup.maximumBlockSize) + ")";
        }

    private:
        template <typename Sample>
        void playBlockIn (juce::Random& random, juce::AudioBuffer<Sample>& storage)
        {
            automate (random);

            const auto numSamples = pickBlockSize (random);
            const auto channels = plugin.numBufferChannels();
            juce::AudioBuffer<Sample> block (storage.getArrayOfWritePointers(), channels, numSamples);

            const auto burst = nextBurst (random);
            const auto amplitude = static_cast<Sample> (random.nextFloat());
            TestSignals::fillNoise (block, random, amplitude);

            if (burst != Burst::none)
            {
                // Anything from a few stray samples to the whole block.
                const auto density = random.nextInt (4) == 0 ? 1.0f : 0.02f + 0.3f * random.nextFloat();

                for (int channel = 0; channel < channels; ++channel)
                    for (int index = 0; index < numSamples; ++index)
                        if (random.nextFloat() < density)
                            block.setSample (channel, index, badSample<Sample> (burst, random));
            }

            {
                const juce::ScopedLock lock (plugin.instance().getCallbackLock());
                plugin.process (block);
            }

            ++figures.blocks;
            figures.samples += numSamples;

            if (setup.prepared && numSamples > setup.maximumBlockSize)
                ++figures.longerThanPrepared;

            if (! setup.prepared)
                ++figures.unpreparedBlocks;

            checkOutput (block, burst);
            checkHostView ("after a block");
            previousBurst = burst;
        }

        void automate (juce::Random& random)
        {
            for (int changes = 1 + random.nextInt (3); --changes >= 0;)
            {
                const auto index = static_cast<size_t> (random.nextInt (static_cast<int> (numParameters)));
                const auto hostile = random.nextInt (8) == 0;
                const auto isBypass = juce::String (parameterGrids[index].id) == "Bypass";
                auto value = random.nextFloat();

                if (hostile)
                    value = hostileNormalisedValue (random);
                else if (isBypass) // mostly running: a bypassed engine tests little
                    value = random.nextInt (10) == 0 ? 1.0f : 0.0f;

                parameters[index]->setValueNotifyingHost (value);
                lastWritten[index] = value;
                ++figures.parameterWrites;

                if (hostile)
                    ++figures.hostileParameterWrites;
            }
        }

        int pickBlockSize (juce::Random& random) const
        {
            const auto size = anyBlockSize (random);

            // JUCE's VST3 client overflows its scratch buffer with blocks longer than the
            // prepared maximum (BlocksLongerThanThePreparedMaximumLeaveTheHeapIntact): such
            // blocks would corrupt the rest of the run, so they are tested on their own.
            if (setup.prepared && plugin.format() == PluginFormatKind::vst3)
                return juce::jmin (size, setup.maximumBlockSize);

            return size;
        }

        int anyBlockSize (juce::Random& random) const
        {
            switch (random.nextInt (20))
            {
                case 0:
                    return 0;
                case 1:
                case 2:
                case 3:
                    return 1 + random.nextInt (16);
                case 4:
                case 5:
                    return largestBlock - random.nextInt (64); // near the largest a host sends
                case 6:
                case 7:
                case 8:
                case 9:
                    return 1 + random.nextInt (largestBlock);
                default:
                    return 1 + random.nextInt (juce::jmax (1, setup.maximumBlockSize));
            }
        }

        Burst nextBurst (juce::Random& random)
        {
            if (burstBlocksLeft > 0)
            {
                --burstBlocksLeft;
                return currentBurst;
            }

            if (random.nextInt (12) != 0)
                return Burst::none;

            currentBurst = static_cast<Burst> (1 + random.nextInt (static_cast<int> (Burst::mixed)));
            burstBlocksLeft = random.nextInt (3);
            ++figures.badBursts;
            return currentBurst;
        }

        template <typename Sample>
        void checkOutput (const juce::AudioBuffer<Sample>& block, const Burst burst)
        {
            if (! isFiniteBurst (burst) || block.getNumSamples() == 0 || ! setup.prepared)
                return;

            const auto afterBadBurst = ! isFiniteBurst (previousBurst);

            if (afterBadBurst)
                ++figures.recoveriesChecked;

            if (TestSignals::allFinite (block))
                return;

            const auto detail = describe() + ", block of " + juce::String (block.getNumSamples()) + ", input " + burstName (burst)
                                + ", previous block " + burstName (previousBurst) + nonFiniteWritesText();

            if (nonFiniteWritesText().isNotEmpty())
                findings.add ("output not finite for finite input after the host wrote a non-finite parameter value", detail);
            else if (afterBadBurst)
                findings.add ("output not finite in the first block after a bad input burst", detail);
            else
                findings.add ("output not finite for finite input", detail);
        }

        juce::String lastWrittenText (const juce::String& id) const
        {
            for (size_t i = 0; i < numParameters; ++i)
                if (id == parameterGrids[i].id)
                    return " (host last wrote " + juce::String (lastWritten[i].load()) + ")";

            return {};
        }

        juce::String nonFiniteWritesText() const
        {
            juce::String text;

            for (size_t i = 0; i < numParameters; ++i)
                if (! std::isfinite (lastWritten[i].load()))
                    text << (text.isEmpty() ? "; last host writes: " : ", ") << parameterGrids[i].id << "=" << juce::String (lastWritten[i].load());

            return text;
        }

        HostedPlugin& plugin;
        Findings& findings;
        Figures& figures;
        const juce::String label;
        std::array<juce::AudioProcessorParameter*, numParameters> parameters {};
        std::array<std::atomic<float>, numParameters> lastWritten {};
        juce::AudioBuffer<float> floatStorage { 2, largestBlock };
        juce::AudioBuffer<double> doubleStorage { 2, largestBlock };
        Burst currentBurst = Burst::none, previousBurst = Burst::none;
        int burstBlocksLeft = 0;
    };
} // namespace

class Soak : public HostFixture
{
protected:
    struct Run
    {
        Findings findings;
        Figures figures;
    };

    static double pickSampleRate (juce::Random& random)
    {
        if (random.nextInt (4) == 0) // any rate in the range, odd ones included
            return 8000.0 + random.nextDouble() * (384000.0 - 8000.0);

        return commonSampleRates[random.nextInt (static_cast<int> (std::size (commonSampleRates)))];
    }

    /** A new layout, precision and rate, as a host sets up a plug-in between runs. */
    void pickSetup (juce::Random& random, HostedPlugin& plugin, SoakedInstance& soaked, Figures& figures) const
    {
        auto next = soaked.setup;
        const auto vst3 = GetParam() == PluginFormatKind::vst3;

        // The LV2 under test is the stereo plug-in, in single precision.
        next.channels = vst3 && random.nextBool() ? 1 : 2;
        next.doublePrecision = vst3 && random.nextBool();
        next.sampleRate = pickSampleRate (random);
        next.maximumBlockSize = preparedMaxima[random.nextInt (static_cast<int> (std::size (preparedMaxima)))];

        if (next.channels != plugin.numInputChannels())
            ++figures.layoutChanges;

        const auto set = next.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        EXPECT_TRUE (plugin.setLayout (set, set)) << soaked.describe();
        next.prepared = soaked.setup.prepared;
        soaked.setup = next;
    }

    /** Audio on a second thread while this (message) thread loads state blocks. */
    void playWhileLoadingState (juce::Random& random, HostedPlugin& plugin, SoakedInstance& soaked, const HostStateWriter& writer, Run& run) const
    {
        std::atomic<int> blocksDone { 0 };
        std::atomic<bool> finished { false };
        juce::Random audioRandom (random.nextInt64());

        std::thread audioThread ([&]
                                 {
            for (int block = 0; block < concurrentBlocksPerCycle; ++block)
            {
                soaked.playBlock (audioRandom);
                ++blocksDone;
            }

            finished = true; });

        for (int load = 0; load < stateLoadsPerCycle; ++load)
        {
            // Spread the loads over the audio run.
            const auto due = (load + 1) * concurrentBlocksPerCycle / (stateLoadsPerCycle + 1);

            while (blocksDone.load() < due && ! finished.load())
                std::this_thread::yield();

            if (! finished.load())
                ++run.figures.concurrentStateLoads;

            loadRandomState (random, plugin, soaked, writer, run);
        }

        audioThread.join();
    }

    static void loadRandomState (juce::Random& random, HostedPlugin& plugin, SoakedInstance& soaked, const HostStateWriter& writer, Run& run)
    {
        const auto values = StateBlocks::randomValues (random);
        const auto valid = StateBlocks::valid (values);
        auto block = valid;
        bool valuesOnly = false;

        if (random.nextInt (3) != 0)
        {
            block = StateBlocks::damaged (random, valid, valuesOnly);

            if (valuesOnly)
                ++run.figures.hostileValueStateLoads;
            else
                ++run.figures.corruptStateLoads;
        }

        plugin.setState (writer.wrap (block));
        ++run.figures.stateLoads;
        soaked.checkStateValues ("after a state load");
    }

    /** The run's end: a last valid block, refused ones after it, a new preparation; the
        plug-in must then hold exactly the last valid block's values.
    */
    void checkEndsWithLastGivenState (juce::Random& random, HostedPlugin& plugin, SoakedInstance& soaked, const HostStateWriter& writer, Run& run) const
    {
        const auto values = StateBlocks::randomValues (random);
        const auto valid = StateBlocks::valid (values);
        plugin.setState (writer.wrap (valid));
        ++run.figures.stateLoads;

        for (int refused = 1 + random.nextInt (3); --refused >= 0;)
        {
            plugin.setState (writer.wrap (StateBlocks::refused (random, valid)));
            ++run.figures.stateLoads;
            ++run.figures.corruptStateLoads;
        }

        plugin.release();
        plugin.prepare (soaked.setup.sampleRate, soaked.setup.maximumBlockSize, soaked.setup.doublePrecision);
        ++run.figures.prepares;

        // JUCE's LV2 host hears of the plug-in's values inside a processing call.
        const auto silentBlock = juce::jmin (64, soaked.setup.maximumBlockSize);

        if (soaked.setup.doublePrecision)
        {
            juce::AudioBuffer<double> silence (plugin.numBufferChannels(), silentBlock);
            silence.clear();
            plugin.process (silence);
        }
        else
        {
            juce::AudioBuffer<float> silence (plugin.numBufferChannels(), silentBlock);
            silence.clear();
            plugin.process (silence);
        }

        const auto xml = WrappedState::xmlOf (WrappedState::pluginBlock (GetParam(), plugin.state()));

        if (xml == nullptr)
        {
            run.findings.add ("the plug-in wrote a state block that does not read back", soaked.describe() + ", at the end of a run");
            return;
        }

        for (size_t i = 0; i < numParameters; ++i)
        {
            const auto* id = parameterGrids[i].id;
            const auto saved = xml->getDoubleAttribute (id, -1.0);
            const auto seen = plugin.parameterValue (id);
            const auto expected = static_cast<double> (values[i]);

            if (! (std::abs (saved - expected) < 1.0e-6))
                run.findings.add ("the state at the end of a run is not the last valid state loaded",
                                  soaked.describe() + ": " + id + " saved as " + juce::String (saved, 9) + ", last loaded " + juce::String (expected, 9));

            // JUCE's LV2 host refreshes its parameter view only from the plug-in's change
            // messages, which a load that leaves a value as it was does not send; its view
            // is checked for range after every block instead. The VST3 host re-reads every
            // parameter after a load, but a value the plug-in did not change may still be the
            // off-grid one the host wrote: it must mean the same setting.
            const auto steps = static_cast<double> (parameterGrids[i].steps);
            const auto sameSetting = steps == 1.0 ? (seen >= 0.5f) == (expected >= 0.5)
                                                  : std::abs (static_cast<double> (seen) - expected) <= 0.5 / steps + 1.0e-6;

            if (GetParam() == PluginFormatKind::vst3 && ! sameSetting)
                run.findings.add ("the host's parameters at the end of a run are not the last valid state loaded",
                                  soaked.describe() + ": " + id + " reads " + juce::String (seen, 9) + ", last loaded " + juce::String (expected, 9));
        }
    }

    void soakOneInstance (juce::Random& random, Run& run) const
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        ++run.figures.instances;

        SoakedInstance soaked (*plugin, run.findings, run.figures, formatName (GetParam()));
        ASSERT_TRUE (soaked.allParametersFound());
        const HostStateWriter writer (GetParam(), plugin->state());

        // A host that processes before it prepares (JUCE's VST3 host drops such blocks).
        if (random.nextBool())
            for (int block = random.nextInt (3); --block >= 0;)
                soaked.playBlock (random);

        for (int cycle = 0; cycle < cyclesPerInstance; ++cycle)
        {
            pickSetup (random, *plugin, soaked, run.figures);
            plugin->prepare (soaked.setup.sampleRate, soaked.setup.maximumBlockSize, soaked.setup.doublePrecision);
            soaked.setup.prepared = true;
            ++run.figures.prepares;

            for (int block = 0; block < blocksPerCycle; ++block)
            {
                soaked.playBlock (random);

                if (block % 4 == 0)
                    soaked.checkStateValues ("after a block");

                // Some hosts prepare again without releasing, e.g. for a new rate.
                if (random.nextInt (64) == 0)
                {
                    soaked.setup.sampleRate = pickSampleRate (random);
                    plugin->prepare (soaked.setup.sampleRate, soaked.setup.maximumBlockSize, soaked.setup.doublePrecision);
                    ++run.figures.prepares;
                }
            }

            playWhileLoadingState (random, *plugin, soaked, writer, run);

            if (cycle + 1 < cyclesPerInstance)
            {
                plugin->release();
                soaked.setup.prepared = false;
            }
        }

        checkEndsWithLastGivenState (random, *plugin, soaked, writer, run);
        plugin->release();
    }
};

TEST_P (Soak, SurvivesAHostileHostAndEndsWithTheLastStateGiven)
{
    // A hostile host trips the framework's assertions on purpose, in a Debug build: NaN
    // written to parameters (juce_NormalisableRange.h).
    const test::ExpectedAssertions aHostileHost;
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    juce::Random random (GetParam() == PluginFormatKind::vst3 ? 0x5eed0001 : 0x5eed0002);
    Run run;

    for (int instance = 0; instance < instancesPerRun; ++instance)
    {
        SCOPED_TRACE ("instance " + juce::String (instance));
        soakOneInstance (random, run);

        if (HasFatalFailure())
            break;
    }

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    const auto& f = run.figures;
    std::cout << "[soak] " << formatName (GetParam()) << ": " << f.instances.load() << " instances, " << f.prepares.load() << " prepares, "
              << f.layoutChanges.load() << " layout changes, " << f.blocks.load() << " blocks (" << f.unpreparedBlocks.load() << " before any prepare, "
              << f.longerThanPrepared.load() << " longer than prepared), " << f.samples.load() << " samples per channel, " << f.parameterWrites
              << " parameter writes (" << f.hostileParameterWrites.load() << " out of range or not finite), " << f.badBursts.load() << " bad bursts ("
              << f.recoveriesChecked.load() << " recoveries checked), " << f.stateLoads.load() << " state loads (" << f.corruptStateLoads.load() << " corrupt, "
              << f.hostileValueStateLoads.load() << " with hostile values, " << f.concurrentStateLoads.load() << " while audio ran), "
              << juce::String (seconds, 1) << " s" << std::endl;

    run.findings.reportAsFailures (formatName (GetParam()));
}

TEST_P (Soak, BlocksLongerThanThePreparedMaximumLeaveTheHeapIntact)
{
    // Hosts do send longer blocks than they prepared for. A plug-in that copies them into
    // buffers sized at preparation writes past the end of the heap block; glibc notices the
    // damaged heap at a later allocation or free and ends the process, so the blocks are
    // played in a child process that must exit cleanly.
    // The VST3 protocol makes the prepared maximum a promise the host keeps, and JUCE 7.0.5's
    // VST3 client copies each block into buffers of that size before the plug-in sees it, so
    // an over-long VST3 block is a host fault the plug-in cannot reach. The plug-in's own
    // handling of long blocks is covered here through the LV2 and in the unit tests.
    if (GetParam() == PluginFormatKind::vst3)
        GTEST_SKIP() << "over-long blocks break the VST3 protocol before they reach the plug-in";

    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto playLongBlocks = [this]
    {
        // The LV2 wrapper cuts an over-long block into slices of the prepared maximum, so
        // nothing here trips an assertion: one that fires is a fault, and ends the run.
        for (const auto doublePrecision : { false, true })
        {
            if (doublePrecision && GetParam() == PluginFormatKind::lv2)
                continue;

            auto plugin = loadPlugin();

            if (plugin == nullptr || ! plugin->setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()))
                std::_Exit (2);

            plugin->prepare (48000.0, 16, doublePrecision);
            juce::Random random (7);

            for (int block = 0; block < 4; ++block)
            {
                std::vector<std::unique_ptr<char[]>> churn; // allocations between blocks, as a host makes

                for (int i = 0; i < 64; ++i)
                    churn.emplace_back (new char[static_cast<size_t> (16 + random.nextInt (4096))]);

                if (doublePrecision)
                {
                    juce::AudioBuffer<double> buffer (2, largestBlock);
                    TestSignals::fillNoise (buffer, random, 0.5);
                    plugin->process (buffer);
                }
                else
                {
                    juce::AudioBuffer<float> buffer (2, largestBlock);
                    TestSignals::fillNoise (buffer, random, 0.5f);
                    plugin->process (buffer);
                }
            }

            plugin->release();
            plugin.reset();
        }

        std::_Exit (0);
    };

    EXPECT_EXIT (playLongBlocks(), ::testing::ExitedWithCode (0), "")
        << "blocks of " << largestBlock << " samples after preparing for 16 damaged the process";
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin,
                          Soak,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          formatTestName);
} // namespace qb4t7::host
