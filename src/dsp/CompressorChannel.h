// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "DoubleLanes.h"
#include "FastMath.h"
#include "GainLawApproximations.h"
#include "StereoLanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qb4t7
{
/** The voicing of one block, shared by both channels. */
struct ChannelSettings
{
    double ratio = 1.0;
    double thresholdDb = 0.0;
    double attackMs = 0.001;
    double rmsWindowMs = 0.0;
    double releaseBaseMs = 0.0;
};

/** Threshold, ratio and every time constant follow from the Input position and the
    Relaxed and Negative switches: there are no separate controls for them.
*/
ChannelSettings deriveSettings (double inputPosition, bool relaxed, bool negative) noexcept;

/** The level detector, gain computer and gain smoothing of one channel.

    Per sample: optional RMS averaging, a level envelope with instant attack and a 35 ms
    release, a fast logarithm, a ratio that grows with the overshoot (or, in Negative mode,
    a negative ratio), and a gain smoother whose release lengthens with the deepest
    overshoot since the gain last stood at exactly 1.0. In the single-precision path the
    intermediates are rounded at fixed points; the state is always double precision.
*/
class CompressorChannel
{
public:
    void configure (const ChannelSettings& settings, double sampleRate) noexcept;

    template <typename Sample>
    double processSample (double sideChain) noexcept;

    /** Work the caller wants done alongside the gain computer: called with (start, count)
        for every sample of the block, in order, each sample before its gain is delivered.
    */
    static constexpr auto nothingAlongside = [] (int, int) noexcept {};

    /** Multiplies each audio sample by its gain. Work given as alongside runs interleaved
        with the gain computer, whose long computations leave the processor room for it.
    */
    template <typename Sample, typename Alongside = decltype (nothingAlongside)>
    [[gnu::always_inline]] void applyToBlock (const Sample* sideChain, Sample* audio, int numSamples, const Alongside& alongside = nothingAlongside) noexcept
    {
        runBlock (
            sideChain, numSamples, [audio] (int i, double g)
            { audio[i] *= static_cast<Sample> (g); },
            alongside);
    }

    /** Writes each sample's gain; alongside as for applyToBlock. */
    template <typename Sample, typename Alongside = decltype (nothingAlongside)>
    [[gnu::always_inline]] void computeGains (const Sample* sideChain, Sample* gainsOut, int numSamples, const Alongside& alongside = nothingAlongside) noexcept
    {
        runBlock (
            sideChain, numSamples, [gainsOut] (int i, double g)
            { gainsOut[i] = static_cast<Sample> (g); },
            alongside);
    }

    double getMinGain() const noexcept { return minGain; }

    /** The gain change in dB for an overshoot above the threshold (0 at or below it).
        T is double or lanes::Doubles (two overshoots at once, bit for bit the same).
    */
    template <typename T>
    T gainChangeDb (T overDb) const noexcept;

    /** Clears the detector and returns the gain to 1.0; settings and coefficients stay. */
    void reset() noexcept;

    /** True when every state value is finite. */
    bool isFinite() const noexcept;

    double getSamplesPerMs() const noexcept { return samplesPerMs; }
    double getThresholdDb() const noexcept { return thresholdDb; }
    double getAttackCoef() const noexcept { return attackCoef; }
    bool isRmsEnabled() const noexcept { return rmsEnabled; }
    double getMeanSquare() const noexcept { return meanSquare; }
    double getEnvelope() const noexcept { return envelope; }
    double getOvershootHoldDb() const noexcept { return overshootHoldDb; }
    double getReleaseCoef() const noexcept { return releaseCoef; }
    double getGain() const noexcept { return gain; }

private:
    /** The detector and the gain computer, which depend on the side-chain and the detector's
        own state only, not on the gain.
    */
    template <typename Sample>
    void detect (double s, double& meanSquareState, double& envelopeState, double& over, double& target) const noexcept
    {
        gainTarget<Sample> (envelopeStep<Sample> (s, meanSquareState, envelopeState), over, target);
    }

    /** The detector's recurrences (RMS average and level envelope); the envelope as the gain
        computer reads it, rounded to the path's precision.
    */
    template <typename Sample>
    double envelopeStep (double s, double& meanSquareState, double& envelopeState) const noexcept;

    /** The gain computer for one envelope value: the overshoot and the target gain. */
    template <typename Sample>
    void gainTarget (double levelEnvelope, double& over, double& target) const noexcept;

    /** The gain computer for two envelope values at once, in two halves, bit for bit
        gainTarget's results. The first gives the overshoots and the gain changes in dB, the
        second the target gains. Each clears in accepted the lanes it leaves to gainTarget (zero,
        subnormal and non-finite envelopes, powers of ten outside the fast range), whose
        results are then meaningless: the caller checks once per chunk, not per pair.
    */
    template <typename Sample>
    [[gnu::always_inline]] void gainChangePair (const double* levelEnvelopes, double* overs, double* gainChangesDb, lanes::Bits& accepted) const noexcept;

    template <typename Sample>
    [[gnu::always_inline]] static void targetPair (const double* gainChangesDb, double* targets, lanes::Bits& accepted) noexcept;

    /** The program-dependent release and the gain smoothing. */
    double smooth (double over, double target, double& holdState, double& gainState, double& releaseCoefState, double& releaseCoefMsState) const noexcept;

    /** A block in chunks: the gain computer over the chunk, whose long computations do not
        wait on each other, then the short recurrence of the gain, beside which the next
        chunk's detector (another short recurrence) runs. The arithmetic per sample is exactly
        processSample's; the sink receives each sample's gain.
    */
    template <typename Sample, typename Sink, typename Alongside>
    [[gnu::always_inline]] void runBlock (const Sample* sideChain, int numSamples, Sink&& sink, const Alongside& alongside) noexcept;

    template <typename Sample>
    static double rounded (double x) noexcept
    {
        return static_cast<double> (static_cast<Sample> (x));
    }

    double samplesPerMs = 44.1;
    double thresholdDb = 0.0;
    double ratio = 1.0;
    double ratioMinusOne = 0.0;
    double attackCoef = 0.0;
    bool rmsEnabled = false;
    double rmsCoef = 0.0;
    double releaseBaseMs = 0.0;
    double envelopeReleaseCoef = 0.0;
    double meanSquare = 0.0;
    double envelope = 0.0;
    double overshootHoldDb = 0.0;
    double releaseCoef = 0.0;
    double gain = 1.0;
    double minGain = 1.0;
    double releaseCoefMs = -1.0;
};

template <typename T>
T CompressorChannel::gainChangeDb (T over) const noexcept
{
    // Normal mode: the effective ratio grows from 1 at the threshold to R at 50 dB over.
    // Negative mode: a negative ratio shaped by tanh pushes loud signals below the threshold.
    const T f = ratio > 0.0 ? T (1.0 + ratioMinusOne * over * 0.02)
                            : T (ratio / gainlaw::tanhRational (over * 0.2));
    return (1.0 / f - 1.0) * over;
}
template <typename Sample>
double CompressorChannel::envelopeStep (double s, double& meanSquareState, double& envelopeState) const noexcept
{
    double v = 0.0;

    if (rmsEnabled)
    {
        const auto s2 = s * s;
        meanSquareState = s2 + (meanSquareState - s2) * rmsCoef;
        v = rounded<Sample> (stereo::squareRoot (meanSquareState));
    }
    else
    {
        v = rounded<Sample> (std::abs (s));
    }

    // Both outcomes are computed and one is chosen: on noise the attack and the release
    // alternate unpredictably, and a mispredicted branch costs more than the arithmetic.
    const auto released = v + (envelopeState - v) * envelopeReleaseCoef;
    envelopeState = v > envelopeState ? v : released;

    return rounded<Sample> (envelopeState);
}

template <typename Sample>
void CompressorChannel::gainTarget (double levelEnvelope, double& over, double& target) const noexcept
{
    const auto levelDb = rounded<Sample> (gainlaw::levelDb (levelEnvelope));
    over = std::max (0.0, levelDb - thresholdDb);
    const auto grDb = levelDb <= thresholdDb ? 0.0 : rounded<Sample> (gainChangeDb (over));
    target = grDb == 0.0 ? 1.0 : rounded<Sample> (fastmath::exp10 (grDb * 0.05));
}

template <typename Sample>
inline void CompressorChannel::gainChangePair (const double* levelEnvelopes, double* overs, double* gainChangesDb, lanes::Bits& accepted) const noexcept
{
    using namespace lanes;
    const auto env = load (levelEnvelopes);

    // frexp by its bits, for normal numbers only: the exponent field of 2^52 + e is e.
    const auto magnitude = lanes::abs (env);
    accepted &= (magnitude >= std::numeric_limits<double>::min()) & (magnitude <= std::numeric_limits<double>::max());
    const auto bits = bitsOf (env);
    const auto biased = lanes::bitCast<Bits> ((lanes::bitCast<UnsignedBits> (bits) >> 52) & 0x7ff);

    constexpr std::int64_t twoTo52Bits = 0x4330000000000000;
    const auto exponent = fromBits (biased | twoTo52Bits) - broadcast (4503599627370496.0 + 1022.0);
    const auto mantissa = fromBits ((bits & ~(std::int64_t (0x7ff) << 52)) | (std::int64_t (1022) << 52));
    const auto levelDb = lanes::rounded<Sample> (gainlaw::levelDbFromParts (exponent, mantissa));

    // std::max (0.0, d) is (0.0 < d ? d : 0.0).
    const auto difference = levelDb - thresholdDb;
    const auto over = select (0.0 < difference, difference, broadcast (0.0));
    store (overs, over);
    store (gainChangesDb, select (levelDb <= thresholdDb, broadcast (0.0), lanes::rounded<Sample> (gainChangeDb (over))));
}

template <typename Sample>
inline void CompressorChannel::targetPair (const double* gainChangesDb, double* targets, lanes::Bits& accepted) noexcept
{
    using namespace lanes;
    const auto grDb = load (gainChangesDb);
    const auto power = fastmath::exp10 (grDb * 0.05, accepted);
    store (targets, select (grDb == 0.0, broadcast (1.0), lanes::rounded<Sample> (power)));
}

inline double CompressorChannel::smooth (double over, double target, double& holdState, double& gainState, double& releaseCoefState, double& releaseCoefMsState) const noexcept
{
    const auto previous = gainState;

    if (previous == 1.0)
        holdState = 0.0;
    else
        holdState = std::max (over, holdState);

    // The release time changes only when the hold grows, so its coefficient is kept until then.
    const auto releaseMs = std::max (1.0, holdState + releaseBaseMs);

    if (releaseMs != releaseCoefMsState)
    {
        releaseCoefMsState = releaseMs;
        releaseCoefState = gainlaw::expPade (-1.0 / (releaseMs * samplesPerMs));
    }

    const auto coefficient = previous > target ? attackCoef : releaseCoefState;
    gainState = target + (previous - target) * coefficient;
    return gainState;
}

template <typename Sample>
double CompressorChannel::processSample (double s) noexcept
{
    double over = 0.0, target = 1.0;
    detect<Sample> (s, meanSquare, envelope, over, target);
    return smooth (over, target, overshootHoldDb, gain, releaseCoef, releaseCoefMs);
}

template <typename Sample, typename Sink, typename Alongside>
inline void CompressorChannel::runBlock (const Sample* sideChain, int numSamples, Sink&& sink, const Alongside& alongside) noexcept
{
    constexpr int chunk = 64;
    double levels[chunk];
    double overs[chunk];
    double targets[chunk];
    double gainChangesDb[chunk];

    auto ms = meanSquare, env = envelope, hold = overshootHoldDb, g = gain, coef = releaseCoef, coefMs = releaseCoefMs;
    auto lowest = 1.0;

    // The work alongside, one sample at a time and in order: three quarters of each chunk's
    // in the two gain computer passes, the last quarter in the smoothing loop, one sample every
    // fourth iteration, which keeps each sample's work ahead of the delivery of its gain.
    constexpr int smoothingStride = 4;
    int cursor = 0;
    const auto along = [&]() noexcept
    {
        alongside (cursor, 1);
        ++cursor;
    };

    // The first chunk's detector; every later chunk's runs inside the smoothing loop of the
    // chunk before it, the two short recurrences side by side.
    for (int i = 0; i < std::min (chunk, numSamples); ++i)
        levels[i] = envelopeStep<Sample> (static_cast<double> (sideChain[i]), ms, env);

    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto length = std::min (chunk, numSamples - start);
        const auto next = start + chunk;
        const auto nextLength = std::max (0, std::min (chunk, numSamples - next));

        // The gain computer two samples at a time, in two passes over the chunk: one pair's
        // arithmetic is a long chain of dependent steps, and the two short loops let the
        // processor overlap several pairs where one long loop body would hold it to about one.
        // The rare values the lanes cannot take (silence, a non-finite or extreme envelope)
        // send the whole chunk to the scalar code.
        const auto pairs = length / 2;
        const auto smoothingSteps = (length + smoothingStride - 1) / smoothingStride;
        const auto passSteps = length - smoothingSteps;
        const auto firstPassSteps = std::min (pairs, passSteps / 2);
        const auto secondPassSteps = std::min (pairs, passSteps - firstPassSteps);
        auto accepted = ~lanes::Bits {};

        for (int p = 0; p < pairs; ++p)
        {
            if (p < firstPassSteps)
                along();
            gainChangePair<Sample> (levels + 2 * p, overs + 2 * p, gainChangesDb + 2 * p, accepted);
        }

        for (int p = 0; p < pairs; ++p)
        {
            if (p < secondPassSteps)
                along();
            targetPair<Sample> (gainChangesDb + 2 * p, targets + 2 * p, accepted);
        }

        if (! lanes::all (accepted))
            for (int i = 0; i < 2 * pairs; ++i)
                gainTarget<Sample> (levels[i], overs[i], targets[i]);

        if (2 * pairs < length)
            gainTarget<Sample> (levels[2 * pairs], overs[2 * pairs], targets[2 * pairs]);

        for (int i = 0; i < length; ++i)
        {
            if (i % smoothingStride == 0)
                along();
            if (i < nextLength)
                levels[i] = envelopeStep<Sample> (static_cast<double> (sideChain[next + i]), ms, env);
            const auto value = smooth (overs[i], targets[i], hold, g, coef, coefMs);
            lowest = std::min (lowest, value);
            sink (start + i, value);
        }
    }

    meanSquare = ms;
    envelope = env;
    overshootHoldDb = hold;
    gain = g;
    releaseCoef = coef;
    releaseCoefMs = coefMs;
    minGain = lowest;
}
} // namespace qb4t7
