// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Lv2Plugin.h"

#include "FeatureLookup.h"
#include "dsp/Decibels.h"
#include "dsp/Peak.h"
#include "model/EarlierState.h"
#include "model/SavedState.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace qb4t7::lv2
{
namespace
{
    /** The longest slice the engine processes in one go, unless the host announces shorter
        blocks: longer blocks run in slices, at no cost worth measuring, and the scratch stays
        small (each instance's memory is mostly its scratch).
    */
    constexpr int largestScratchCapacity = 512;

    /** The inline display's shortest interval between redraw requests, in seconds. */
    constexpr double redrawInterval = 0.05;

    /** The host's maximum block length from its options, or 0 when it gives none (or
        without a URID map, which its keys need).
    */
    int maxBlockLengthOption (const LV2_Options_Option* options, const LV2_URID_Map* map)
    {
        if (map == nullptr)
            return 0;

        const auto key = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
        const auto intType = map->map (map->handle, LV2_ATOM__Int);
        const auto longType = map->map (map->handle, LV2_ATOM__Long);

        for (auto* o = options; o != nullptr && o->key != 0; ++o)
        {
            if (o->key != key || o->value == nullptr)
                continue;

            if (o->type == intType && o->size >= sizeof (std::int32_t))
                return std::max (0, static_cast<int> (*static_cast<const std::int32_t*> (o->value)));

            if (o->type == longType && o->size >= sizeof (std::int64_t))
                return static_cast<int> (std::clamp<std::int64_t> (*static_cast<const std::int64_t*> (o->value), 0, 1 << 24));
        }

        return 0;
    }

    /** A meter's reading as its port carries it: within the port's range, which hosts may
        rely on (silence's -inf dBFS reads as the range's floor).
    */
    float meterReading (Parameters::Meter meter, double value) noexcept
    {
        const auto& reading = Parameters::readingOf (meter);
        return std::clamp (static_cast<float> (value), reading.minimum, reading.maximum);
    }

    /** A seed for the jitter: every instance draws its own sequence, as the framework's
        generator seeds itself from the time.
    */
    std::uint64_t jitterSeed (const void* instance)
    {
        const auto time = static_cast<std::uint64_t> (std::chrono::steady_clock::now().time_since_epoch().count());
        return (time ^ (reinterpret_cast<std::uintptr_t> (instance) * 0x9e3779b97f4a7c15ULL)) & jitter::stateMask;
    }

    LV2_URID mapped (const LV2_URID_Map* map, const char* uri)
    {
        return map != nullptr ? map->map (map->handle, uri) : 0;
    }
} // namespace

Lv2Plugin* Lv2Plugin::create (Variant variant, double sampleRate, const LV2_Feature* const* features)
{
    const auto* map = findFeature<LV2_URID_Map> (features, LV2_URID__map);
    auto* log = const_cast<LV2_Log_Log*> (findFeature<LV2_Log_Log> (features, LV2_LOG__log));

    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
    {
        // Without a URID map the host's log cannot be addressed; the logger then prints.
        LV2_Log_Logger logger;
        lv2_log_logger_init (&logger, const_cast<LV2_URID_Map*> (map), map != nullptr ? log : nullptr);
        lv2_log_error (&logger, "QB4T7: the host gives no usable sample rate; not instantiated\n");
        return nullptr;
    }

    const auto announced = maxBlockLengthOption (findFeature<LV2_Options_Option> (features, LV2_OPTIONS__options), map);
    const auto scratchCapacity = announced > 0 ? std::min (announced, largestScratchCapacity) : largestScratchCapacity;

    const auto* queueDraw = findFeature<LV2_Inline_Display> (features, QB4T7_INLINE_DISPLAY__queue_draw);
    return new Lv2Plugin (variant, sampleRate, scratchCapacity, map, log, queueDraw != nullptr && queueDraw->queue_draw != nullptr ? queueDraw : nullptr);
}

Lv2Plugin::Lv2Plugin (Variant variant, double rate, int capacity, const LV2_URID_Map* map, LV2_Log_Log* log, const LV2_Inline_Display* hostQueueDraw)
    : layout (variant),
      sampleRate (rate),
      scratchCapacity (capacity),
      engine (EngineParts::of (parts),
              meterValues,
              Engine::Precisions::single,
              capacity),
      jitterState (jitterSeed (this)),
      stateKey (mapped (map, stateKeyUri)),
      chunkType (mapped (map, LV2_ATOM__Chunk)),
      earlierStateKey (mapped (map, earlierStateKeyUri)),
      stringType (mapped (map, LV2_ATOM__String)),
      queueDraw (hostQueueDraw),
      framesBetweenRedraws (static_cast<std::uint32_t> (std::lround (redrawInterval * rate)))
{
    lv2_log_logger_init (&logger, const_cast<LV2_URID_Map*> (map), map != nullptr ? log : nullptr);

    meterValues[SignalPath::gainReductionReading].store (1.0);
    meterValues[SignalPath::outputReading].store (0.0);

    for (std::size_t i = 0; i < controlPorts.size(); ++i)
    {
        values[i].store (Parameters::definitions[i].defaultValue);
        takenOver[i] = Parameters::definitions[i].defaultValue;
        controlPorts[i] = &takenOver[i];
    }

    takeControls();

    engine.prepare (sampleRate, scratchCapacity);
}

// An audio port may be connected again before each run, so a port is found by its index in a
// few comparisons.
void Lv2Plugin::connectPort (std::uint32_t index, void* data) noexcept
{
    using Kind = PortLayout::Place::Kind;
    const auto place = layout.placeOf (index);

    switch (place.kind)
    {
        case Kind::control:
            controlPorts[place.slot] = data != nullptr ? static_cast<const float*> (data) : &takenOver[place.slot];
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
        case Kind::needle:
            needleOutputs[place.slot] = static_cast<float*> (data);
            break;
        case Kind::none:
            break;
    }
}

// The engine starts afresh.
void Lv2Plugin::activate()
{
    engine.prepare (sampleRate, scratchCapacity);
}

void Lv2Plugin::readControlPorts() noexcept
{
    // Called for every run, however short: the ports that still read what was taken over (all
    // of them, nearly always) cost nine loads and one comparison of the nine.
    std::array<float, Parameters::count> now;
    for (std::size_t i = 0; i < now.size(); ++i)
        now[i] = *controlPorts[i];

    if (std::memcmp (now.data(), takenOver.data(), sizeof (now)) == 0)
        return;

    auto changed = false;

    for (std::size_t i = 0; i < now.size(); ++i)
    {
        const auto value = now[i];

        // A NaN from the host is no value: the parameter keeps the one it has.
        if (value == takenOver[i] || std::isnan (value))
            continue;

        takenOver[i] = value;
        values[i].store (Parameters::plainFromHost (Parameters::definitions[i], value), std::memory_order_relaxed);
        changed = true;
    }

    if (changed)
        takeControls();
}

void Lv2Plugin::takeControls() noexcept
{
    const auto plain = currentValues();
    controls = Parameters::controlsOf (plain);
    bypassed = Parameters::isOn (plain[Parameters::bypass]);
}

void Lv2Plugin::run (std::uint32_t numSamples) noexcept
{
    readControlPorts();

    for (std::uint32_t ch = 0; ch < layout.numChannels; ++ch)
        if (audioInputs[ch] == nullptr || audioOutputs[ch] == nullptr)
            return;

    processInPlace (numSamples);
    writeMeters (numSamples);
    askForRedraw (numSamples);
}

void Lv2Plugin::processInPlace (std::uint32_t numSamples) noexcept
{
    // The engine works in place on the output ports. An output that is the other channel's
    // input (ports connected crosswise) would be overwritten before it is read: then the left
    // input is held aside a piece at a time while the right one is copied over.
    if (layout.numChannels == 2 && (audioOutputs[0] == audioInputs[1] || audioOutputs[1] == audioInputs[0]))
    {
        constexpr std::uint32_t piece = 256;
        std::array<float, piece> left;

        for (std::uint32_t done = 0; done < numSamples; done += piece)
        {
            const auto length = std::min (piece, numSamples - done);
            std::copy_n (audioInputs[0] + done, length, left.data());
            std::copy_n (audioInputs[1] + done, length, audioOutputs[1] + done);
            std::copy_n (left.data(), length, audioOutputs[0] + done);
        }
    }
    else
    {
        for (std::uint32_t ch = 0; ch < layout.numChannels; ++ch)
            if (audioInputs[ch] != audioOutputs[ch])
                std::copy_n (audioInputs[ch], numSamples, audioOutputs[ch]);
    }

    const auto length = static_cast<int> (std::min<std::uint32_t> (numSamples, std::numeric_limits<int>::max()));
    engine.process (audioOutputs.data(), static_cast<int> (layout.numChannels), length, controls, bypassed, jitterState);
}

void Lv2Plugin::writeMeters (std::uint32_t numSamples) noexcept
{
    using Parameters::Meter;

    if (auto* port = meterOutputs[static_cast<std::size_t> (Meter::gainReduction)])
        *port = meterReading (Meter::gainReduction, reductionDbOf (static_cast<float> (engine.getLastBlockLowestGain())));

    if (auto* port = meterOutputs[static_cast<std::size_t> (Meter::outputLevel)])
    {
        // The peak of what the host receives. The channels one by one, not in a loop: the
        // compiler would hoist the long runs' setup in front of a short run's few samples.
        const auto length = static_cast<int> (numSamples);
        auto peak = peakMagnitude (audioOutputs[0], length, 0.0f);

        if (layout.numChannels == 2)
            peak = peakMagnitude (audioOutputs[1], length, peak);

        *port = meterReading (Meter::outputLevel, decibelsOf (peak));
    }

    for (std::size_t needle = 0; needle < needleOutputs.size(); ++needle)
        if (auto* port = needleOutputs[needle])
            *port = static_cast<float> (meterValues[needle].load (std::memory_order_relaxed));
}

void Lv2Plugin::askForRedraw (std::uint32_t numSamples) noexcept
{
    // At most one request every 50 ms, and only when the needle has moved (by a thousandth of
    // the meter's width, less than a pixel of any mixer strip) or shows the other reading.
    if (queueDraw == nullptr)
        return;

    framesSinceRedraw = std::min (framesSinceRedraw + std::min (numSamples, framesBetweenRedraws), framesBetweenRedraws);

    if (framesSinceRedraw < framesBetweenRedraws)
        return;

    const auto meterType = controls.meterType;
    const auto position = meterValues[meterType == EngineControls::meterTypeGainReduction ? SignalPath::gainReductionReading : SignalPath::outputReading].load (std::memory_order_relaxed);

    if (meterType == drawnMeterType && std::abs (position - drawnPosition) < 1.0e-3)
        return;

    drawnMeterType = meterType;
    drawnPosition = position;
    framesSinceRedraw = 0;
    queueDraw->queue_draw (queueDraw->handle);
}

// Reads the needle that run publishes, and the values run applies, atomically.
const LV2_Inline_Display_Image_Surface& Lv2Plugin::renderDisplay (std::uint32_t width, std::uint32_t maxHeight)
{
    const auto showsReduction = Parameters::isOn (values[Parameters::meterType].load (std::memory_order_relaxed));
    const auto reading = showsReduction ? SignalPath::gainReductionReading : SignalPath::outputReading;
    return display.render (width, maxHeight, meterValues[reading].load (std::memory_order_relaxed), showsReduction ? InlineDisplay::Scale::gainReduction : InlineDisplay::Scale::outputLevel);
}

// Reads the values run applies, atomically.
LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (stateKey == 0)
    {
        lv2_log_error (&logger, "QB4T7: the host offers no URID map (" LV2_URID__map "), so the state cannot be saved\n");
        return LV2_STATE_ERR_NO_FEATURE;
    }

    const auto block = SavedState::write (currentValues());
    return store (handle, stateKey, block.data(), block.size(), chunkType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (stateKey == 0)
    {
        lv2_log_error (&logger, "QB4T7: the host offers no URID map (" LV2_URID__map "), so no state can be restored\n");
        return LV2_STATE_ERR_NO_FEATURE;
    }

    size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;

    if (const auto* data = retrieve (handle, stateKey, &size, &type, &flags))
    {
        if (type != chunkType)
            return LV2_STATE_ERR_BAD_TYPE;

        restoreBlock (data, size);
        return LV2_STATE_SUCCESS;
    }

    // A session saved by an earlier build keeps the same block as text, under another key.
    const auto* text = static_cast<const char*> (retrieve (handle, earlierStateKey, &size, &type, &flags));

    if (text == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;

    if (type != stringType)
        return LV2_STATE_ERR_BAD_TYPE;

    // Unreadable text changes nothing, as any corrupt state does.
    const auto block = EarlierState::decode ({ text, size });
    restoreBlock (block.data(), block.size());
    return LV2_STATE_SUCCESS;
}

void Lv2Plugin::restoreBlock (const void* data, size_t size)
{
    // A block larger than any state block is refused before anything is read.
    const auto sizeInBytes = static_cast<int> (std::min<size_t> (size, std::numeric_limits<int>::max()));

    for (const auto& setting : SavedState::read (data, sizeInBytes))
        values[setting.parameter].store (SavedState::plainValueOf (setting), std::memory_order_relaxed);

    takeControls();
    takeOverPortValues();
}

Parameters::PlainValues Lv2Plugin::currentValues() const noexcept
{
    Parameters::PlainValues plain {};
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = values[i].load (std::memory_order_relaxed);
    return plain;
}

void Lv2Plugin::takeOverPortValues() noexcept
{
    // The restored values hold until the host moves a port: what the ports read now counts
    // as taken over. A host that restores its port values with the state (as it saved them
    // beside it) sets them to these same values.
    for (std::size_t i = 0; i < controlPorts.size(); ++i)
        takenOver[i] = controlPorts[i] != &takenOver[i] ? *controlPorts[i] : values[i].load (std::memory_order_relaxed);
}
} // namespace qb4t7::lv2
