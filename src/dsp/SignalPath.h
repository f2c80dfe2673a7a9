// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "EngineParts.h"
#include "EngineSettings.h"
#include "JitterGenerator.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace qb4t7
{
/** One block's way through the engine: drive, side chain, link, saturation, gain, output
    gain and jitter, mix, and the needle, each step written once in SignalPath.cpp and ordered
    there by two schedules (a slice of many frames, a slice of one). Holds the scratch signals
    of a block and nothing that outlives one but their size; the engine's state lives in its
    parts.
*/
class SignalPath
{
public:
    /** The needle positions published for the editor (the processor's meterValues). */
    using MeterValues = std::array<std::atomic<double>, 2>;
    static constexpr std::size_t gainReductionReading = 0;
    static constexpr std::size_t outputReading = 1;

    /** The gain-reduction needle's position with no gain reduction. */
    static constexpr double grMeterRest = 0.635;

    /** The sample types a path processes: its scratch is sized for those alone. */
    enum class Precisions
    {
        single,
        singleAndDouble
    };

    SignalPath (const EngineParts& engineParts, MeterValues& meterValuesToWrite, Precisions precisions);

    /** Sizes the scratch signals (allocates: not on the audio thread). Longer blocks are
        processed in slices of this many samples.
    */
    void setCapacity (int numSamples);
    int getCapacity() const noexcept { return capacity; }

    /** Processes a block in place, on numChannels (1 or 2) channels, with the settings the
        parts were configured with. jitterState is the jitter generator's state,
        advanced by the block's draws. Returns the lowest gain the running compressors reached.
    */
    template <typename Sample>
    double process (Sample* const* channels, int numChannels, int numSamples, const EngineSettings& settings, std::uint64_t& jitterState) noexcept;

private:
    template <typename Sample>
    struct Scratch
    {
        std::array<std::vector<Sample>, 2> dry, sideChain;
        std::vector<Sample> gains;
    };

    /** What one slice of a block leaves for the meters at the block's end. */
    struct SliceResult
    {
        double sideChainPeak = 0.0;
        bool grNeedleFed = false; // the slice ticked the gain-reduction needle, to grNeedle
        double grNeedle = 0.0;
    };

    /** A slice of a block, every step over the whole slice in turn (see the schedules in
        SignalPath.cpp); and a slice of one frame, through every step.
    */
    template <typename Sample>
    SliceResult processInChunks (Sample* const* channels, int numChannels, int numSamples, bool wholeBlock, const EngineSettings& settings, std::array<std::uint64_t, 2>& jitter) noexcept;

    template <typename Sample>
    SliceResult processFrameByFrame (Sample* const* channels, int numChannels, int numSamples, bool wholeBlock, const EngineSettings& settings, std::array<std::uint64_t, 2>& jitter) noexcept;

    /** The gain-reduction needle over a whole block's slice: one value for all its samples. */
    void feedGainReductionNeedle (SliceResult& result, int numSamples) noexcept;

    void updateMeters (int numSamples, int meterType, const SliceResult& block, double lowestGain) noexcept;

    template <typename Sample>
    Scratch<Sample>& scratchFor() noexcept;

    const EngineParts engine;
    MeterValues& meterValues;
    const Precisions precisions;

    int capacity = 0;
    Scratch<float> floatScratch;
    Scratch<double> doubleScratch;
    std::array<std::vector<float>, 2> jitterFactors;

    /** The jitter generator's skip over one block, for the block length it was found for. */
    int skipLength = -1;
    jitter::Step skip { 1, 0 };
};
} // namespace qb4t7
