// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Lv2Plugin.h"

#include "FeatureLookup.h"
#include "dsp/Decibels.h"
#include "dsp/Peak.h"
#include "processor/Processor.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/logger.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>

namespace qb4t7::lv2
{
namespace
{
    /** A value the host stored for this plug-in, if it is there, of the expected type and no
        longer than the framework's state reader takes (its length is an int).
    */
    struct StoredValue
    {
        LV2_State_Status status;
        const char* data = nullptr;
        size_t size = 0;
    };

    StoredValue retrieveValue (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, LV2_URID key, LV2_URID expectedType)
    {
        size_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t flags = 0;
        const auto* data = retrieve (handle, key, &size, &type, &flags);

        if (data == nullptr)
            return { LV2_STATE_ERR_NO_PROPERTY };

        if (type != expectedType)
            return { LV2_STATE_ERR_BAD_TYPE };

        if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
            return { LV2_STATE_ERR_UNKNOWN };

        return { LV2_STATE_SUCCESS, static_cast<const char*> (data), size };
    }

    /** The host's maximum block length from its options, or 0 when it gives none. */
    int maxBlockLengthOption (const LV2_Options_Option* options, const LV2_URID_Map& map)
    {
        const auto key = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
        const auto intType = map.map (map.handle, LV2_ATOM__Int);
        const auto longType = map.map (map.handle, LV2_ATOM__Long);

        for (auto* o = options; o != nullptr && o->key != 0; ++o)
        {
            if (o->key != key || o->value == nullptr)
                continue;

            if (o->type == intType && o->size >= sizeof (int32_t))
                return juce::jmax (0, static_cast<int> (*static_cast<const int32_t*> (o->value)));

            if (o->type == longType && o->size >= sizeof (int64_t))
                return static_cast<int> (juce::jlimit<int64_t> (0, 1 << 24, *static_cast<const int64_t*> (o->value)));
        }

        return 0;
    }

    /** A meter's reading as its port carries it: within the port's range, which hosts may
        rely on (silence's -inf dBFS reads as the range's floor).
    */
    float meterReading (Parameters::Meter meter, double value) noexcept
    {
        const auto& reading = Parameters::readingOf (meter);
        return juce::jlimit (reading.minimum, reading.maximum, static_cast<float> (value));
    }
} // namespace

std::unique_ptr<Lv2Plugin> Lv2Plugin::create (Variant variant, double sampleRate, const LV2_Feature* const* features, juce::String& refusal)
{
    auto* map = const_cast<LV2_URID_Map*> (findFeature<LV2_URID_Map> (features, LV2_URID__map));
    auto* log = const_cast<LV2_Log_Log*> (findFeature<LV2_Log_Log> (features, LV2_LOG__log));
    const auto* options = findFeature<LV2_Options_Option> (features, LV2_OPTIONS__options);

    const auto refuse = [&refusal, map, log] (const char* reason) -> std::unique_ptr<Lv2Plugin>
    {
        refusal = reason;

        // Without a URID map the host's log cannot be addressed; the logger then prints.
        LV2_Log_Logger logger;
        lv2_log_logger_init (&logger, map, map != nullptr ? log : nullptr);
        lv2_log_error (&logger, "QB4T7: %s\n", reason);
        return {};
    };

    if (map == nullptr)
        return refuse ("the host offers no URID map (" LV2_URID__map "); not instantiated");

    if (options == nullptr)
        return refuse ("the host offers no options (" LV2_OPTIONS__options "), so no maximum block length; not instantiated");

    const auto maxBlockLength = maxBlockLengthOption (options, *map);

    if (maxBlockLength <= 0)
        return refuse ("the host's options give no maximum block length (" LV2_BUF_SIZE__maxBlockLength "); not instantiated");

    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return refuse ("the host gives no usable sample rate; not instantiated");

    // The framework is up before the processor is made, and stays up while any instance lives.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor (variant);

    if (processor == nullptr)
        return refuse ("the processor does not take this channel layout; not instantiated");

    return std::unique_ptr<Lv2Plugin> (new Lv2Plugin (std::move (processor), variant, sampleRate, maxBlockLength, *map));
}

Lv2Plugin::Lv2Plugin (std::unique_ptr<juce::AudioProcessor> processorToUse, Variant variant, double rate, int maxBlock, const LV2_URID_Map& map)
    : processor (std::move (processorToUse)),
      engine (dynamic_cast<const Processor*> (processor.get())),
      layout (*processor, variant),
      sampleRate (rate),
      maxBlockLength (maxBlock),
      stateKey (map.map (map.handle, stateKeyUri().toRawUTF8())),
      chunkType (map.map (map.handle, LV2_ATOM__Chunk)),
      earlierStateKey (map.map (map.handle, earlierStateKeyUri().toRawUTF8())),
      stringType (map.map (map.handle, LV2_ATOM__String))
{
    for (auto* parameter : rangedParameters (*processor))
        controls.push_back ({ parameter, nullptr, parameter->convertFrom0to1 (parameter->getValue()) });

    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockLength);
    crossedCopy.setSize (static_cast<int> (layout.numChannels), maxBlockLength);
}

Lv2Plugin::~Lv2Plugin() = default;

void Lv2Plugin::connectPort (std::uint32_t index, void* data) noexcept
{
    // A host may connect the audio ports before every run: a port is found by its index
    // in a few comparisons.
    using Kind = PortLayout::Place::Kind;
    const auto place = layout.placeOf (index);

    switch (place.kind)
    {
        case Kind::control:
            controls[place.slot].data = static_cast<const float*> (data);
            break;
        case Kind::audioInput:
            audioInputs[place.slot] = static_cast<const float*> (data);
            break;
        case Kind::audioOutput:
            audioOutputs[place.slot] = static_cast<float*> (data);
            break;
        case Kind::meter:
            meterOutputs[place.slot] = static_cast<float*> (data);
            break;
        case Kind::none:
            break;
    }
}

void Lv2Plugin::activate()
{
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockLength);
    processor->prepareToPlay (sampleRate, maxBlockLength);
}

void Lv2Plugin::deactivate()
{
    processor->releaseResources();
}

void Lv2Plugin::readControlPorts() noexcept
{
    for (auto *control = controls.data(), *const end = control + controls.size(); control != end; ++control)
    {
        if (control->data == nullptr)
            continue;

        const auto value = *control->data;

        // A NaN from the host is no value: the parameter keeps the one it has.
        if (value == control->takenOver || std::isnan (value))
            continue;

        control->takenOver = value;

        // The parameter's own range snaps and clamps the plain value, as for any other source.
        control->parameter->setValue (control->parameter->convertTo0to1 (value));
    }
}

void Lv2Plugin::run (std::uint32_t numSamples) noexcept
{
    readControlPorts();

    for (std::uint32_t ch = 0; ch < layout.numChannels; ++ch)
        if (audioInputs[ch] == nullptr || audioOutputs[ch] == nullptr)
            return;

    // A host that sends a longer block than it announced still gets it processed, in slices.
    const auto slice = static_cast<std::uint32_t> (maxBlockLength);
    std::uint32_t done = 0;
    auto lowestGain = 1.0;

    do
    {
        const auto length = std::min (slice, numSamples - done);
        processSlice (done, length);

        // std::min keeps the gain so far when the processor's reading is NaN.
        if (engine != nullptr)
            lowestGain = std::min (lowestGain, engine->getLastBlockLowestGain());

        done += length;
    } while (done < numSamples);

    writeMeters (numSamples, lowestGain);
}

void Lv2Plugin::writeMeters (std::uint32_t numSamples, double lowestGain) noexcept
{
    if (auto* port = meterOutputs[static_cast<size_t> (Parameters::Meter::gainReduction)])
        *port = meterReading (Parameters::Meter::gainReduction, reductionDbOf (static_cast<float> (lowestGain)));

    if (auto* port = meterOutputs[static_cast<size_t> (Parameters::Meter::outputLevel)])
    {
        // The peak of what the host receives.
        auto peak = 0.0f;

        for (std::uint32_t ch = 0; ch < layout.numChannels; ++ch)
            peak = peakMagnitude (audioOutputs[ch], static_cast<int> (numSamples), peak);

        *port = meterReading (Parameters::Meter::outputLevel, decibelsOf (peak));
    }
}

void Lv2Plugin::processSlice (std::uint32_t offset, std::uint32_t numSamples) noexcept
{
    const auto numChannels = static_cast<int> (layout.numChannels);
    const auto length = static_cast<int> (numSamples);
    std::array<float*, 2> outputs {};

    for (int ch = 0; ch < numChannels; ++ch)
        outputs[static_cast<size_t> (ch)] = audioOutputs[static_cast<size_t> (ch)] + offset;

    // An output that is another channel's input (ports connected crosswise) would be
    // overwritten before it is read: then the inputs are copied aside first.
    auto crossed = false;
    for (int out = 0; out < numChannels; ++out)
        for (int in = 0; in < numChannels; ++in)
            crossed = crossed || (out != in && audioOutputs[static_cast<size_t> (out)] == audioInputs[static_cast<size_t> (in)]);

    if (crossed)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            crossedCopy.copyFrom (ch, 0, audioInputs[static_cast<size_t> (ch)] + offset, length);

        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (crossedCopy.getReadPointer (ch), length, outputs[static_cast<size_t> (ch)]);
    }
    else
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* input = audioInputs[static_cast<size_t> (ch)] + offset;
            auto* output = outputs[static_cast<size_t> (ch)];

            if (input != output)
                std::copy_n (input, length, output);
        }
    }

    // The processor works in place on the output ports; the buffer only refers to them.
    juce::AudioBuffer<float> buffer (outputs.data(), numChannels, length);
    processor->processBlock (buffer, midi);
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);

    return store (handle, stateKey, block.getData(), block.getSize(), chunkType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    const auto stored = retrieveValue (retrieve, handle, stateKey, chunkType);

    if (stored.status == LV2_STATE_ERR_NO_PROPERTY)
        return restoreEarlierState (retrieve, handle);

    if (stored.status != LV2_STATE_SUCCESS)
        return stored.status;

    restoreBlock (stored.data, stored.size);
    takeOverPortValues();
    return LV2_STATE_SUCCESS;
}

LV2_State_Status Lv2Plugin::restoreEarlierState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    const auto stored = retrieveValue (retrieve, handle, earlierStateKey, stringType);

    if (stored.status != LV2_STATE_SUCCESS)
        return stored.status;

    // The same state block, as base64 text (its terminating zero counted in the size).
    const auto* text = stored.data;
    const auto length = std::find (text, text + stored.size, '\0') - text;
    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (juce::String::fromUTF8 (text, static_cast<int> (length))))
        return LV2_STATE_SUCCESS; // unreadable: nothing changes, as with any corrupt state

    restoreBlock (block.getData(), block.getSize());
    takeOverPortValues();
    return LV2_STATE_SUCCESS;
}

void Lv2Plugin::restoreBlock (const void* data, size_t size)
{
    // While the block is read, parameter changes are the state's, not a user's edits.
    restoring = true;
    processor->setStateInformation (data, static_cast<int> (size));
    restoring = false;
}

void Lv2Plugin::takeOverPortValues() noexcept
{
    ++restores;

    // The restored values hold until the host moves a port: what the ports read now counts
    // as taken over. A host that restores its port values with the state (as it saved them
    // beside it) sets them to these same values.
    for (auto& control : controls)
        control.takenOver = control.data != nullptr ? *control.data : control.parameter->convertFrom0to1 (control.parameter->getValue());
}
} // namespace qb4t7::lv2
