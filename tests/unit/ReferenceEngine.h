// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "dsp/EngineSettings.h"

#include <array>
#include <cstdint>

namespace qb4t7::test
{
/** The engine in its literal arithmetic: every sample computed step by step in the order the
    signal flows, one channel after the other, with no schedule and no approximation of its
    own. The plug-in's engine is held to it sample by sample (EngineContractTests); nothing
    here is linked into the plug-in.
*/
class ReferenceEngine
{
public:
    /** What one block reads from the controls, as the processor reads its parameters. */
    using Controls = EngineControls;

    void prepare (double sampleRate);
    void reset();

    /** One block in place; numChannels 1 (mono) or 2 (stereo). */
    void process (float* const* channels, int numChannels, int numSamples, const Controls& controls);
    void process (double* const* channels, int numChannels, int numSamples, const Controls& controls);

    std::array<double, 2> meterValues { 1.0, 0.0 };
    std::int64_t seed = 0;

    struct Section
    {
        double state = 0.0, coef = 0.0, gain = 0.0;
        void setup (double hz, double shelfGain, double fs);
        double lowPass (double x);
        double highPass (double x) { return x - lowPass (x); }
        double highShelf (double x) { return x + gain * (x - lowPass (x)); }
    };

    struct Saturation
    {
        double feedback = 0.0;
        Section pre, feedbackLowPass, de, dcBlocker;
        void configure (double fs);
        template <typename Sample>
        Sample tick (Sample x);
        bool isFinite() const;
    };

    struct Compressor
    {
        double samplesPerMs = 44.1, thresholdDb = 0.0, ratio = 1.0, ratioMinusOne = 0.0, attackCoef = 0.0;
        bool rmsEnabled = false;
        double rmsCoef = 0.0, releaseBaseMs = 0.0, envelopeReleaseCoef = 0.0;
        double meanSquare = 0.0, envelope = 0.0, overshootHoldDb = 0.0, releaseCoef = 0.0, gain = 1.0, minGain = 1.0;
        void configure (float inputPosition, bool relaxed, bool negative, double fs);
        template <typename Sample>
        double tick (double s);
        bool isFinite() const;
    };

    struct SidechainFilter
    {
        Section highPass, lowPass;
        bool enabled = false;
        template <typename Sample>
        Sample tick (Sample x);
    };

    struct Meter
    {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double level = 0, fallCoef = 0, riseCoef = 0;
        void design (double hz, double fallMs, double riseMs, double fs);
        double tick (double x);
        void reset();
        bool isFinite() const;
    };

    std::array<Saturation, 2> saturation;
    std::array<Compressor, 2> compressor;
    std::array<SidechainFilter, 2> sideChainFilter;
    Meter meterOut, meterGainReduction;
    float sampleRate = 44100.0f;

private:
    template <typename Sample>
    void processAny (Sample* const* channels, int numChannels, int numSamples, const Controls& controls);
};
} // namespace qb4t7::test
