// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "dsp/EngineSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qb4t7
{
class Processor;
}

namespace qb4t7::Parameters
{
/** Makes the nine parameters and adds them to the processor, in the order hosts list them
    (Input, Output, Deep, Relaxed, DualMono, Negative, Mix, MeterType, Bypass), and sets the
    processor's pointers to them.
*/
void addTo (Processor& processor);

/** The plain values the engine reads for a block, from the processor's parameters. */
EngineControls readControls (const Processor& processor) noexcept;

/** A float parameter on a linear range with a 0.1 grid, shown as decibel text (Input,
    Output and Mix). A value that is not a number (a host may send a NaN) lands on the start
    of the range instead of being stored and reaching the engine.
*/
juce::AudioParameterFloat* makeDecibelFloat (const char* id, float minimum, float maximum, float defaultValue);

/** An off/on switch, off by default. A NaN from a host is stored as off, where the
    framework's own switch would keep the NaN and report it back to the host.
*/
juce::AudioParameterBool* makeSwitch (const char* id);

/** The meter type: "OUT" (index 0) or "GR" (index 1, the default). */
juce::AudioParameterChoice* makeMeterType();
} // namespace qb4t7::Parameters
