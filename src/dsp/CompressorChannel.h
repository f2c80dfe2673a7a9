// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "FastMath.h"
#include "Finite.h"
#include "GainLawApproximations.h"
#include "Lanes.h"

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

    A block runs through a Run, which holds the state in registers and offers each sample's
    work whole (step) or as the stages of a chunk (for a schedule with other work beside them).
*/
class CompressorChannel
{
public:
    /** A voicing at a sample rate, as the per-sample arithmetic uses it. */
    struct Coefficients
    {
        double samplesPerMs = 44.1;
        double thresholdDb = 0.0;
        double ratio = 1.0;
        double ratioMinusOne = 0.0;
        double attackCoef = 0.0;
        bool rmsEnabled = false;
        double rmsCoef = 0.0;
        double releaseBaseMs = 0.0;
        double envelopeReleaseCoef = 0.0;

        static Coefficients of (const ChannelSettings& settings, double sampleRate) noexcept;
    };

    void configure (const Coefficients& newCoefficients) noexcept;
    void configure (const ChannelSettings& settings, double sampleRate) noexcept { configure (Coefficients::of (settings, sampleRate)); }

    /** The samples a Run's gain computer takes at a time. */
    static constexpr int chunk = 64;

    template <typename Sample>
    class Run;

    double getMinGain() const noexcept { return minGain; }

    /** The gain change in dB for an overshoot above the threshold (0 at or below it).
        T is double or lanes::Doubles (two overshoots at once, bit for bit the same).
    */
    template <typename T>
    T gainChangeDb (T overDb) const noexcept;

    /** Clears the detector and returns the gain to 1.0; settings and coefficients stay. */
    void reset() noexcept;

    /** True when every state value is finite. */
    bool isFinite() const noexcept
    {
        return allFinite (meanSquare, envelope, overshootHoldDb, gain, minGain);
    }

    double getSamplesPerMs() const noexcept { return coefficients.samplesPerMs; }
    double getThresholdDb() const noexcept { return coefficients.thresholdDb; }
    double getAttackCoef() const noexcept { return coefficients.attackCoef; }
    bool isRmsEnabled() const noexcept { return coefficients.rmsEnabled; }
    double getMeanSquare() const noexcept { return meanSquare; }
    double getEnvelope() const noexcept { return envelope; }
    double getOvershootHoldDb() const noexcept { return overshootHoldDb; }
    double getReleaseCoef() const noexcept { return releaseCoef; }
    double getGain() const noexcept { return gain; }

private:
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

    Coefficients coefficients;
    double meanSquare = 0.0;
    double envelope = 0.0;
    double overshootHoldDb = 0.0;
    double releaseCoef = 0.0;
    double gain = 1.0;
    double minGain = 1.0;
    double releaseCoefMs = -1.0;
};

/** One channel's compressor over a run of samples, its state in registers: each sample
    whole (step), or the detector, the gain computer and the gain smoothing as separate steps,
    for a caller that schedules them (and other work beside them) chunk by chunk. A sample's
    arithmetic is the same either way, bit for bit.

    Per chunk of up to `chunk` samples: detect each sample's level (the detector's short
    recurrences); compute the chunk's target gains, two samples at a time, first every pair's
    gainChange, then every pair's target (each pair is a long chain of dependent steps, and
    two short loops let the processor overlap several pairs); settle the chunk (the rare
    values the lanes do not take go to the scalar code); then smooth each sample's gain (the
    gain's own short recurrence). The levels of the next chunk may be detected while this
    chunk is smoothed: detect writes the levels, which the smoothing no longer reads.
*/
template <typename Sample>
class CompressorChannel::Run
{
public:
    [[gnu::always_inline]] explicit Run (CompressorChannel& channelToRun) noexcept
        : channel (channelToRun),
          meanSquare (channel.meanSquare),
          envelope (channel.envelope),
          hold (channel.overshootHoldDb),
          gain (channel.gain),
          releaseCoef (channel.releaseCoef),
          releaseCoefMs (channel.releaseCoefMs)
    {
    }

    /** The gain for the next sample, from its rectified side-chain value: the detector, the
        gain computer and the smoothing in turn.
    */
    [[gnu::always_inline]] double step (Sample sideChain) noexcept
    {
        const auto level = channel.envelopeStep<Sample> (static_cast<double> (sideChain), meanSquare, envelope);
        double over = 0.0, target = 1.0;
        channel.gainTarget<Sample> (level, over, target);
        const auto value = channel.smooth (over, target, hold, gain, releaseCoef, releaseCoefMs);
        lowest = std::min (lowest, value);
        return value;
    }

    /** The level of the chunk's sample i, from its rectified side-chain value. */
    [[gnu::always_inline]] void detect (int i, Sample sideChain) noexcept
    {
        levels[i] = channel.envelopeStep<Sample> (static_cast<double> (sideChain), meanSquare, envelope);
    }

    /** The first half of the gain computer for the chunk's samples 2 pair and 2 pair + 1. */
    [[gnu::always_inline]] void gainChange (int pair) noexcept
    {
        channel.gainChangePair<Sample> (levels + 2 * pair, overs + 2 * pair, gainChangesDb + 2 * pair, accepted);
    }

    /** The second half: the pair's target gains. */
    [[gnu::always_inline]] void target (int pair) noexcept
    {
        targetPair<Sample> (gainChangesDb + 2 * pair, targets + 2 * pair, accepted);
    }

    /** Completes the chunk's gain computer: a chunk with any value the lanes did not take is
        computed again by the scalar code, and an odd last sample always is.
    */
    [[gnu::always_inline]] void settle (int length) noexcept
    {
        const auto paired = length & ~1;

        if (! lanes::all (accepted))
            for (int i = 0; i < paired; ++i)
                channel.gainTarget<Sample> (levels[i], overs[i], targets[i]);

        if (paired < length)
            channel.gainTarget<Sample> (levels[paired], overs[paired], targets[paired]);

        accepted = ~lanes::Bits {};
    }

    /** The smoothed gain of the chunk's sample i. */
    [[gnu::always_inline]] double smooth (int i) noexcept
    {
        const auto value = channel.smooth (overs[i], targets[i], hold, gain, releaseCoef, releaseCoefMs);
        lowest = std::min (lowest, value);
        return value;
    }

    /** Hands the state back; the lowest gain of the run is the channel's minGain. */
    [[gnu::always_inline]] void finish() noexcept
    {
        channel.meanSquare = meanSquare;
        channel.envelope = envelope;
        channel.overshootHoldDb = hold;
        channel.gain = gain;
        channel.releaseCoef = releaseCoef;
        channel.releaseCoefMs = releaseCoefMs;
        channel.minGain = lowest;
    }

private:
    CompressorChannel& channel;
    double meanSquare, envelope, hold, gain, releaseCoef, releaseCoefMs;
    double lowest = 1.0;
    lanes::Bits accepted = ~lanes::Bits {};
    double levels[chunk];
    double overs[chunk];
    double targets[chunk];
    double gainChangesDb[chunk];
};

template <typename T>
T CompressorChannel::gainChangeDb (T over) const noexcept
{
    // Normal mode: the effective ratio grows from 1 at the threshold to R at 50 dB over.
    // Negative mode: a negative ratio shaped by tanh pushes loud signals below the threshold.
    const auto ratio = coefficients.ratio;
    const T f = ratio > 0.0 ? T (1.0 + coefficients.ratioMinusOne * over * 0.02)
                            : T (ratio / gainlaw::tanhRational (over * 0.2));
    return (1.0 / f - 1.0) * over;
}

template <typename Sample>
double CompressorChannel::envelopeStep (double s, double& meanSquareState, double& envelopeState) const noexcept
{
    double v = 0.0;

    if (coefficients.rmsEnabled)
    {
        const auto s2 = s * s;
        meanSquareState = s2 + (meanSquareState - s2) * coefficients.rmsCoef;
        v = lanes::rounded<Sample> (lanes::sqrt (meanSquareState));
    }
    else
    {
        v = lanes::rounded<Sample> (std::abs (s));
    }

    // Both outcomes are computed and one is chosen: on noise the attack and the release
    // alternate unpredictably, and a mispredicted branch costs more than the arithmetic.
    const auto released = v + (envelopeState - v) * coefficients.envelopeReleaseCoef;
    envelopeState = v > envelopeState ? v : released;

    return lanes::rounded<Sample> (envelopeState);
}

template <typename Sample>
inline void CompressorChannel::gainTarget (double levelEnvelope, double& over, double& target) const noexcept
{
    const auto thresholdDb = coefficients.thresholdDb;
    const auto levelDb = lanes::rounded<Sample> (gainlaw::levelDb (levelEnvelope));
    over = std::max (0.0, levelDb - thresholdDb);
    const auto grDb = levelDb <= thresholdDb ? 0.0 : lanes::rounded<Sample> (gainChangeDb (over));
    target = grDb == 0.0 ? 1.0 : lanes::rounded<Sample> (fastmath::exp10 (grDb * 0.05));
}

template <typename Sample>
inline void CompressorChannel::gainChangePair (const double* levelEnvelopes, double* overs, double* gainChangesDb, lanes::Bits& accepted) const noexcept
{
    using namespace lanes;
    const auto env = load (levelEnvelopes);

    // The lanes take normal envelopes only: frexp by the bits.
    const auto magnitude = lanes::abs (env);
    accepted &= (magnitude >= std::numeric_limits<double>::min()) & (magnitude <= std::numeric_limits<double>::max());
    Doubles exponent;
    const auto mantissa = fastmath::frexpNormal (env, exponent);
    const auto levelDb = lanes::rounded<Sample> (gainlaw::levelDbFromParts (exponent, mantissa));

    // std::max (0.0, d) is (0.0 < d ? d : 0.0).
    const auto thresholdDb = coefficients.thresholdDb;
    const auto difference = levelDb - thresholdDb;
    const auto over = select (0.0 < difference, difference, Doubles { 0.0, 0.0 });
    store (overs, over);
    store (gainChangesDb, select (levelDb <= thresholdDb, Doubles { 0.0, 0.0 }, lanes::rounded<Sample> (gainChangeDb (over))));
}

template <typename Sample>
inline void CompressorChannel::targetPair (const double* gainChangesDb, double* targets, lanes::Bits& accepted) noexcept
{
    using namespace lanes;
    const auto grDb = load (gainChangesDb);
    const auto power = fastmath::exp10 (grDb * 0.05, accepted);
    store (targets, select (grDb == 0.0, Doubles { 1.0, 1.0 }, lanes::rounded<Sample> (power)));
}

inline double CompressorChannel::smooth (double over, double target, double& holdState, double& gainState, double& releaseCoefState, double& releaseCoefMsState) const noexcept
{
    const auto previous = gainState;

    if (previous == 1.0)
        holdState = 0.0;
    else
        holdState = std::max (over, holdState);

    // The release time changes only when the hold grows, so its coefficient is kept until then.
    const auto releaseMs = std::max (1.0, holdState + coefficients.releaseBaseMs);

    if (releaseMs != releaseCoefMsState)
    {
        releaseCoefMsState = releaseMs;
        releaseCoefState = gainlaw::expPade (-1.0 / (releaseMs * coefficients.samplesPerMs));
    }

    const auto coefficient = previous > target ? coefficients.attackCoef : releaseCoefState;
    gainState = target + (previous - target) * coefficient;
    return gainState;
}
} // namespace qb4t7
