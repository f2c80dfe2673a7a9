// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_core/juce_core.h>

namespace qb4t7
{
class Processor;

/** The processor's saved state: its nine parameter values as attributes of one XML element
    (SavedState::tag), in the framework's XML-in-binary block (StateBlock).
*/
namespace PluginState
{
    /** The block for the parameters' current values. */
    void save (const Processor& processor, juce::MemoryBlock& destData);

    /** Applies a saved block to the parameters. The block is read tolerantly: anything
        unreadable changes nothing, a missing attribute keeps its parameter's value, and every
        value read is made legal first.
    */
    void restore (Processor& processor, const void* data, int sizeInBytes);
} // namespace PluginState
} // namespace qb4t7
