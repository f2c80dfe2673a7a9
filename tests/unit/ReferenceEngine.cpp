// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ReferenceEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qb4t7::test
{
namespace
{
    // The value is rounded to Sample's precision and back. For double this changes nothing; for
    // float it applies the single-precision rounding at each point where the engine stores an
    // intermediate.
    template <typename Sample>
    double rounded (double x)
    {
        return static_cast<double> (static_cast<Sample> (x));
    }

    /** 10^x as the engine has always computed it: 2^n times e^(r ln 10) by its series, within
        two units in the last place of std::pow over |x| < 300, std::pow outside.
    */
    double exp10 (double x)
    {
        // Outside (-300, 300) the library call is used, and NaN takes that path too because it
        // fails both comparisons.
        if (! (x > -300.0 && x < 300.0))
            return std::pow (10.0, x);

        // Adding and then subtracting the shift rounds the scaled x to a whole number n in double
        // arithmetic. shiftedN keeps n in its low mantissa bits, which the scale below reads.
        constexpr double roundingShift = 6755399441055744.0;
        const double shiftedN = x * 3.321928094887362 + roundingShift;
        const double n = shiftedN - roundingShift;
        // The product with n is subtracted in two parts so that the remainder r keeps its low
        // bits. y turns r into the argument of the series e^y.
        const double r = (x - n * 0.3010299955494702) - n * 1.1451100898021838e-10;
        const double y = r * 2.302585092994046;
        const double y2 = y * y;
        const double y4 = y2 * y2;
        const double y8 = y4 * y4;
        const double p01 = 1.0 + y;
        const double p23 = 0.5 + y * (1.0 / 6.0);
        const double p45 = 1.0 / 24.0 + y * (1.0 / 120.0);
        const double p67 = 1.0 / 720.0 + y * (1.0 / 5040.0);
        const double p89 = 1.0 / 40320.0 + y * (1.0 / 362880.0);
        const double p1011 = 1.0 / 3628800.0 + y * (1.0 / 39916800.0);
        const double p1213 = 1.0 / 479001600.0 + y * (1.0 / 6227020800.0);
        // The degree-13 Taylor terms are grouped by y2, y4 and y8 to shorten the chain of
        // dependent multiplies.
        const double e = (p01 + y2 * p23) + y4 * (p45 + y2 * p67) + y8 * ((p89 + y2 * p1011) + y4 * p1213);

        // Adding the 1023 bias to shiftedN's low bits and shifting them into the exponent field
        // builds the double 2^n. The shift also discards the high bits that the rounding constant
        // left there.
        std::uint64_t bits = 0;
        std::memcpy (&bits, &shiftedN, sizeof (bits));
        const auto biased = (bits + 1023) << 52;
        double scale = 0.0;
        std::memcpy (&scale, &biased, sizeof (scale));
        return e * scale;
    }

    // Zero gives minus infinity, which leaves the level under any threshold in Compressor::tick.
    // Otherwise frexp splits envelope into m in [0.5, 1) and an exponent, and the cubic in m
    // estimates log2 m. The resulting base-2 logarithm is then scaled to decibels.
    double levelDb (double envelope)
    {
        if (envelope == 0.0)
            return -std::numeric_limits<double>::infinity();

        int exponent = 0;
        const auto m = std::frexp (envelope, &exponent);
        const auto log2m = ((1.23149591368684 * m - 4.11852516267426) * m + 6.02197014179219) * m - 3.13396450166353;
        return (static_cast<double> (exponent) + log2m) * 0.3010299956639812 * 20.0;
    }

    // The function is odd in z because it uses a = |z|, so its sign follows z. Its denominator is
    // at least the constant term, about 2.445, so it never divides by zero.
    double tanhApprox (double z)
    {
        const auto a = std::abs (z);
        const auto z2 = z * z;
        const auto numerator = z * ((0.821226666969744 * a + 0.893229853513558) * z2 + 2.45550750702956 * a + 2.45550750702956);
        const auto denominator = std::abs (z + 0.814642734961073 * z * a) * (z2 + 2.44506634652299) + 2.44506634652299;
        return numerator / denominator;
    }

    // This is a rational approximation of e^a. Compressor::tick only passes it the small negative
    // release exponent, one step of a per-sample decay.
    double padeExp (double a)
    {
        return ((((a + 20.0) * a + 180.0) * a + 840.0) * a + 1680.0)
               / ((((a - 20.0) * a + 180.0) * a - 840.0) * a + 1680.0);
    }

    // Each call advances seed in place by one 48-bit linear congruential step. Bits 16 to 47 of
    // the new state, divided by 2^32, give a float in [0, 1). Float rounding can lift the largest
    // values to exactly 1.0, so that case returns 1 minus epsilon.
    float nextUniformFloat (std::int64_t& seed)
    {
        seed = static_cast<std::int64_t> (((static_cast<std::uint64_t> (seed) * 0x5deece66dULL) + 11) & 0xffffffffffffULL);
        const auto bits = static_cast<std::uint32_t> (static_cast<int> (seed >> 16));
        const auto result = static_cast<float> (bits) / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }
} // namespace

// k is a time constant in seconds, so k*fs is that time in samples. For example, 500 Hz at 48 kHz
// gives k*fs ≈ 15.28 and coef = tan(1/16.28) ≈ 0.0615. The shelf gain is only read by highShelf.
void ReferenceEngine::Section::setup (double hz, double shelfGain, double fs)
{
    gain = shelfGain;
    const auto k = 1.0 / (6.283185307179586 * hz);
    coef = std::tan (1.0 / (k * fs + 1.0));
}

double ReferenceEngine::Section::lowPass (double x)
{
    // The state moves the fraction coef of the way toward x on each call. highPass and highShelf
    // reuse this state, so each of those calls advances it exactly once.
    state = state + coef * (x - state);
    return state;
}

void ReferenceEngine::Saturation::configure (double fs)
{
    // Corners and shelf gains are fixed, so only fs changes the coefficients. The filter states
    // are not touched here, so they carry over when configure runs on every block.
    pre.setup (4150.0, -0.6833632306209468, fs);
    feedbackLowPass.setup (500.0, 0.0, fs);
    de.setup (10000.0, 2.1400853405360256, fs);
    dcBlocker.setup (5.0, 0.0, fs);
}

template <typename Sample>
Sample ReferenceEngine::Saturation::tick (Sample x)
{
    // The stage works on a fifth of the input and multiplies its output by 5. Each cast to Sample
    // makes the float instantiation round at these points.
    const auto y = static_cast<Sample> (pre.highShelf (0.2 * static_cast<double> (x)));
    // The feedback term multiplies this sample's emphasised input by the previous output.
    // x/sqrt(x*x+1) is a soft clip that stays within (-1, 1).
    const auto t = static_cast<Sample> (feedback) * y;
    const auto ct = t / std::sqrt (t * t + Sample (1));
    const auto q = feedbackLowPass.lowPass (static_cast<double> (Sample (0.2) * ct));
    const auto cy = y / std::sqrt (y * y + Sample (1));
    const auto u = static_cast<double> (cy) - q;
    const auto v = de.highShelf (u);
    const auto w = dcBlocker.highPass (v);
    // Storing w here makes it the next sample's feedback, so the loop runs with a one-sample
    // delay.
    feedback = w;
    return Sample (5) * static_cast<Sample> (w);
}

bool ReferenceEngine::Saturation::isFinite() const
{
    return std::isfinite (feedback) && std::isfinite (pre.state) && std::isfinite (feedbackLowPass.state)
           && std::isfinite (de.state) && std::isfinite (dcBlocker.state);
}

// Normal mode sets ratio 1+2n³, threshold -45-5/ratio dB, attack 0.3(1-n³) ms, RMS window 1.1(1-n)
// ms and release base 322-300n ms. At n = 1 that gives ratio 3, a threshold ≈ -46.67 dB, attack
// raised to the 0.001 ms floor, no RMS and a 22 ms release base. Negative mode runs from ratio -50
// at n = 0 to -3.1 at n = 1 with a 2 ms peak detector. Relaxed mode fixes attack at 4.87 ms, RMS
// at 2 ms and the release base at 296 ms.
void ReferenceEngine::Compressor::configure (float inputPosition, bool relaxed, bool negative, double fs)
{
    const auto n = static_cast<double> (inputPosition);
    const auto n3 = n * n * n;
    ratio = negative ? 46.9 * n + -50.0 : 2.0 * n3 + 1.0;
    thresholdDb = (negative ? -20.0 : -45.0) - 5.0 / ratio;
    auto attackMs = (relaxed || negative) ? (relaxed ? 4.87 : 2.0) : 0.3 - 0.3 * n3;
    attackMs = std::max (0.001, attackMs);
    const auto rmsWindowMs = relaxed ? 2.0 : (negative ? 0.0 : 1.1 - 1.1 * n);
    releaseBaseMs = relaxed ? 296.0 : 322.0 - 300.0 * n;

    samplesPerMs = fs * 0.001;
    ratioMinusOne = ratio - 1.0;
    // Each coefficient is the share of the gap left after one sample. For example, 2 ms at 48 kHz
    // gives exp(-1/96) ≈ 0.9897.
    attackCoef = std::exp (-1.0 / (attackMs * samplesPerMs));
    rmsEnabled = rmsWindowMs > 0.0;
    // A zero window switches RMS off, and tick then reads |s| directly.
    rmsCoef = rmsEnabled ? std::exp (-1.0 / (rmsWindowMs * samplesPerMs)) : 0.0;
    envelopeReleaseCoef = std::exp (-1.0 / (35.0 * samplesPerMs));
}

template <typename Sample>
double ReferenceEngine::Compressor::tick (double s)
{
    double v = 0.0;

    if (rmsEnabled)
    {
        // The mean square moves toward s² by (1 - rmsCoef) each sample.
        meanSquare = s * s + (meanSquare - s * s) * rmsCoef;
        v = rounded<Sample> (std::sqrt (meanSquare));
    }
    else
    {
        v = rounded<Sample> (std::abs (s));
    }

    // The envelope jumps up at once and falls back toward v with the fixed 35 ms coefficient.
    if (v > envelope)
        envelope = v;
    else
        envelope = v + (envelope - v) * envelopeReleaseCoef;

    const auto level = rounded<Sample> (levelDb (rounded<Sample> (envelope)));
    const auto over = std::max (0.0, level - thresholdDb);
    auto grDb = 0.0;

    // With a positive ratio, f = 1 + (ratio-1)·over/50. Ratio 3 with 10 dB over gives f = 1.4 and
    // grDb ≈ -2.86. A negative ratio divided by the positive tanhApprox makes f negative, so the
    // reduction exceeds the overshoot.
    if (! (level <= thresholdDb))
    {
        const auto f = ratio > 0.0 ? 1.0 + ratioMinusOne * over * 0.02 : ratio / tanhApprox (over * 0.2);
        grDb = rounded<Sample> ((1.0 / f - 1.0) * over);
    }

    // When there is no reduction the target is exactly 1.0. With ratio 1, grDb is always 0, so a
    // gain starting at 1 never leaves it.
    const auto target = grDb == 0.0 ? 1.0 : rounded<Sample> (exp10 (grDb * 0.05));
    const auto previous = gain;

    // While the gain sits exactly at 1 the hold is cleared. Otherwise it keeps the largest
    // overshoot, and each held dB adds a millisecond of release: 6 dB over a 22 ms base gives 28
    // ms.
    if (previous == 1.0)
        overshootHoldDb = 0.0;
    else
        overshootHoldDb = std::max (over, overshootHoldDb);

    // The 1 ms floor keeps the release time positive even when the base is small or negative.
    const auto releaseMs = std::max (1.0, overshootHoldDb + releaseBaseMs);
    releaseCoef = padeExp (-1.0 / (releaseMs * samplesPerMs));
    // A falling gain uses the attack coefficient and a rising gain the release coefficient.
    const auto coefficient = previous > target ? attackCoef : releaseCoef;
    gain = target + (previous - target) * coefficient;
    return gain;
}

bool ReferenceEngine::Compressor::isFinite() const
{
    return std::isfinite (meanSquare) && std::isfinite (envelope) && std::isfinite (overshootHoldDb)
           && std::isfinite (gain) && std::isfinite (minGain);
}

template <typename Sample>
Sample ReferenceEngine::SidechainFilter::tick (Sample x)
{
    // When enabled, the sample passes through the high-pass and then the low-pass that processAny
    // sets up. The cast between them rounds a float path.
    if (! enabled)
        return x;

    x = static_cast<Sample> (highPass.highPass (static_cast<double> (x)));
    return static_cast<Sample> (lowPass.lowPass (static_cast<double> (x)));
}

// These are biquad low-pass coefficients normalised by a0. The fall and rise coefficients leave 1%
// of the gap after that many milliseconds: 300 ms at 44.1 kHz spans 13230 samples, so the
// coefficient is ≈ 0.999652.
void ReferenceEngine::Meter::design (double hz, double fallMs, double riseMs, double fs)
{
    const auto w = (6.283185307179586 * hz) / fs;
    const auto sinW = std::sin (w);
    const auto cosW = std::cos (w);
    const auto alpha = sinW * std::sinh (0.6931471805599453 * w / sinW);
    const auto a0 = 1.0 + alpha;
    b0 = ((1.0 - cosW) / 2.0) / a0;
    b1 = (1.0 - cosW) / a0;
    b2 = b0;
    a1 = -2.0 * cosW / a0;
    a2 = (1.0 - alpha) / a0;
    fallCoef = std::pow (0.01, 1.0 / (fallMs * 0.001 * fs));
    riseCoef = std::pow (0.01, 1.0 / (riseMs * 0.001 * fs));
}

double ReferenceEngine::Meter::tick (double x)
{
    // This is a direct-form biquad with two samples of input and output history. level then
    // follows y, using the rise coefficient when y is above it and the fall coefficient otherwise.
    const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    level = y + (level - y) * (y > level ? riseCoef : fallCoef);
    return level;
}

void ReferenceEngine::Meter::reset()
{
    x1 = x2 = y1 = y2 = level = 0.0;
}

bool ReferenceEngine::Meter::isFinite() const
{
    return std::isfinite (x1) && std::isfinite (x2) && std::isfinite (y1) && std::isfinite (y2) && std::isfinite (level);
}

void ReferenceEngine::prepare (double newSampleRate)
{
    // The rate is stored as float and read back, so every coefficient comes from the float-rounded
    // rate.
    sampleRate = static_cast<float> (newSampleRate);
    const auto fs = static_cast<double> (sampleRate);
    meterOut.design (5.0, 300.0, 300.0, fs);
    meterGainReduction.design (40.0, 1.0, 300.0, fs);
    reset();
}

// Both channels' filters, clippers and compressors return to rest even in mono. meterValues and
// seed keep their values.
void ReferenceEngine::reset()
{
    meterOut.reset();
    meterGainReduction.reset();

    for (int ch = 0; ch < 2; ++ch)
    {
        auto& sat = saturation[static_cast<size_t> (ch)];
        sat.feedback = sat.pre.state = sat.feedbackLowPass.state = sat.de.state = sat.dcBlocker.state = 0.0;
        auto& comp = compressor[static_cast<size_t> (ch)];
        comp.meanSquare = comp.envelope = comp.overshootHoldDb = 0.0;
        comp.gain = comp.minGain = 1.0;
        auto& filter = sideChainFilter[static_cast<size_t> (ch)];
        filter.highPass.state = filter.lowPass.state = 0.0;
    }
}

void ReferenceEngine::process (float* const* channels, int numChannels, int numSamples, const Controls& controls)
{
    processAny (channels, numChannels, numSamples, controls);
}

void ReferenceEngine::process (double* const* channels, int numChannels, int numSamples, const Controls& controls)
{
    processAny (channels, numChannels, numSamples, controls);
}

template <typename Sample>
void ReferenceEngine::processAny (Sample* const* channels, int numChannels, int numSamples, const Controls& controls)
{
    // Denormals are flushed for the calling thread, so decaying recursive states reach zero
    // instead of lingering as tiny values.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();

    const auto fs = static_cast<double> (sampleRate);
    const auto n = static_cast<size_t> (numSamples);

    // Coefficients are rebuilt from the controls for both channels on every block while the state
    // is kept. A control change therefore applies from the block's first sample with no smoothing.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        saturation[c].configure (fs);
        compressor[c].configure (controls.inputPosition, controls.relaxed, controls.negative, fs);
        sideChainFilter[c].highPass.setup (220.0, 0.0, fs);
        sideChainFilter[c].lowPass.setup (2250.0, 0.0, fs);
        sideChainFilter[c].enabled = controls.deep;
    }

    const auto inputGain = static_cast<Sample> (std::pow (10.0f, controls.inputDb * 0.05f) * 0.88104886f);
    const auto outputGain = static_cast<Sample> (std::pow (10.0f, controls.outputDb * 0.05f) * 1.1885022f);
    const auto mix = static_cast<Sample> (controls.mixPercent * 0.01f);

    // dry keeps the original input for the mix. gains carries channel 0's linked gain curve over
    // to channel 1.
    std::vector<Sample> dry[2], sideChain[2], gains (n);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        dry[c].assign (channels[ch], channels[ch] + numSamples);

        for (size_t i = 0; i < n; ++i)
            channels[ch][i] *= inputGain;

        // The side chain is taken after the Input gain and before saturation.
        sideChain[c].assign (channels[ch], channels[ch] + numSamples);

        for (auto& s : sideChain[c])
            s = std::abs (sideChainFilter[c].tick (s));
    }

    // In linked stereo both side chains take the per-sample maximum, so the louder channel drives
    // the gain.
    if (numChannels == 2 && ! controls.dualMono)
        for (size_t i = 0; i < n; ++i)
            sideChain[0][i] = sideChain[1][i] = std::max (sideChain[0][i], sideChain[1][i]);

    const auto linked = numChannels == 2 && ! controls.dualMono;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        auto* samples = channels[ch];

        // Saturation shapes this channel's samples, but the compressor reads only the side chain.
        for (size_t i = 0; i < n; ++i)
            samples[i] = saturation[c].tick (samples[i]);

        // When linked, only compressor[0] runs, while channel 0 is processed, and channel 1 reuses
        // its gains. Channel 0 must therefore come first, and compressor[1]'s state does not
        // advance.
        if (linked)
        {
            if (ch == 0)
            {
                auto lowest = 1.0;
                for (size_t i = 0; i < n; ++i)
                {
                    const auto g = compressor[0].tick<Sample> (static_cast<double> (sideChain[0][i]));
                    lowest = std::min (lowest, g);
                    gains[i] = static_cast<Sample> (g);
                }
                // minGain holds the block's lowest gain, which the gain-reduction meter reads.
                compressor[0].minGain = lowest;
            }

            for (size_t i = 0; i < n; ++i)
                samples[i] = samples[i] * gains[i];
        }
        else
        {
            auto lowest = 1.0;
            for (size_t i = 0; i < n; ++i)
            {
                const auto g = compressor[c].tick<Sample> (static_cast<double> (sideChain[c][i]));
                lowest = std::min (lowest, g);
                samples[i] *= static_cast<Sample> (g);
            }
            compressor[c].minGain = lowest;
        }

        // After the output gain comes a per-sample multiplier in [1, 1.000178). The seed is drawn
        // for all of channel 0 and then channel 1, so channel order fixes the noise. The dry/wet
        // blend then returns the original input exactly when the mix is 0.
        for (size_t i = 0; i < n; ++i)
        {
            auto s = samples[i] * outputGain;
            s *= static_cast<Sample> (1.0f + nextUniformFloat (seed) * 0.00017782794f);
            samples[i] = dry[c][i] + (s - dry[c][i]) * mix;
        }
    }

    // Meter type 1 updates only the gain-reduction meter. Any other type updates only the output
    // meter, and only for non-empty blocks.
    if (controls.meterType == 1)
    {
        auto peak = 0.0;
        for (size_t i = 0; i < n; ++i)
            peak = std::max (peak, static_cast<double> (sideChain[0][i]));

        // A silent, empty or NaN side chain sets the resting value 0.635 directly and bypasses the
        // filter.
        if (! (peak > 0.0) || numSamples == 0)
        {
            meterValues[0] = 0.635;
        }
        else
        {
            // The filter is fed the constant 0.635·minGain once per sample, so the result depends
            // on block length. For example, a lowest gain of 0.5 drives it toward 0.3175.
            const auto g = 0.635 * compressor[0].minGain;
            auto value = 0.0;
            for (size_t i = 0; i < n; ++i)
                value = meterGainReduction.tick (g);

            // A non-finite result keeps the previous meter value and restarts the filter.
            if (std::isfinite (value))
                meterValues[0] = value;
            else
                meterGainReduction.reset();
        }
    }
    else if (numSamples > 0)
    {
        for (size_t i = 0; i < n; ++i)
        {
            // Mono reads channel 0 alone, while stereo adds half of channel 1's magnitude.
            auto x = std::abs (static_cast<double> (channels[0][i]));
            if (numChannels > 1)
                x += 0.5 * std::abs (static_cast<double> (channels[1][i]));
            meterOut.tick (x);
        }

        // Only the level after the block's last sample is shown, multiplied by a fixed factor.
        const auto value = 5.308844442309884 * meterOut.level;

        if (std::isfinite (value))
            meterValues[1] = value;
        else
            meterOut.reset();
    }

    // A state that a non-finite sample reached starts again from rest for the next block.
    for (size_t c = 0; c < 2; ++c)
    {
        auto& sat = saturation[c];
        if (! sat.isFinite())
            sat.feedback = sat.pre.state = sat.feedbackLowPass.state = sat.de.state = sat.dcBlocker.state = 0.0;

        auto& comp = compressor[c];
        if (! comp.isFinite())
        {
            comp.meanSquare = comp.envelope = comp.overshootHoldDb = 0.0;
            comp.gain = comp.minGain = 1.0;
        }

        auto& filter = sideChainFilter[c];
        if (! (std::isfinite (filter.highPass.state) && std::isfinite (filter.lowPass.state)))
            filter.highPass.state = filter.lowPass.state = 0.0;
    }

    // Both meters are checked, including the one not updated this block.
    for (auto* meter : { &meterOut, &meterGainReduction })
        if (! meter->isFinite())
            meter->reset();
}

// These explicit instantiations let other translation units call either version of
// Saturation::tick.
template float ReferenceEngine::Saturation::tick<float> (float);
template double ReferenceEngine::Saturation::tick<double> (double);
} // namespace qb4t7::test
