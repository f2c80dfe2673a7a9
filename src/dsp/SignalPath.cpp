// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// One block's way through the engine. Per sample of each channel, each step a function below
// (namespace step), written once:
//
//     dry  = x
//     x    = x * inputGain                                  drive
//     sc   = |sideChainFilter (x)|                           side chain (band-limited with Deep)
//     sc   = max (scLeft, scRight)   unless Dual Mono         link
//     x    = saturation (x)                                  saturation (SaturationStage::Lanes)
//     x    = x * compressor (sc)                             gain (CompressorChannel::Run)
//     x    = x * outputGain * (1 + jitter)                   output gain and jitter
//     out  = dry + (x - dry) * mix                           mix
//
// and the selected needle's ballistics run over the block (output level or gain reduction).
// The two schedules below only order these steps; every result is as if each step ran alone,
// sample by sample.
//
// The chunked schedule. Two chains hold a frame up: each saturation stage feeds its output
// back into its next sample, and the compressor's gain smoothing feeds its gain into the next.
// Neither waits on the other, so they run interleaved, and the processor fills the time each
// chain leaves idle with the other's work:
//   - both channels' saturation stages run side by side in the lanes of one register
//     (SaturationStage::Lanes), one step per frame, and each step also draws both channels'
//     jitter (integer work, in the shadow of the stages' chain);
//   - the compressor (CompressorChannel::Run) works in chunks of 64 samples: the gain computer
//     two samples at a time in two passes over the chunk, then the gain smoothing, beside
//     which the next chunk's detector runs;
//   - the saturation steps are spread over the compressor's passes: three quarters of a
//     chunk's steps in the gain computer's two passes, the rest in the smoothing loop, one
//     every fourth sample, so that every sample is saturated before its gain is delivered.
// Linked stereo runs one compressor for both channels and keeps its gains for the finishing
// pass; mono and Dual Mono apply each gain as it is delivered, Dual Mono's right channel in a
// second run with nothing beside it. The finishing pass (output gain, jitter, mix) is plain
// arithmetic per channel, which the compiler vectorises.
//
// The frame-by-frame schedule. A slice of a single frame (a host that runs one frame per call,
// or splits its cycle at automation points a frame apart) costs less without the passes of a
// chunk. There the compressor goes first, because for a single frame its gain is the longest
// chain of the block, and the saturation and finishing run beside it. From two frames up the
// chunked schedule costs less in time, though more in instructions: its passes let the
// processor overlap the frames' chains, which frame by frame follow one another.
#include "SignalPath.h"

#include "Peak.h"

#include <algorithm>
#include <cmath>

namespace qb4t7
{
namespace
{
    // 10^(-75/20) in single precision: the depth of the jitter.
    constexpr float jitterDepth = 0.00017782794f;

    // 10^(14.5/20): the output needle's scale.
    constexpr double outMeterScale = 5.308844442309884;

    // Slices shorter than this run frame by frame; longer ones on the chunked schedule.
    constexpr int shortestChunkedSlice = 2;

    /** The per-sample steps, in the order a sample takes them (the saturation and the gain are
    the stages' own: SaturationStage::Lanes::step and CompressorChannel::Run).
*/
    namespace step
    {
        /** Drive: the input gain, after the dry copy has been taken. */
        template <typename Sample>
        [[gnu::always_inline]] inline Sample drive (Sample x, Sample inputGain) noexcept
        {
            return x * inputGain;
        }

        /** Side chain: the filtered sample rectified (a schedule may filter a whole slice first). */
        template <typename Sample>
        [[gnu::always_inline]] inline Sample rectify (Sample filtered) noexcept
        {
            return std::abs (filtered);
        }

        /** The side chain of one driven sample: the channel's side-chain filter, then rectify. */
        template <typename Sample>
        [[gnu::always_inline]] inline Sample sideChain (SidechainFilter& filter, Sample driven) noexcept
        {
            return rectify (filter.processSample (driven));
        }

        /** Link: without Dual Mono both detectors hear the louder channel. */
        template <typename Sample>
        [[gnu::always_inline]] inline Sample link (Sample left, Sample right) noexcept
        {
            return std::max (left, right);
        }

        /** Gain: the compressor's gain for the sample, in the path's precision. */
        template <typename Sample>
        [[gnu::always_inline]] inline Sample gainOf (double compressorGain) noexcept
        {
            return static_cast<Sample> (compressorGain);
        }

        template <typename Sample>
        [[gnu::always_inline]] inline Sample applyGain (Sample saturated, Sample gain) noexcept
        {
            return saturated * gain;
        }

        /** Jitter: the next factor of a channel's generator, in [1, 1 + 10^(-75/20)). */
        [[gnu::always_inline]] inline float jitterFactor (std::uint64_t& generator) noexcept
        {
            return 1.0f + jitter::next (generator) * jitterDepth;
        }

        /** Output gain and jitter, then the mix with the dry sample. */
        template <typename Sample>
        [[gnu::always_inline]] inline Sample finish (Sample compressed, Sample outputGain, float factor, Sample dry, Sample mix) noexcept
        {
            auto wet = compressed * outputGain;
            wet *= static_cast<Sample> (factor);
            return dry + (wet - dry) * mix;
        }

        /** Needle: what the output needle hears of a frame (the right channel at half weight). */
        template <typename Sample>
        [[gnu::always_inline]] inline double needleInput (Sample left, Sample right, bool stereo) noexcept
        {
            return std::abs (static_cast<double> (left)) + (stereo ? 0.5 * std::abs (static_cast<double> (right)) : 0.0);
        }
    } // namespace step

    /** The compressor over a run of samples, chunk by chunk, with deliver (i, gain) called for
        each sample's gain in order and beside() called once per sample, always before that
        sample's gain is delivered (the schedule above).
    */
    template <typename Sample, typename Deliver, typename Beside>
    [[gnu::always_inline]] inline void compress (CompressorChannel::Run<Sample>& compressor, const Sample* sideChain, int numSamples, Deliver&& deliver, Beside&& beside) noexcept
    {
        constexpr int chunk = CompressorChannel::chunk;
        constexpr int smoothingStride = 4;

        for (int i = 0; i < std::min (chunk, numSamples); ++i)
            compressor.detect (i, sideChain[i]);

        for (int start = 0; start < numSamples; start += chunk)
        {
            const auto length = std::min (chunk, numSamples - start);
            const auto next = start + chunk;
            const auto nextLength = std::max (0, std::min (chunk, numSamples - next));

            // This chunk's share of the steps beside: a quarter in the smoothing loop, the
            // rest split over the gain computer's two passes (no more than one per pair).
            const auto pairs = length / 2;
            const auto smoothingSteps = (length + smoothingStride - 1) / smoothingStride;
            const auto passSteps = length - smoothingSteps;
            const auto firstPassSteps = std::min (pairs, passSteps / 2);
            const auto secondPassSteps = std::min (pairs, passSteps - firstPassSteps);

            for (int p = 0; p < pairs; ++p)
            {
                if (p < firstPassSteps)
                    beside();
                compressor.gainChange (p);
            }

            for (int p = 0; p < pairs; ++p)
            {
                if (p < secondPassSteps)
                    beside();
                compressor.target (p);
            }

            compressor.settle (length);

            for (int i = 0; i < length; ++i)
            {
                if (i % smoothingStride == 0)
                    beside();
                if (i < nextLength)
                    compressor.detect (i, sideChain[next + i]);
                deliver (start + i, compressor.smooth (i));
            }
        }

        compressor.finish();
    }
} // namespace

SignalPath::SignalPath (const EngineParts& engineParts, MeterValues& meterValuesToWrite, Precisions precisionsToProcess)
    : engine (engineParts), meterValues (meterValuesToWrite), precisions (precisionsToProcess)
{
}

void SignalPath::setCapacity (int numSamples)
{
    if (numSamples == capacity)
        return;

    const auto size = static_cast<std::size_t> (numSamples);
    const auto resize = [size] (auto& scratch)
    {
        for (auto* signals : { &scratch.dry, &scratch.sideChain })
            for (auto& signal : *signals)
                signal.assign (size, 0);
        scratch.gains.assign (size, 0);
    };

    resize (floatScratch);
    if (precisions == Precisions::singleAndDouble)
        resize (doubleScratch);
    for (auto& factors : jitterFactors)
        factors.assign (size, 0.0f);

    capacity = numSamples;
}

template <>
SignalPath::Scratch<float>& SignalPath::scratchFor<float>() noexcept
{
    return floatScratch;
}

template <>
SignalPath::Scratch<double>& SignalPath::scratchFor<double>() noexcept
{
    return doubleScratch;
}

template <typename Sample>
double SignalPath::process (Sample* const* channels, int numChannels, int numSamples, const EngineSettings& settings, std::uint64_t& jitterState) noexcept
{
    // The jitter draws the generator for the whole of channel 0, then for channel 1: the right
    // channel draws from a copy of the generator skipped ahead by one block.
    std::array<std::uint64_t, 2> jitter { jitterState, jitterState };

    if (numChannels == 2)
    {
        if (numSamples != skipLength)
        {
            skip = jitter::stepsOf (static_cast<std::uint64_t> (numSamples));
            skipLength = numSamples;
        }

        jitter[1] = jitter::advance (jitterState, skip);
    }

    SliceResult block;
    auto lowestGain = 1.0; // the running compressors'
    auto lowestLeftGain = 1.0; // the left (or linked) compressor's, which the needle shows
    const auto bothCompressorsRun = settings.controls.dualMono && numChannels == 2;
    int done = 0;

    // Blocks longer than the scratch signals run in slices; a block of zero samples still runs
    // once, so the running compressors report no gain reduction for it.
    do
    {
        const auto length = std::min (capacity, numSamples - done);
        const std::array<Sample*, 2> slice { channels[0] + done, numChannels == 2 ? channels[1] + done : nullptr };
        const auto result = length < shortestChunkedSlice ? processFrameByFrame (slice.data(), numChannels, length, length == numSamples, settings, jitter)
                                                          : processInChunks (slice.data(), numChannels, length, length == numSamples, settings, jitter);

        block.sideChainPeak = std::max (block.sideChainPeak, result.sideChainPeak);
        block.grNeedleFed = result.grNeedleFed;
        block.grNeedle = result.grNeedle;
        lowestLeftGain = std::min (lowestLeftGain, engine.left().compressor.getMinGain());
        lowestGain = bothCompressorsRun ? std::min (lowestLeftGain, std::min (lowestGain, engine.right().compressor.getMinGain())) : lowestLeftGain;
        done += length;
    } while (done < numSamples);

    jitterState = jitter[static_cast<std::size_t> (numChannels - 1)];

    updateMeters (numSamples, settings.controls.meterType, block, lowestLeftGain);
    engine.recoverFromNonFiniteState (numChannels, bothCompressorsRun, settings.controls.meterType);
    return lowestGain;
}

template <typename Sample>
SignalPath::SliceResult SignalPath::processInChunks (Sample* const* channels, int numChannels, int numSamples, bool wholeBlock, const EngineSettings& settings, std::array<std::uint64_t, 2>& jitter) noexcept
{
    auto& scratch = scratchFor<Sample>();
    const auto stereo = numChannels == 2;
    const auto independent = settings.controls.dualMono || ! stereo;
    auto* const left = channels[0];
    auto* const right = channels[1];

    // Drive, with the dry copy before it; the side chain hears the driven signal.
    const auto inputGain = static_cast<Sample> (settings.inputGain);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* const x = channels[ch];
        auto* const dry = scratch.dry[static_cast<std::size_t> (ch)].data();
        auto* const sideChain = scratch.sideChain[static_cast<std::size_t> (ch)].data();

        for (int i = 0; i < numSamples; ++i)
        {
            dry[i] = x[i];
            x[i] = step::drive (x[i], inputGain);
            sideChain[i] = x[i];
        }
    }

    // Side chain: Deep's band limits over the slice (the two channels' filters side by side),
    // then rectified.
    auto* const sideChainLeft = scratch.sideChain[0].data();
    auto* const sideChainRight = scratch.sideChain[1].data();

    if (stereo)
        SidechainFilter::processPair (engine.left().sideChainFilter, engine.right().sideChainFilter, sideChainLeft, sideChainRight, numSamples);
    else
        engine.left().sideChainFilter.process (sideChainLeft, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* const sideChain = scratch.sideChain[static_cast<std::size_t> (ch)].data();
        for (int i = 0; i < numSamples; ++i)
            sideChain[i] = step::rectify (sideChain[i]);
    }

    // Link.
    if (stereo && ! settings.controls.dualMono)
        for (int i = 0; i < numSamples; ++i)
            sideChainLeft[i] = sideChainRight[i] = step::link (sideChainLeft[i], sideChainRight[i]);

    // Saturation and gain, interleaved (see the schedule above). Each saturation step also
    // draws both channels' jitter factors for the finishing pass.
    typename SaturationStage::template Lanes<Sample> saturation (engine.left().saturation, stereo ? &engine.right().saturation : nullptr);
    auto* const jitterLeft = jitterFactors[0].data();
    auto* const jitterRight = jitterFactors[1].data();
    int saturated = 0;

    const auto saturateNext = [&]() noexcept
    {
        saturation.step (left, right, saturated);
        jitterLeft[saturated] = step::jitterFactor (jitter[0]);
        if (stereo)
            jitterRight[saturated] = step::jitterFactor (jitter[1]);
        ++saturated;
    };

    auto* const gains = scratch.gains.data();
    CompressorChannel::Run<Sample> compressor (engine.left().compressor);

    if (independent)
        compress (
            compressor, sideChainLeft, numSamples, [left] (int i, double g) noexcept
            { left[i] = step::applyGain (left[i], step::gainOf<Sample> (g)); },
            saturateNext);
    else
        compress (
            compressor, sideChainLeft, numSamples, [gains] (int i, double g) noexcept
            { gains[i] = step::gainOf<Sample> (g); },
            saturateNext);

    saturation.finish();

    if (independent && stereo)
    {
        CompressorChannel::Run<Sample> compressorRight (engine.right().compressor);
        compress (
            compressorRight, sideChainRight, numSamples, [right] (int i, double g) noexcept
            { right[i] = step::applyGain (right[i], step::gainOf<Sample> (g)); },
            [] {});
    }

    // Output gain, jitter and mix, channel by channel (linked stereo applies its gains here).
    const auto outputGain = static_cast<Sample> (settings.outputGain);
    const auto mix = static_cast<Sample> (settings.mix);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* const __restrict x = channels[ch];
        const auto* const __restrict dry = scratch.dry[static_cast<std::size_t> (ch)].data();
        const auto* const __restrict factors = jitterFactors[static_cast<std::size_t> (ch)].data();

        if (independent)
            for (int i = 0; i < numSamples; ++i)
                x[i] = step::finish (x[i], outputGain, factors[i], dry[i], mix);
        else
            for (int i = 0; i < numSamples; ++i)
                x[i] = step::finish (step::applyGain (x[i], gains[i]), outputGain, factors[i], dry[i], mix);
    }

    // Needle: the output needle ticks over the finished samples; the gain-reduction needle's
    // input is one value for the whole block, known now when the block is a single slice (a
    // longer block's ticks wait for its last slice, updateMeters).
    SliceResult result;
    result.sideChainPeak = static_cast<double> (peakMagnitude (sideChainLeft, numSamples, Sample (0)));

    if (settings.controls.meterType == EngineControls::meterTypeOut)
    {
        // A copy in registers: through the reference every tick would store its state and
        // load it back.
        auto needle = engine.meterOut;
        for (int i = 0; i < numSamples; ++i)
            needle.tick (step::needleInput (left[i], stereo ? right[i] : Sample (0), stereo));
        engine.meterOut = needle;
    }
    else if (wholeBlock)
    {
        feedGainReductionNeedle (result, numSamples);
    }

    return result;
}

template <typename Sample>
SignalPath::SliceResult SignalPath::processFrameByFrame (Sample* const* channels, int numChannels, int numSamples, bool wholeBlock, const EngineSettings& settings, std::array<std::uint64_t, 2>& jitter) noexcept
{
    // The compressor goes first, frame by frame, since each sample's gain is one long chain of
    // dependent steps; the saturation, the jitter and the finishing follow in a second loop,
    // which the processor runs beside that chain.
    const auto inputGain = static_cast<Sample> (settings.inputGain);
    const auto stereo = numChannels == 2;
    const auto independent = settings.controls.dualMono || ! stereo;
    auto* const left = channels[0];
    auto* const right = channels[1];
    auto& scratch = scratchFor<Sample>();
    auto* const dryLeft = scratch.dry[0].data();
    auto* const dryRight = scratch.dry[1].data();
    auto* const gainsLeft = scratch.sideChain[0].data(); // the side chain is not kept here
    auto* const gainsRight = scratch.sideChain[1].data();
    SliceResult result;

    // Drive, side chain, link and gain.
    {
        CompressorChannel::Run<Sample> compressorLeft (engine.left().compressor);
        CompressorChannel::Run<Sample> compressorRight (engine.right().compressor);

        for (int i = 0; i < numSamples; ++i)
        {
            dryLeft[i] = left[i];
            left[i] = step::drive (left[i], inputGain);
            auto sideChainLeft = step::sideChain (engine.left().sideChainFilter, left[i]);

            if (stereo)
            {
                dryRight[i] = right[i];
                right[i] = step::drive (right[i], inputGain);
                auto sideChainRight = step::sideChain (engine.right().sideChainFilter, right[i]);

                if (! settings.controls.dualMono)
                    sideChainLeft = sideChainRight = step::link (sideChainLeft, sideChainRight);
                else
                    gainsRight[i] = step::gainOf<Sample> (compressorRight.step (sideChainRight));
            }

            result.sideChainPeak = std::max (result.sideChainPeak, static_cast<double> (sideChainLeft));
            gainsLeft[i] = step::gainOf<Sample> (compressorLeft.step (sideChainLeft));
        }

        compressorLeft.finish();
        if (independent && stereo)
            compressorRight.finish();
    }

    // Saturation, gain, output gain, jitter and mix, and the needle.
    const auto outputGain = static_cast<Sample> (settings.outputGain);
    const auto mix = static_cast<Sample> (settings.mix);
    const auto meterOut = settings.controls.meterType == EngineControls::meterTypeOut;
    typename SaturationStage::template Lanes<Sample> saturation (engine.left().saturation, stereo ? &engine.right().saturation : nullptr);
    auto needle = engine.meterOut;

    for (int i = 0; i < numSamples; ++i)
    {
        saturation.step (left, right, i);
        left[i] = step::finish (step::applyGain (left[i], gainsLeft[i]), outputGain, step::jitterFactor (jitter[0]), dryLeft[i], mix);

        if (stereo)
            right[i] = step::finish (step::applyGain (right[i], independent ? gainsRight[i] : gainsLeft[i]), outputGain, step::jitterFactor (jitter[1]), dryRight[i], mix);

        if (meterOut)
            needle.tick (step::needleInput (left[i], stereo ? right[i] : Sample (0), stereo));
    }

    saturation.finish();

    if (meterOut)
        engine.meterOut = needle;
    else if (wholeBlock)
        feedGainReductionNeedle (result, numSamples);

    return result;
}

void SignalPath::feedGainReductionNeedle (SliceResult& result, int numSamples) noexcept
{
    if (result.sideChainPeak > 0.0)
    {
        result.grNeedleFed = true;
        result.grNeedle = engine.meterGainReduction.tickRepeated (grMeterRest * engine.left().compressor.getMinGain(), numSamples);
    }
}

void SignalPath::updateMeters (int numSamples, int meterType, const SliceResult& block, double lowestGain) noexcept
{
    if (meterType == EngineControls::meterTypeGainReduction)
    {
        if (! (block.sideChainPeak > 0.0) || numSamples == 0)
        {
            meterValues[gainReductionReading].store (grMeterRest, std::memory_order_relaxed);
            return;
        }

        // A block of several slices feeds its needle here, once its lowest gain is known.
        const auto value = block.grNeedleFed ? block.grNeedle : engine.meterGainReduction.tickRepeated (grMeterRest * lowestGain, numSamples);

        if (std::isfinite (value))
            meterValues[gainReductionReading].store (value, std::memory_order_relaxed);
        else
            engine.meterGainReduction.reset();

        return;
    }

    if (numSamples == 0)
        return;

    // The needle's ballistics already ran over the block's samples, slice by slice.
    const auto value = outMeterScale * engine.meterOut.getLevel();

    if (std::isfinite (value))
        meterValues[outputReading].store (value, std::memory_order_relaxed);
    else
        engine.meterOut.reset();
}

template double SignalPath::process<float> (float* const*, int, int, const EngineSettings&, std::uint64_t&) noexcept;
template double SignalPath::process<double> (double* const*, int, int, const EngineSettings&, std::uint64_t&) noexcept;
} // namespace qb4t7
