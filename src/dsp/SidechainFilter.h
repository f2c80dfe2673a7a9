// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "Finite.h"
#include "OnePoleSection.h"

namespace qb4t7
{
/** Band-limits the detector's copy of the signal while Deep is on (220 Hz high-pass,
    2250 Hz low-pass). While Deep is off the samples pass bit for bit and both sections
    keep their state, so switching Deep on again resumes where it left off.
*/
class SidechainFilter
{
public:
    static constexpr double highPassHz = 220.0;
    static constexpr double lowPassHz = 2250.0;

    /** The sections' coefficients and whether they run, for Deep at a sample rate. */
    struct Coefficients
    {
        double highPass = 0.0;
        double lowPass = 0.0;
        bool enabled = false;

        static Coefficients of (bool deep, double sampleRate) noexcept;
    };

    void configure (const Coefficients& coefficients) noexcept;
    void configure (bool deep, double sampleRate) noexcept { configure (Coefficients::of (deep, sampleRate)); }

    template <typename Sample>
    void process (Sample* samples, int numSamples) noexcept
    {
        if (isPassingThrough())
            return;

        for (int i = 0; i < numSamples; ++i)
            samples[i] = processSample (samples[i]);
    }

    /** Two filters side by side, sample by sample: the result is the same as running each
        over its own block, but their four short recurrences overlap in the processor.
    */
    template <typename Sample>
    static void processPair (SidechainFilter& a, SidechainFilter& b, Sample* x, Sample* y, int numSamples) noexcept
    {
        if (a.isPassingThrough() && b.isPassingThrough())
            return;

        for (int i = 0; i < numSamples; ++i)
        {
            x[i] = a.processSample (x[i]);
            y[i] = b.processSample (y[i]);
        }
    }

    /** One sample through the enabled sections, rounded to the path's precision after each. */
    template <typename Sample>
    Sample processSample (Sample x) noexcept
    {
        if (highPassEnabled)
            x = static_cast<Sample> (highPass.tickHighPass (static_cast<double> (x)));

        if (lowPassEnabled)
            x = static_cast<Sample> (lowPass.tickLowPass (static_cast<double> (x)));

        return x;
    }

    bool isPassingThrough() const noexcept { return ! highPassEnabled && ! lowPassEnabled; }

    void reset() noexcept;

    /** True when every state value is finite. */
    bool isFinite() const noexcept { return allFinite (highPass.getState(), lowPass.getState()); }

    const OnePoleSection& getHighPass() const noexcept { return highPass; }
    const OnePoleSection& getLowPass() const noexcept { return lowPass; }

private:
    OnePoleSection highPass;
    OnePoleSection lowPass;
    bool highPassEnabled = false;
    bool lowPassEnabled = false;
};
} // namespace qb4t7
