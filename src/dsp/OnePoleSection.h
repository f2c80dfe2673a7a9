// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

namespace qb4t7
{
/** A first-order section: one internal low-pass whose output is taken as a low-pass,
    a high-pass or a high shelf. Arithmetic and state are double precision whatever the
    sample type; single-precision callers get rounded outputs, the state stays unrounded.
*/
class OnePoleSection
{
public:
    enum class Mode
    {
        LowPass,
        HighPass,
        HighShelf
    };

    /** Stores the mode and the shelf amount and designs the coefficient; the state is kept. */
    void setup (Mode newMode, double cornerHz, double shelfGain, double sampleRate) noexcept;

    /** The smoothing coefficient for a corner frequency at a sample rate. */
    static double coefficientFor (double cornerHz, double sampleRate) noexcept;

    double tick (double x) noexcept
    {
        switch (mode)
        {
            case Mode::LowPass:
                return tickLowPass (x);
            case Mode::HighPass:
                return tickHighPass (x);
            case Mode::HighShelf:
                return tickHighShelf (x);
        }

        return tickLowPass (x);
    }

    // The same tick for a section whose mode the caller knows, without the dispatch.
    double tickLowPass (double x) noexcept
    {
        state = state + coef * (x - state);
        return state;
    }

    double tickHighPass (double x) noexcept { return x - tickLowPass (x); }
    double tickHighShelf (double x) noexcept { return x + gain * (x - tickLowPass (x)); }

    template <typename Sample>
    void process (Sample* samples, int numSamples) noexcept
    {
        switch (mode)
        {
            case Mode::LowPass:
                return processWith (samples, numSamples, [this] (double x)
                                    { return tickLowPass (x); });
            case Mode::HighPass:
                return processWith (samples, numSamples, [this] (double x)
                                    { return tickHighPass (x); });
            case Mode::HighShelf:
                return processWith (samples, numSamples, [this] (double x)
                                    { return tickHighShelf (x); });
        }
    }

    void reset() noexcept { state = 0.0; }

    /** For a caller that runs the tick in its own registers and hands the state back. */
    void setState (double newState) noexcept { state = newState; }

    double getState() const noexcept { return state; }
    double getCoefficient() const noexcept { return coef; }
    double getGain() const noexcept { return gain; }

private:
    template <typename Sample, typename Tick>
    static void processWith (Sample* samples, int numSamples, Tick&& tickFunction) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = static_cast<Sample> (tickFunction (static_cast<double> (samples[i])));
    }

    Mode mode = Mode::LowPass;
    double state = 0.0;
    double coef = 0.0;
    double gain = 0.0;
};
} // namespace qb4t7
