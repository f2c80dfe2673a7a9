// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Processor.h"

#include "Parameters.h"
#include "PluginState.h"
#include "editor/Editor.h"
#include "look/EmbeddedTypeface.h"

#include <cmath>

namespace qb4t7
{
namespace
{
    constexpr int defaultScratchCapacity = 2048;
    constexpr int largestScratchCapacity = 16384;
} // namespace

Processor::Processor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    meterValues[gainReductionReading].store (1.0);
    meterValues[outputReading].store (0.0);

    Parameters::addTo (*this);

    meterOut = std::make_unique<MeterBallistics>();
    meterGainReduction = std::make_unique<MeterBallistics>();
    saturationLeft = std::make_unique<SaturationStage>();
    compressorLeft = std::make_unique<CompressorChannel>();
    sideChainFilterLeft = std::make_unique<SidechainFilter>();
    saturationRight = std::make_unique<SaturationStage>();
    compressorRight = std::make_unique<CompressorChannel>();
    sideChainFilterRight = std::make_unique<SidechainFilter>();

    signalPath = std::make_unique<SignalPath> (EngineObjects { *meterOut, *meterGainReduction, *compressorLeft, *compressorRight, *saturationLeft, *saturationRight, *sideChainFilterLeft, *sideChainFilterRight },
                                               meterValues);

    // The panel font is registered when the plug-in is loaded, not when the first editor opens.
    // Not during static initialisation: the font machinery needs the framework's own statics.
    embeddedTypeface();

    // Scratch space exists from the start, so a host that processes before preparing
    // still gets audio without an allocation on its audio thread.
    signalPath->setCapacity (defaultScratchCapacity);

    const auto* input = getBus (true, 0);
    const auto* output = getBus (false, 0);
    isMono = (input != nullptr && input->getNumberOfChannels() == 1)
             || (input == nullptr && output != nullptr && output->getNumberOfChannels() == 1);
}

Processor::~Processor()
{
    // The path refers to the engine objects, which go in the order they were made; the base
    // then deletes the parameters.
    signalPath.reset();
    meterOut.reset();
    meterGainReduction.reset();
    saturationLeft.reset();
    compressorLeft.reset();
    sideChainFilterLeft.reset();
    saturationRight.reset();
    compressorRight.reset();
    sideChainFilterRight.reset();
}

const juce::String Processor::getName() const { return "QB4T7"; }
void Processor::releaseResources() {}
bool Processor::supportsDoublePrecisionProcessing() const { return true; }
double Processor::getTailLengthSeconds() const { return 0.0; }
bool Processor::acceptsMidi() const { return false; }
bool Processor::producesMidi() const { return false; }
bool Processor::hasEditor() const { return true; }
int Processor::getNumPrograms() { return 1; }
int Processor::getCurrentProgram() { return 0; }
void Processor::setCurrentProgram (int) {}
const juce::String Processor::getProgramName (int) { return {}; }
void Processor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    PluginState::save (*this, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    PluginState::restore (*this, data, sizeInBytes);
}

//==============================================================================
void Processor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that reports no usable rate keeps the engine on the last good one.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = static_cast<float> (newSampleRate);

    const auto fs = static_cast<double> (sampleRate);
    meterOut->design (5.0, 300.0, 300.0, fs);
    meterGainReduction->design (40.0, 1.0, 300.0, fs);

    signalPath->setCapacity (juce::jlimit (defaultScratchCapacity, largestScratchCapacity, maximumExpectedSamplesPerBlock));
    reset();
}

void Processor::reset()
{
    meterOut->reset();
    meterGainReduction->reset();
    saturationLeft->reset();
    compressorLeft->reset();
    sideChainFilterLeft->reset();
    saturationRight->reset();
    compressorRight->reset();
    sideChainFilterRight->reset();
}

//==============================================================================
void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer);
}

void Processor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    process (buffer);
}

const EngineSettings& Processor::currentSettings() noexcept
{
    const auto controls = Parameters::readControls (*this);
    const auto rate = static_cast<double> (sampleRate);

    if (! settingsValid || controls != settings.controls || rate != settings.sampleRate)
    {
        settings = EngineSettings::derive (controls, rate);
        signalPath->configure (settings);
        settingsValid = true;
    }

    return settings;
}

template <typename Sample>
void Processor::process (juce::AudioBuffer<Sample>& buffer)
{
    // Setting the modes costs far more than reading them, and a host's audio thread keeps them.
    if (! juce::FloatVectorOperations::areDenormalsDisabled())
        juce::FloatVectorOperations::disableDenormalisedNumberSupport();

    lastBlockLowestGain = 1.0;

    if (bypassParam->get())
        return;

    const auto& blockSettings = currentSettings();
    const auto numSamples = buffer.getNumSamples();
    const auto numBufferChannels = buffer.getNumChannels();

    for (auto ch = getTotalNumInputChannels(); ch < juce::jmin (getTotalNumOutputChannels(), numBufferChannels); ++ch)
        buffer.clear (ch, 0, numSamples);

    const auto mainChannels = getChannelCountOfBus (true, 0);
    isMono.store (mainChannels == 1, std::memory_order_relaxed);

    // A buffer with fewer channels than its bus (a host's fault) is processed as far as it goes.
    const auto numChannels = juce::jmin (mainChannels == 1 ? 1 : 2, mainChannels, numBufferChannels);

    // A buffer with no channels at all has nothing to process, and the engine's state stays
    // as it was.
    if (numChannels == 0)
        return;

    std::array<Sample*, 2> channels {};
    for (int ch = 0; ch < numChannels; ++ch)
        channels[static_cast<size_t> (ch)] = buffer.getWritePointer (ch);

    // The jitter draws from the framework's generator, whose state is its seed.
    auto jitterState = static_cast<std::uint64_t> (random.getSeed());
    lastBlockLowestGain = signalPath->process (channels.data(), numChannels, numSamples, blockSettings, jitterState);
    random.setSeed (static_cast<juce::int64> (jitterState));
}
} // namespace qb4t7

// The factory every plug-in format calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qb4t7::Processor();
}
