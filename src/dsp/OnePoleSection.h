// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

namespace qb4t7
{
/** A first-order section: one internal low-pass whose output is taken as a low-pass,
    a high-pass or a high shelf (x + gain (x - low-pass)). Arithmetic and state are double
    precision whatever the sample type; single-precision callers round the outputs, the state
    stays unrounded.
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

    /** As setup, with a coefficient designed beforehand (coefficientFor). */
    void setCoefficients (Mode newMode, double coefficient, double shelfGain) noexcept
    {
        mode = newMode;
        coef = coefficient;
        gain = shelfGain;
    }

    /** The smoothing coefficient for a corner frequency at a sample rate. */
    static double coefficientFor (double cornerHz, double sampleRate) noexcept;

    /** One tick, taken as the low-pass or as the high-pass output; the stages that use a
        section as a shelf run its arithmetic in their own lanes, from its coefficient, gain
        and state.
    */
    double tickLowPass (double x) noexcept
    {
        state = state + coef * (x - state);
        return state;
    }

    double tickHighPass (double x) noexcept { return x - tickLowPass (x); }

    void reset() noexcept { state = 0.0; }

    /** For a caller that runs the tick in its own registers and hands the state back. */
    void setState (double newState) noexcept { state = newState; }

    double getState() const noexcept { return state; }
    double getCoefficient() const noexcept { return coef; }
    double getGain() const noexcept { return gain; }
    Mode getMode() const noexcept { return mode; }

private:
    Mode mode = Mode::LowPass;
    double state = 0.0;
    double coef = 0.0;
    double gain = 0.0;
};
} // namespace qb4t7
