// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Processor.h"

#include "Parameters.h"
#include "StateBlock.h"
#include "dsp/JitterGenerator.h"
#include "editor/Editor.h"
#include "look/EmbeddedTypeface.h"
#include "text/ParameterText.h"

#include <cmath>

namespace qb4t7
{
namespace
{
    constexpr int defaultScratchCapacity = 2048;
    constexpr int largestScratchCapacity = 16384;

    // 10^(-1.1/20), 10^(1.5/20) and 10^(-75/20) in single precision.
    constexpr float inputTrim = 0.88104886f;
    constexpr float outputTrim = 1.1885022f;
    constexpr float jitterDepth = 0.00017782794f;

    // 10^(14.5/20): the output needle's scale.
    constexpr double outMeterScale = 5.308844442309884;

    /** A normalised value read from the saved state: text that is not a number, or reads
        as NaN, counts as 0; anything else is clamped into 0 to 1.
    */
    float normalisedFromState (const std::string& text)
    {
        const auto value = static_cast<float> (leadingNumber (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))));
        return juce::jlimit (0.0f, 1.0f, value);
    }

    /** The largest of the samples and zero, a NaN passed over, as juce::jmax with the running
        peak first finds it; kept as eight running peaks, so the comparisons do not wait on
        one another. The samples' order does not change a maximum, and a sample's conversion
        to double keeps its order.
    */
    template <typename Sample>
    double peakOf (const Sample* samples, int numSamples) noexcept
    {
        constexpr int runs = 8;
        Sample peaks[runs] {};
        int i = 0;

        for (; i + runs <= numSamples; i += runs)
            for (int k = 0; k < runs; ++k)
                peaks[k] = juce::jmax (peaks[k], samples[i + k]);

        for (; i < numSamples; ++i)
            peaks[0] = juce::jmax (peaks[0], samples[i]);

        auto peak = Sample (0);
        for (const auto p : peaks)
            peak = juce::jmax (peak, p);

        return static_cast<double> (peak);
    }

    /** The output needle's input: the left channel's magnitude plus half the right's. */
    template <typename Sample>
    double outputMeterInput (const Sample* const* channels, int numChannels, int i) noexcept
    {
        auto x = std::abs (static_cast<double> (channels[0][i]));

        if (numChannels > 1)
            x += 0.5 * std::abs (static_cast<double> (channels[1][i]));

        return x;
    }

    /** Gain (unless null: the samples have theirs), Output, jitter and Mix for a run of
        one channel's samples.
    */
    template <typename Sample>
    void finishChannel (Sample* __restrict samples, const Sample* __restrict dry, const Sample* __restrict gains, const float* __restrict factors, Sample outputGain, Sample mix, int numSamples) noexcept
    {
        const auto finish = [&] (int i, Sample s) noexcept
        {
            s *= outputGain;
            s *= static_cast<Sample> (factors[i]);
            samples[i] = dry[i] + (s - dry[i]) * mix;
        };

        if (gains != nullptr)
            for (int i = 0; i < numSamples; ++i)
                finish (i, samples[i] * gains[i]);
        else
            for (int i = 0; i < numSamples; ++i)
                finish (i, samples[i]);
    }
} // namespace

Processor::Processor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    meterValues[gainReductionReading].store (1.0);
    meterValues[outputReading].store (0.0);

    addParameter (inputParam = Parameters::makeDecibelFloat ("Input", -20.0f, 20.0f, -8.0f));
    addParameter (outputParam = Parameters::makeDecibelFloat ("Output", -20.0f, 20.0f, 8.0f));
    addParameter (deepParam = Parameters::makeSwitch ("Deep"));
    addParameter (relaxedParam = Parameters::makeSwitch ("Relaxed"));
    addParameter (dualMonoParam = Parameters::makeSwitch ("DualMono"));
    addParameter (negativeParam = Parameters::makeSwitch ("Negative"));
    addParameter (mixParam = Parameters::makeDecibelFloat ("Mix", 0.0f, 100.0f, 100.0f));
    addParameter (meterTypeParam = Parameters::makeMeterType());
    addParameter (bypassParam = Parameters::makeSwitch ("Bypass"));

    meterOut = std::make_unique<MeterBallistics>();
    meterGainReduction = std::make_unique<MeterBallistics>();
    saturationLeft = std::make_unique<SaturationStage>();
    compressorLeft = std::make_unique<CompressorChannel>();
    sideChainFilterLeft = std::make_unique<SidechainFilter>();
    saturationRight = std::make_unique<SaturationStage>();
    compressorRight = std::make_unique<CompressorChannel>();
    sideChainFilterRight = std::make_unique<SidechainFilter>();

    // The panel font is registered when the plug-in is loaded, not when the first editor opens.
    // Not during static initialisation: the font machinery needs the framework's own statics.
    embeddedTypeface();

    // Scratch space exists from the start, so a host that processes before preparing
    // still gets audio without an allocation on its audio thread.
    resizeScratch (defaultScratchCapacity);

    const auto* input = getBus (true, 0);
    const auto* output = getBus (false, 0);
    isMono = (input != nullptr && input->getNumberOfChannels() == 1)
             || (input == nullptr && output != nullptr && output->getNumberOfChannels() == 1);
}

Processor::~Processor()
{
    // Engine objects go in the order they were made; the base then deletes the parameters.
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

//==============================================================================
void Processor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that reports no usable rate keeps the engine on the last good one.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = static_cast<float> (newSampleRate);

    const auto fs = static_cast<double> (sampleRate);
    meterOut->design (5.0, 300.0, 300.0, fs);
    meterGainReduction->design (40.0, 1.0, 300.0, fs);

    resizeScratch (juce::jlimit (defaultScratchCapacity, largestScratchCapacity, maximumExpectedSamplesPerBlock));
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

void Processor::resizeScratch (int capacity)
{
    if (capacity == scratchCapacity)
        return;

    floatScratch.resize (capacity);
    doubleScratch.resize (capacity);
    scratchCapacity = capacity;
}

//==============================================================================
void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAnyPrecision (buffer, floatScratch);
}

void Processor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processAnyPrecision (buffer, doubleScratch);
}

juce::int64 Processor::skipAhead (juce::int64 seed, int steps) noexcept
{
    const auto step = jitter::stepsOf (static_cast<std::uint64_t> (juce::jmax (0, steps)));
    return static_cast<juce::int64> (jitter::advance (static_cast<std::uint64_t> (seed), step));
}

Processor::BlockParameters Processor::configureEngine()
{
    const auto relaxed = relaxedParam->get();
    const auto negative = negativeParam->get();
    const auto position = inputParam->convertTo0to1 (inputParam->get());
    const auto mixPercent = mixParam->get();
    const auto inputDb = inputParam->get();
    const auto outputDb = outputParam->get();
    const auto deep = deepParam->get();
    const auto fs = static_cast<double> (sampleRate);

    saturationLeft->configure (fs);
    saturationRight->configure (fs);

    const auto settings = deriveSettings (static_cast<double> (position), relaxed, negative);
    compressorLeft->configure (settings, fs);
    compressorRight->configure (settings, fs);

    sideChainFilterLeft->configure (deep, fs);
    sideChainFilterRight->configure (deep, fs);

    BlockParameters block;
    block.inputGain = std::pow (10.0f, inputDb * 0.05f) * inputTrim;
    block.outputGain = std::pow (10.0f, outputDb * 0.05f) * outputTrim;
    block.mix = mixPercent * 0.01f;
    block.dualMono = dualMonoParam->get();
    block.meterType = meterTypeParam->getIndex();
    return block;
}

template <typename Sample>
void Processor::processAnyPrecision (juce::AudioBuffer<Sample>& buffer, Scratch<Sample>& scratch)
{
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    lastBlockLowestGain = 1.0;

    if (bypassParam->get())
        return;

    const auto block = configureEngine();
    const auto numSamples = buffer.getNumSamples();
    const auto numBufferChannels = buffer.getNumChannels();

    for (auto ch = getTotalNumInputChannels(); ch < juce::jmin (getTotalNumOutputChannels(), numBufferChannels); ++ch)
        buffer.clear (ch, 0, numSamples);

    const auto mainChannels = getChannelCountOfBus (true, 0);
    isMono = mainChannels == 1;

    // A buffer with fewer channels than its bus (a host's fault) is processed as far as it goes.
    const auto numChannels = juce::jmin (isMono ? 1 : 2, mainChannels, numBufferChannels);
    const auto isStereo = numChannels == 2;

    // A buffer with no channels at all has nothing to process, and the engine's state stays
    // as it was.
    if (numChannels == 0)
        return;

    std::array<Sample*, 2> channels {};
    for (int ch = 0; ch < numChannels; ++ch)
        channels[static_cast<size_t> (ch)] = buffer.getWritePointer (ch);

    auto sideChainPeak = 0.0;
    auto lowestGain = 1.0;
    std::optional<double> grNeedleValue;
    int done = 0;

    // The jitter draws the generator for the whole of channel 0, then for channel 1; the
    // right channel's draws start from a copy of the generator skipped ahead by one block.
    std::array<juce::int64, 2> jitterSeeds { random.getSeed(), skipAhead (random.getSeed(), numSamples) };

    // Blocks longer than the scratch space run in slices; a block of zero samples still
    // runs once, so the running compressors report no gain reduction for it.
    do
    {
        const auto length = juce::jmin (scratchCapacity, numSamples - done);
        std::array<Sample*, 2> slice { channels[0] + done, channels[1] != nullptr ? channels[1] + done : nullptr };

        grNeedleValue = processSlice (slice.data(), numChannels, length, isStereo, length == numSamples, block, scratch, jitterSeeds, sideChainPeak);

        lowestGain = juce::jmin (lowestGain, compressorLeft->getMinGain());
        if (block.dualMono && isStereo)
            lastBlockLowestGain = juce::jmin (lastBlockLowestGain, compressorRight->getMinGain());
        done += length;
    } while (done < numSamples);

    lastBlockLowestGain = juce::jmin (lastBlockLowestGain, lowestGain);

    random.setSeed (jitterSeeds[static_cast<size_t> (numChannels - 1)]);
    updateMeters (numSamples, block.meterType, sideChainPeak, lowestGain, grNeedleValue);

    recoverFromNonFiniteState();
}

template <typename Sample>
std::optional<double> Processor::processSlice (Sample* const* channels, int numChannels, int numSamples, bool isStereo, bool wholeBlock, const BlockParameters& block, Scratch<Sample>& scratch, std::array<juce::int64, 2>& jitterSeeds, double& sideChainPeak)
{
    using FVO = juce::FloatVectorOperations;

    const auto inputGain = static_cast<Sample> (block.inputGain);
    const auto outputGain = static_cast<Sample> (block.outputGain);
    const auto mix = static_cast<Sample> (block.mix);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        FVO::copy (scratch.dry.getWritePointer (ch), channels[ch], numSamples);
        FVO::multiply (channels[ch], inputGain, numSamples);
        FVO::copy (scratch.sideChain.getWritePointer (ch), channels[ch], numSamples);
    }

    // The two detectors' filters run side by side, like the saturation stages below.
    if (numChannels == 2)
        SidechainFilter::processPair (*sideChainFilterLeft, *sideChainFilterRight, scratch.sideChain.getWritePointer (0), scratch.sideChain.getWritePointer (1), numSamples);
    else
        sideChainFilterLeft->process (scratch.sideChain.getWritePointer (0), numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        FVO::abs (scratch.sideChain.getWritePointer (ch), scratch.sideChain.getReadPointer (ch), numSamples);

    if (isStereo)
    {
        auto* left = scratch.sideChain.getWritePointer (0);
        auto* right = scratch.sideChain.getWritePointer (1);
        const auto dualMono = dualMonoParam->get();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto m = juce::jmax (left[i], right[i]);

            if (! dualMono)
                left[i] = right[i] = m;
        }
    }

    // The saturation stages run alongside the first compressor's gain computer: the stages'
    // feedback loops are long chains of dependent steps, and the gain computer's independent
    // arithmetic fills the time the processor would otherwise spend waiting on them. The two
    // channels are independent here, so their stages also run side by side; every result is
    // as if each stage ran alone.
    typename SaturationStage::template Lanes<Sample> saturation (*saturationLeft, numChannels == 2 ? saturationRight.get() : nullptr);

    // Each channel's jitter is drawn beside the saturation too: the generator's steps are
    // integer work, which the processor runs in the shadow of the stages' chain, and the
    // finishing pass then has no chain of its own to wait on. Channel 1 draws from its own
    // copy of the generator, skipped ahead, so the numbers and their order are the same as
    // drawing channel 0's whole block and then channel 1's.
    std::array<std::uint64_t, 2> jitterStates { static_cast<std::uint64_t> (jitterSeeds[0]), static_cast<std::uint64_t> (jitterSeeds[1]) };
    auto* jitterLeft = scratch.jitter.getWritePointer (0);
    auto* jitterRight = scratch.jitter.getWritePointer (1);
    const auto saturate = [&, stereo = numChannels == 2] (int start, int count) noexcept
    {
        for (int i = start; i < start + count; ++i)
        {
            saturation.step (channels[0], channels[1], i);
            jitterLeft[i] = 1.0f + jitter::next (jitterStates[0]) * jitterDepth;
            if (stereo)
                jitterRight[i] = 1.0f + jitter::next (jitterStates[1]) * jitterDepth;
        }
    };

    const auto independent = block.dualMono || ! isStereo;
    const auto* sideChainLeft = scratch.sideChain.getReadPointer (0);
    auto* gains = scratch.gains.getWritePointer (0);

    if (! independent)
        compressorLeft->computeGains (sideChainLeft, gains, numSamples, saturate);
    else
        compressorLeft->applyToBlock (sideChainLeft, channels[0], numSamples, saturate);

    saturation.finish();

    if (independent && numChannels == 2)
        compressorRight->applyToBlock (scratch.sideChain.getReadPointer (1), channels[1], numSamples);

    // A block that is one slice knows its gain-reduction meter's input now, and its needle
    // ticks here; a longer block's ticks wait for its last slice (updateMeters).
    const auto slicePeak = peakOf (scratch.sideChain.getReadPointer (0), numSamples);

    sideChainPeak = juce::jmax (sideChainPeak, slicePeak);

    auto grInput = -1.0;

    if (block.meterType == meterTypeGainReduction && wholeBlock && slicePeak > 0.0)
        grInput = grMeterRest * compressorLeft->getMinGain();

    // The linked gain, Output, jitter and Mix, channel by channel; then the selected needle's
    // ballistics, over the finished output or the block's one gain-reduction value.
    for (int ch = 0; ch < numChannels; ++ch)
        finishChannel (channels[ch], scratch.dry.getReadPointer (ch), independent ? nullptr : gains, scratch.jitter.getReadPointer (ch), outputGain, mix, numSamples);

    std::optional<double> grValue;

    if (block.meterType == meterTypeOut)
    {
        // A copy in registers: through the pointer every tick would store its state and load
        // it back.
        auto needle = *meterOut;
        for (int i = 0; i < numSamples; ++i)
            needle.tick (outputMeterInput (channels, numChannels, i));
        *meterOut = needle;
    }
    else if (grInput >= 0.0)
    {
        grValue = meterGainReduction->tickRepeated (grInput, numSamples);
    }

    jitterSeeds[0] = static_cast<juce::int64> (jitterStates[0]);
    jitterSeeds[1] = static_cast<juce::int64> (jitterStates[1]);
    return grValue;
}

void Processor::updateMeters (int numSamples, int meterType, double sideChainPeak, double lowestGain, std::optional<double> grNeedleValue)
{
    if (meterType == meterTypeGainReduction)
    {
        if (! (sideChainPeak > 0.0) || numSamples == 0)
        {
            meterValues[gainReductionReading].store (grMeterRest, std::memory_order_relaxed);
            return;
        }

        const auto g = grMeterRest * lowestGain;
        auto value = grNeedleValue.value_or (0.0);

        // A block of several slices feeds its needle here, once its lowest gain is known.
        if (! grNeedleValue.has_value())
            value = meterGainReduction->tickRepeated (g, numSamples);

        if (std::isfinite (value))
            meterValues[gainReductionReading].store (value, std::memory_order_relaxed);
        else
            meterGainReduction->reset();

        return;
    }

    if (numSamples == 0)
        return;

    // The needle's ballistics already ran over the block's final samples (processSlice).
    const auto value = outMeterScale * meterOut->getLevel();

    if (std::isfinite (value))
        meterValues[outputReading].store (value, std::memory_order_relaxed);
    else
        meterOut->reset();
}

void Processor::recoverFromNonFiniteState() noexcept
{
    // One non-finite input sample would otherwise stay in the recursive states for good and
    // silence the track; whatever it reached starts again from rest for the next block.
    for (auto* stage : { saturationLeft.get(), saturationRight.get() })
        if (! stage->isFinite())
            stage->reset();

    for (auto* compressor : { compressorLeft.get(), compressorRight.get() })
        if (! compressor->isFinite())
            compressor->reset();

    for (auto* filter : { sideChainFilterLeft.get(), sideChainFilterRight.get() })
        if (! filter->isFinite())
            filter->reset();

    for (auto* meter : { meterOut.get(), meterGainReduction.get() })
        if (! meter->isFinite())
            meter->reset();
}

//==============================================================================
void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto normalised = [] (auto* param)
    { return static_cast<double> (param->convertTo0to1 (param->get())); };

    std::vector<std::pair<juce::String, double>> values {
        { inputParam->getParameterID(), normalised (inputParam) },
        { outputParam->getParameterID(), normalised (outputParam) },
        { mixParam->getParameterID(), normalised (mixParam) },
        { meterTypeParam->getParameterID(), static_cast<double> (meterTypeParam->convertTo0to1 (static_cast<float> (meterTypeParam->getIndex()))) },
    };

    for (auto* param : { deepParam, relaxedParam, dualMonoParam, negativeParam, bypassParam })
        values.emplace_back (param->getParameterID(), param->get() ? 1.0 : 0.0);

    StateBlock::write (destData, stateTag, values);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    // The state block is read tolerantly: anything unreadable changes nothing, a missing
    // attribute keeps its parameter's value, and every value read is made legal first.
    const auto root = StateBlock::read (data, sizeInBytes);

    if (! root.has_value() || ! juce::String::fromUTF8 (root->tag.data(), static_cast<int> (root->tag.size())).equalsIgnoreCase (stateTag))
        return;

    // Attributes apply in the order they stand in the document; a name that is not a
    // parameter ID (letter case counts) is ignored, and a repeated name reads its first
    // value, which is already applied.
    const auto apply = [this] (juce::RangedAudioParameter* target, float value)
    {
        if (target == meterTypeParam)
            *meterTypeParam = juce::roundToInt (meterTypeParam->convertFrom0to1 (value));
        else if (auto* onOff = dynamic_cast<juce::AudioParameterBool*> (target))
            *onOff = value >= 0.5f;
        else if (auto* number = dynamic_cast<juce::AudioParameterFloat*> (target))
            *number = number->convertFrom0to1 (value);
    };

    struct Target
    {
        juce::RangedAudioParameter* param;
        std::string id;
        bool applied;
    };

    std::vector<Target> targets;

    for (auto* param : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            targets.push_back ({ ranged, ranged->getParameterID().toStdString(), false });

    for (const auto& attribute : root->attributes)
    {
        for (auto& target : targets)
        {
            if (target.applied || attribute.name != target.id)
                continue;

            target.applied = true;
            apply (target.param, normalisedFromState (attribute.value));
        }
    }
}
} // namespace qb4t7

// The factory every plug-in format calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qb4t7::Processor();
}
