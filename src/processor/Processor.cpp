// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Processor.h"

#include "ParameterText.h"
#include "editor/Editor.h"
#include "look/EmbeddedTypeface.h"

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

    juce::AudioParameterFloatAttributes decibelAttributes()
    {
        return juce::AudioParameterFloatAttributes()
            .withLabel ({})
            .withStringFromValueFunction ([] (float value, int maximumLength)
                                          { return decibelText (value, maximumLength); })
            .withValueFromStringFunction ([] (const juce::String& text)
                                          { return static_cast<float> (leadingNumber (text)); });
    }

    /** A linear range on a 0.1 grid, computed exactly as the framework's own, except that a
        value that is not a number (a host may send a NaN) lands on the start of the range
        instead of being stored and reaching the engine.
    */
    juce::NormalisableRange<float> nanSafeRange (float minimum, float maximum)
    {
        constexpr float step = 0.1f;

        juce::NormalisableRange<float> range (
            minimum,
            maximum,
            [] (float start, float end, float proportion)
            { return start + (end - start) * proportion; },
            [] (float start, float end, float value)
            { return (value - start) / (end - start); },
            [] (float start, float end, float value)
            {
                if (std::isnan (value))
                    return start;

                value = start + step * std::floor ((value - start) / step + 0.5f);
                return (value <= start || end <= start) ? start : (value >= end ? end : value);
            });

        range.interval = step;
        return range;
    }

    juce::AudioParameterFloat* makeFloat (const char* id, float minimum, float maximum, float defaultValue)
    {
        return new juce::AudioParameterFloat (juce::ParameterID { id, 0 },
                                              id,
                                              nanSafeRange (minimum, maximum),
                                              defaultValue,
                                              decibelAttributes());
    }

    juce::AudioParameterBool* makeSwitch (const char* id)
    {
        return new juce::AudioParameterBool (juce::ParameterID { id, 0 },
                                             id,
                                             false,
                                             juce::AudioParameterBoolAttributes().withValueFromStringFunction ([] (const juce::String& text)
                                                                                                               { return switchFromText (text); }));
    }

    /** A normalised value read from the saved state: text that is not a number, or reads
        as NaN, counts as 0; anything else is clamped into 0 to 1.
    */
    float normalisedFromState (const juce::XmlElement& xml, const juce::String& name)
    {
        const auto value = static_cast<float> (leadingNumber (xml.getStringAttribute (name)));
        return juce::jlimit (0.0f, 1.0f, value);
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

    /** True when every '&' in the text starts one of XML's predefined entity references or a
        character reference. The framework's reader takes any other name up to the next ';' as
        an external entity and parses its text as elements when it starts with '<', and in that
        separate text a cut-off character reference ("&#x" at its end) is read past its end.
        Without a DTD, which a state block never has, no other reference is valid XML anyway.
    */
    bool hasOnlyPredefinedReferences (const juce::String& text)
    {
        for (auto at = text.indexOfChar ('&'); at >= 0; at = text.indexOfChar (at + 1, '&'))
        {
            const auto end = text.indexOfChar (at, ';');

            if (end < 0)
                return false;

            const auto name = text.substring (at + 1, end);
            const auto isHex = name.startsWithIgnoreCase ("#x") && name.length() > 2
                               && name.substring (2).containsOnly ("0123456789abcdefABCDEF");
            const auto isDecimal = name.startsWithChar ('#') && name.length() > 1
                                   && name.substring (1).containsOnly ("0123456789");
            const auto isPredefined = juce::StringArray { "amp", "quot", "apos", "lt", "gt" }.contains (name, true);

            if (! (isHex || isDecimal || isPredefined))
                return false;
        }

        return true;
    }

    /** The XML of a state block framed as copyXmlToBinary frames it. Unlike the framework's
        reader, a document that is cut off or does not parse cleanly counts as corrupt, so
        half a state never loads.
    */
    std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 magic = 0x21324356;

        if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
            return {};

        const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

        if (storedLength <= 0)
            return {};

        // The framework's XML reader trusts its text: invalid UTF-8 makes it read past the end,
        // and a declaration or a DTD inside the element makes it loop for ever. A state block
        // is one declaration and one empty element, so anything else is corrupt.
        const auto* textStart = static_cast<const char*> (data) + 8;
        const auto textLength = juce::jmin (sizeInBytes - 8, storedLength);

        if (! juce::CharPointer_UTF8::isValidString (textStart, textLength))
            return {};

        const auto text = juce::String::fromUTF8 (textStart, textLength);

        const auto declaration = text.indexOf ("<?");
        const auto declarationLeads = declaration < 0 || text.substring (0, declaration).trim().isEmpty();

        if (text.contains ("<!") || ! declarationLeads || text.indexOf (declaration + 1, "<?") >= 0)
            return {};

        if (! hasOnlyPredefinedReferences (text))
            return {};

        // The document is one root element and nothing after it: text that does not end
        // with the element's closing bracket was cut off.
        if (! text.trimEnd().endsWithChar ('>'))
            return {};

        juce::XmlDocument document (text);
        auto xml = document.getDocumentElement();

        if (document.getLastParseError().isNotEmpty())
            return {};

        return xml;
    }
} // namespace

Processor::Processor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    meterValues[0].store (1.0);
    meterValues[1].store (0.0);

    addParameter (inputParam = makeFloat ("Input", -20.0f, 20.0f, -8.0f));
    addParameter (outputParam = makeFloat ("Output", -20.0f, 20.0f, 8.0f));
    addParameter (deepParam = makeSwitch ("Deep"));
    addParameter (relaxedParam = makeSwitch ("Relaxed"));
    addParameter (dualMonoParam = makeSwitch ("DualMono"));
    addParameter (negativeParam = makeSwitch ("Negative"));
    addParameter (mixParam = makeFloat ("Mix", 0.0f, 100.0f, 100.0f));
    addParameter (meterTypeParam = new juce::AudioParameterChoice (juce::ParameterID { "MeterType", 0 },
                                                                   "MeterType",
                                                                   juce::StringArray { "OUT", "GR" },
                                                                   1));
    addParameter (bypassParam = makeSwitch ("Bypass"));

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

float Processor::nextUniformFloat (juce::int64& seed) noexcept
{
    seed = static_cast<juce::int64> (((static_cast<juce::uint64> (seed) * 0x5deece66dULL) + 11) & 0xffffffffffffULL);
    const auto bits = static_cast<juce::uint32> (static_cast<int> (seed >> 16));
    const auto result = static_cast<float> (bits) / (static_cast<float> (std::numeric_limits<juce::uint32>::max()) + 1.0f);
    return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
}

juce::int64 Processor::skipAhead (juce::int64 seed, int steps) noexcept
{
    // n steps of s -> a s + c (mod 2^48) are one step of s -> A s + C, found by squaring.
    constexpr juce::uint64 mask = 0xffffffffffffULL;
    juce::uint64 multiplier = 0x5deece66dULL, increment = 11, totalMultiplier = 1, totalIncrement = 0;

    for (auto n = static_cast<juce::uint64> (juce::jmax (0, steps)); n != 0; n >>= 1)
    {
        if ((n & 1) != 0)
        {
            totalMultiplier = (totalMultiplier * multiplier) & mask;
            totalIncrement = (totalIncrement * multiplier + increment) & mask;
        }

        increment = ((multiplier + 1) * increment) & mask;
        multiplier = (multiplier * multiplier) & mask;
    }

    return static_cast<juce::int64> ((totalMultiplier * static_cast<juce::uint64> (seed) + totalIncrement) & mask);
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
    const auto linked = numChannels == 2;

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

        grNeedleValue = processSlice (slice.data(), numChannels, length, linked, length == numSamples, block, scratch, jitterSeeds);

        const auto* sideChain = scratch.sideChain.getReadPointer (0);
        for (int i = 0; i < length; ++i)
            sideChainPeak = juce::jmax (sideChainPeak, static_cast<double> (sideChain[i]));

        lowestGain = juce::jmin (lowestGain, compressorLeft->getMinGain());
        done += length;
    } while (done < numSamples);

    random.setSeed (jitterSeeds[static_cast<size_t> (numChannels - 1)]);
    updateMeters (numSamples, block.meterType, sideChainPeak, lowestGain, grNeedleValue);

    recoverFromNonFiniteState();
}

template <typename Sample>
std::optional<double> Processor::processSlice (Sample* const* channels, int numChannels, int numSamples, bool linked, bool wholeBlock, const BlockParameters& block, Scratch<Sample>& scratch, std::array<juce::int64, 2>& jitterSeeds)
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

    if (linked)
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
    const auto saturate = [&saturation, channels] (int start, int count) noexcept
    {
        for (int i = start; i < start + count; ++i)
            saturation.step (channels[0], channels[1], i);
    };

    const auto independent = block.dualMono || ! linked;
    const auto* sideChainLeft = scratch.sideChain.getReadPointer (0);
    auto* gains = scratch.gains.getWritePointer (0);

    if (! independent)
        compressorLeft->computeGains (sideChainLeft, gains, numSamples, saturate);
    else
        compressorLeft->applyToBlock (sideChainLeft, channels[0], numSamples, saturate);

    saturation.finish();

    if (independent && numChannels == 2)
        compressorRight->applyToBlock (scratch.sideChain.getReadPointer (1), channels[1], numSamples);

    // A block that is one slice knows its gain-reduction meter's input now: the needle's
    // ticks then run in the finishing pass, beside the jitter, instead of after it.
    auto grInput = -1.0;

    if (block.meterType == 1 && wholeBlock)
    {
        const auto* sideChain = scratch.sideChain.getReadPointer (0);
        auto peak = 0.0;
        for (int i = 0; i < numSamples; ++i)
            peak = juce::jmax (peak, static_cast<double> (sideChain[i]));

        if (peak > 0.0)
            grInput = grMeterRest * compressorLeft->getMinGain();
    }

    // The linked gain, output gain, jitter and mix in one pass over both channels, in that
    // order for every sample, and the selected needle's ballistics beside them. Each channel
    // draws its own copy of the generator exactly as nextFloat() would: the two short
    // recurrences (and the needle's) overlap instead of following one another.
    auto seeds = jitterSeeds;
    auto outNeedle = *meterOut;
    auto grNeedle = *meterGainReduction;
    auto grValue = 0.0;

    const auto finishSample = [&] (int ch, int i, juce::int64& seed) noexcept
    {
        auto* samples = channels[ch];
        const auto* dry = scratch.dry.getReadPointer (ch);
        auto s = independent ? samples[i] : samples[i] * gains[i];
        s *= outputGain;
        s *= static_cast<Sample> (1.0f + nextUniformFloat (seed) * jitterDepth);
        samples[i] = dry[i] + (s - dry[i]) * mix;
    };

    const auto finishBlock = [&] (auto stereo, auto afterSample) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            finishSample (0, i, seeds[0]);
            if constexpr (decltype (stereo)::value)
                finishSample (1, i, seeds[1]);
            afterSample (i);
        }
    };

    const auto finishWithNeedle = [&] (auto stereo) noexcept
    {
        if (block.meterType == 0)
            finishBlock (stereo, [&] (int i) noexcept
                         { outNeedle.tick (outputMeterInput (channels, numChannels, i)); });
        else if (grInput >= 0.0)
            finishBlock (stereo, [&] (int) noexcept
                         { grValue = grNeedle.tick (grInput); });
        else
            finishBlock (stereo, [] (int) noexcept {});
    };

    if (numChannels == 2)
        finishWithNeedle (std::true_type {});
    else
        finishWithNeedle (std::false_type {});

    jitterSeeds = seeds;
    *meterOut = outNeedle;
    *meterGainReduction = grNeedle;
    return grInput >= 0.0 ? std::optional<double> (grValue) : std::nullopt;
}

void Processor::updateMeters (int numSamples, int meterType, double sideChainPeak, double lowestGain, std::optional<double> grNeedleValue)
{
    if (meterType == 1)
    {
        if (! (sideChainPeak > 0.0) || numSamples == 0)
        {
            meterValues[0].store (grMeterRest, std::memory_order_relaxed);
            return;
        }

        const auto g = grMeterRest * lowestGain;
        auto value = grNeedleValue.value_or (0.0);

        // A block of several slices feeds its needle here, once its lowest gain is known.
        if (! grNeedleValue.has_value())
            for (int i = 0; i < numSamples; ++i)
                value = meterGainReduction->tick (g);

        if (std::isfinite (value))
            meterValues[0].store (value, std::memory_order_relaxed);
        else
            meterGainReduction->reset();

        return;
    }

    if (numSamples == 0)
        return;

    // The needle's ballistics already ran over the block's final samples (processSlice).
    const auto value = outMeterScale * meterOut->getLevel();

    if (std::isfinite (value))
        meterValues[1].store (value, std::memory_order_relaxed);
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
    juce::XmlElement xml (stateTag);
    xml.setAttribute ("Input", static_cast<double> (inputParam->convertTo0to1 (inputParam->get())));
    xml.setAttribute ("Output", static_cast<double> (outputParam->convertTo0to1 (outputParam->get())));
    xml.setAttribute ("Mix", static_cast<double> (mixParam->convertTo0to1 (mixParam->get())));
    xml.setAttribute ("MeterType", static_cast<double> (meterTypeParam->convertTo0to1 (static_cast<float> (meterTypeParam->getIndex()))));

    for (auto* param : { deepParam, relaxedParam, dualMonoParam, negativeParam, bypassParam })
        xml.setAttribute (param->getParameterID(), param->get() ? 1.0 : 0.0);

    destData.reset();
    copyXmlToBinary (xml, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    // The state block is read tolerantly: anything unreadable changes nothing, a missing
    // attribute keeps its parameter's value, and every value read is made legal first.
    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto xml = parseStateBlock (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateTag))
        return;

    // Attributes apply in the order they stand in the document; a name that is not a
    // parameter ID (letter case counts) is ignored, and a repeated name reads its first value.
    for (int index = 0; index < xml->getNumAttributes(); ++index)
    {
        const auto& name = xml->getAttributeName (index);

        for (auto* param : { inputParam, outputParam, mixParam })
            if (name == param->getParameterID())
                *param = param->convertFrom0to1 (normalisedFromState (*xml, name));

        if (name == meterTypeParam->getParameterID())
            *meterTypeParam = juce::roundToInt (meterTypeParam->convertFrom0to1 (normalisedFromState (*xml, name)));

        for (auto* param : { deepParam, relaxedParam, dualMonoParam, negativeParam, bypassParam })
            if (name == param->getParameterID())
                *param = normalisedFromState (*xml, name) >= 0.5f;
    }
}
} // namespace qb4t7

// The factory every plug-in format calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qb4t7::Processor();
}
