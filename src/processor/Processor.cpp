// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Processor.h"

#include "Parameters.h"
#include "PluginState.h"
#include "editor/Editor.h"
#include "look/EmbeddedTypeface.h"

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

    // Scratch space exists from the start, so a host that processes before preparing still
    // gets audio without an allocation on its audio thread.
    const EngineParts parts { { *meterOut,
                                *meterGainReduction,
                                { { { *sideChainFilterLeft, *compressorLeft, *saturationLeft },
                                    { *sideChainFilterRight, *compressorRight, *saturationRight } } } } };

    engine = std::make_unique<Engine> (parts,
                                       meterValues,
                                       Engine::Precisions::singleAndDouble,
                                       defaultScratchCapacity);

    // The panel font is registered when the plug-in is loaded, not when the first editor opens.
    // Not during static initialisation: the font machinery needs the framework's own statics.
    embeddedTypeface();

    const auto* input = getBus (true, 0);
    const auto* output = getBus (false, 0);
    isMono = (input != nullptr && input->getNumberOfChannels() == 1)
             || (input == nullptr && output != nullptr && output->getNumberOfChannels() == 1);
}

Processor::~Processor()
{
    // The engine refers to its parts, which go in the order they were made; the base then
    // deletes the parameters.
    engine.reset();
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
    engine->prepare (newSampleRate, juce::jlimit (defaultScratchCapacity, largestScratchCapacity, maximumExpectedSamplesPerBlock));
    sampleRate = engine->getSampleRate();
}

void Processor::reset()
{
    engine->reset();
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

template <typename Sample>
void Processor::process (juce::AudioBuffer<Sample>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numBufferChannels = buffer.getNumChannels();
    const auto mainChannels = getChannelCountOfBus (true, 0);

    // A buffer with fewer channels than its bus (a host's fault) is processed as far as it goes.
    const auto numChannels = juce::jmax (0, juce::jmin (mainChannels == 1 ? 1 : 2, mainChannels, numBufferChannels));
    std::array<Sample*, 2> channels {};
    for (int ch = 0; ch < numChannels; ++ch)
        channels[static_cast<size_t> (ch)] = buffer.getWritePointer (ch);

    // The jitter draws from the framework's generator, whose state is its seed.
    auto jitterState = static_cast<std::uint64_t> (random.getSeed());

    if (! engine->process (channels.data(), numChannels, numSamples, Parameters::readControls (*this), bypassParam->get(), jitterState))
        return; // bypassed: the buffer as it came

    random.setSeed (static_cast<juce::int64> (jitterState));
    isMono.store (mainChannels == 1, std::memory_order_relaxed);

    for (auto ch = getTotalNumInputChannels(); ch < juce::jmin (getTotalNumOutputChannels(), numBufferChannels); ++ch)
        buffer.clear (ch, 0, numSamples);
}
} // namespace qb4t7

// The factory every plug-in format calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qb4t7::Processor();
}
