// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "dsp/EngineSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>

namespace qb4t7
{
class Processor;
}

/** The nine parameters and the two readings a host can show, each described once: the
    processor makes its parameters from this table, the LV2 description and the qb4t7 tool's
    options read it, so no other place restates a range, a default, a unit or a flag.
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

/** Makes the nine parameters from the table and adds them to the processor in its order,
    setting the processor's pointers to them.
*/
void addTo (Processor& processor);

/** The plain values the engine reads for a block, from the processor's parameters. */
EngineControls readControls (const Processor& processor) noexcept;
} // namespace qb4t7::Parameters
