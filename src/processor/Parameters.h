// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "model/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qb4t7
{
class Processor;
}

namespace qb4t7::Parameters
{
/** Makes the nine parameters from the table and adds them to the processor in its order,
    setting the processor's pointers to them.
*/
void addTo (Processor& processor);

/** The parameters' plain values, as the saved state and the engine take them. */
PlainValues plainValuesOf (const Processor& processor) noexcept;

/** The plain values the engine reads for a block, from the processor's parameters. */
EngineControls readControls (const Processor& processor) noexcept;
} // namespace qb4t7::Parameters
