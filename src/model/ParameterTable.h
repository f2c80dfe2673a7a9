// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "dsp/EngineSettings.h"

#include <array>
#include <cmath>
#include <cstddef>

/** The nine parameters and the two readings a host can show, each described once, in plain
    C++: the processor makes its framework parameters from this table, the LV2 plug-in keeps
    its port values by it, and the LV2 description and the qb4t7 tool's options read it, so no
    other place restates a range, a default, a unit or a flag.
*/
namespace qb4t7::Parameters
{
/** What a parameter holds, which decides its class, its unit and how each reader shows it. */
enum class Kind
{
    decibels, // a float on a 0.1 grid, in dB
    percent, // a float on a 0.1 grid, in percent
    toggle, // an off/on switch
    choice // one of its choices' texts, by index
};

/** The unit of a kind's plain values ("dB" or "%"), or nullptr where there is none. Every
    float shows its value text in dB all the same (Mix reads "100.0 dB"), as hosts and saved
    projects have always seen it.
*/
constexpr const char* unitOf (Kind kind) noexcept
{
    return kind == Kind::decibels ? "dB" : (kind == Kind::percent ? "%" : nullptr);
}

/** The floats' plain values lie on a grid of this step, counted from their minimum. */
inline constexpr float gridStep = 0.1f;

/** One parameter's facts. Plain values: a switch's are 0 and 1, the choice's its indices. */
struct Definition
{
    const char* id; // its ID and name, as hosts and saved states know it
    Kind kind;
    float minimum;
    float maximum;
    float defaultValue;
    std::array<const char*, 2> choices; // the choice's texts by index
    const char* flag; // the qb4t7 tool's option
    const char* help; // what the option sets, for the tool's usage
};

/** The parameters' places: the order hosts list them in, and the LV2 port indices. */
enum Index : std::size_t
{
    input,
    output,
    deep,
    relaxed,
    dualMono,
    negative,
    mix,
    meterType,
    bypass,
    count
};

inline constexpr std::array<Definition, count> definitions { {
    { "Input", Kind::decibels, -20.0f, 20.0f, -8.0f, {}, "--input", "Input drive" },
    { "Output", Kind::decibels, -20.0f, 20.0f, 8.0f, {}, "--output", "Output gain" },
    { "Deep", Kind::toggle, 0.0f, 1.0f, 0.0f, {}, "--deep", "Band-limited detection" },
    { "Relaxed", Kind::toggle, 0.0f, 1.0f, 0.0f, {}, "--relaxed", "Slower, fixed time constants" },
    { "DualMono", Kind::toggle, 0.0f, 1.0f, 0.0f, {}, "--dual-mono", "Independent left and right detection" },
    { "Negative", Kind::toggle, 0.0f, 1.0f, 0.0f, {}, "--negative", "Negative ratios" },
    { "Mix", Kind::percent, 0.0f, 100.0f, 100.0f, {}, "--mix", "Dry/wet mix" },
    { "MeterType", Kind::choice, 0.0f, 1.0f, 1.0f, { "OUT", "GR" }, "--meter", "Meter type" },
    { "Bypass", Kind::toggle, 0.0f, 1.0f, 0.0f, {}, "--bypass", "Pass the audio through untouched" },
} };

/** A reading the plug-in hands a host for its own meters (an LV2 output port), in dB, kept
    within its range so a host can rely on it.
*/
struct Reading
{
    const char* symbol;
    const char* name;
    float minimum;
    float maximum;
    float restingValue; // before the first block, and for no gain reduction or no signal
};

/** The readings' places, after every other port. */
enum class Meter : std::size_t
{
    gainReduction, // the deepest gain reduction of a block
    outputLevel // the output's peak in the block, in dBFS
};

inline constexpr std::array<Reading, 2> readings { {
    { "gain_reduction", "Gain Reduction", 0.0f, 60.0f, 0.0f },
    { "output_level", "Output Level", -90.0f, 40.0f, -90.0f },
} };

constexpr const Reading& readingOf (Meter meter) noexcept { return readings[static_cast<std::size_t> (meter)]; }

/** The editor's two needle positions, as fractions of the meter's width, for an editor that
    runs apart from the engine (the LV2 UI in a binary of its own): output ports after every
    other, which hosts leave off their own views.
*/
struct Needle
{
    const char* symbol;
    const char* name;
    float restingValue; // before the first block
};

inline constexpr std::array<Needle, 2> needles { {
    { "needle_gain_reduction", "Gain Reduction Needle", 1.0f }, // the engine's gain-reduction reading
    { "needle_output", "Output Needle", 0.0f }, // the engine's output-level reading
} };

//==============================================================================
// A parameter's values, computed in single precision step by step as the framework's
// parameter classes compute them, so that a value the LV2 plug-in takes from a port, or reads
// from a saved state, is the very float the VST3's parameter would hold.

/** Within 0 to 1; a NaN stays NaN (the callers never pass one on). */
inline float clampTo0To1 (float value) noexcept
{
    return value < 0.0f ? 0.0f : (1.0f < value ? 1.0f : value);
}

/** A value on the steps counted from start, kept within start to end. */
inline float snapToStep (float start, float end, float step, float value) noexcept
{
    value = start + step * std::floor ((value - start) / step + 0.5f);
    return (value <= start || end <= start) ? start : (value >= end ? end : value);
}

/** A float's value on its 0.1 grid within its range; a value that is not a number lands on
    the range's start.
*/
inline float snapToGrid (float start, float end, float value) noexcept
{
    return std::isnan (value) ? start : snapToStep (start, end, gridStep, value);
}

/** The choice's index nearest to value within its range: halves go to the even index, as the
    framework rounds to an int.
*/
inline float nearestIndex (float start, float end, float value) noexcept
{
    return static_cast<float> (std::nearbyint (static_cast<double> (value < start ? start : (end < value ? end : value))));
}

/** A parameter's legal plain value nearest to value: on the 0.1 grid for the floats, 0 or 1
    for the switches (from 0.5 up), the nearest index for the choice.
*/
inline float snapped (const Definition& d, float value) noexcept
{
    switch (d.kind)
    {
        case Kind::decibels:
        case Kind::percent:
            return snapToGrid (d.minimum, d.maximum, value);
        case Kind::toggle:
            return snapToStep (d.minimum, d.maximum, 1.0f, value);
        case Kind::choice:
            return nearestIndex (d.minimum, d.maximum, value);
    }

    return value;
}

/** A legal plain value's normalised form, 0 at the minimum and 1 at the maximum. */
inline float normalisedOf (const Definition& d, float plain) noexcept
{
    return clampTo0To1 ((snapped (d, plain) - d.minimum) / (d.maximum - d.minimum));
}

/** The legal plain value of a normalised one (clamped into 0 to 1 first). */
inline float plainOfNormalised (const Definition& d, float normalised) noexcept
{
    return snapped (d, d.minimum + (d.maximum - d.minimum) * clampTo0To1 (normalised));
}

/** The plain value a parameter holds after a host sets it to value (a port's value, in the
    parameter's own units): snapped and clamped, by way of its normalised form.
*/
inline float plainFromHost (const Definition& d, float value) noexcept
{
    return plainOfNormalised (d, normalisedOf (d, value));
}

/** A switch's or the choice's plain value read as on, or as index 1. */
inline bool isOn (float plain) noexcept { return plain >= 0.5f; }

/** The nine plain values in the parameters' order. */
using PlainValues = std::array<float, count>;

/** Every parameter at its default. */
inline PlainValues defaultValues() noexcept
{
    PlainValues values {};
    for (std::size_t i = 0; i < count; ++i)
        values[i] = definitions[i].defaultValue;
    return values;
}

/** What the engine reads for a block, from the nine legal plain values (Bypass aside). */
inline EngineControls controlsOf (const PlainValues& plain) noexcept
{
    EngineControls c;
    c.inputDb = plain[input];
    // The value is on its grid already; the range alone gives the position.
    c.inputPosition = clampTo0To1 ((c.inputDb - definitions[input].minimum) / (definitions[input].maximum - definitions[input].minimum));
    c.outputDb = plain[output];
    c.mixPercent = plain[mix];
    c.deep = isOn (plain[deep]);
    c.relaxed = isOn (plain[relaxed]);
    c.dualMono = isOn (plain[dualMono]);
    c.negative = isOn (plain[negative]);
    c.meterType = isOn (plain[meterType]) ? EngineControls::meterTypeGainReduction : EngineControls::meterTypeOut;
    return c;
}
} // namespace qb4t7::Parameters
