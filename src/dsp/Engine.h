// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "EngineSettings.h"
#include "SignalPath.h"

#include <cstdint>

namespace qb4t7
{
/** One instance's engine as a host drives it, block by block, for every plug-in format (the
    processor behind the VST3, the Standalone and the qb4t7 tool, and the LV2 plug-in): the
    sample rate, flush-to-zero, Bypass, the settings derived from the controls when they change,
    the signal path with its meters and its recovery from non-finite input, and the block's
    deepest gain. It works on the parts its owner keeps (EngineParts).
*/
class Engine
{
public:
    /** Which sample types the owner processes, so that scratch is sized for those alone. */
    using Precisions = SignalPath::Precisions;

    /** Sizes the scratch for slices of scratchCapacity samples (allocates), so that a host
        that processes before preparing gets audio without an allocation on its audio thread.
    */
    Engine (const EngineParts& engineParts, SignalPath::MeterValues& meterValues, Precisions precisions, int scratchCapacity);

    /** Takes the sample rate (one that is not finite and positive keeps the last good one),
        designs the meters' filters for it, sizes the scratch for slices of scratchCapacity
        samples and resets the engine. Allocates: not on the audio thread.
    */
    void prepare (double sampleRate, int scratchCapacity);

    /** Clears the parts' state. */
    void reset() noexcept;

    /** The rate the engine runs at, in single precision as the processor keeps it. */
    float getSampleRate() const noexcept { return sampleRate; }

    /** Processes a block in place on numChannels (0 to 2) channels, the controls applied to
        the whole block; blocks longer than the scratch run in slices. A bypassed block is left
        untouched and returns false. jitterState is the jitter generator's state, advanced by
        the block's draws.
    */
    template <typename Sample>
    bool process (Sample* const* channels, int numChannels, int numSamples, const EngineControls& controls, bool bypass, std::uint64_t& jitterState) noexcept;

    /** The lowest gain the running compressors reached in the last block (either channel's in
        dual mono); 1.0 after a bypassed or empty block.
    */
    double getLastBlockLowestGain() const noexcept { return lastBlockLowestGain; }

    /** The longest slice processed in one go. */
    int getScratchCapacity() const noexcept { return signalPath.getCapacity(); }

    /** Forgets the settings derived from the controls, so the next block derives them again,
        as it does whenever a control or the sample rate has changed since the block before.
        For tests that compare the two; call it between blocks.
    */
    void forgetSettings() noexcept { settingsValid = false; }

private:
    /** The settings for a block: derived again only when a control or the sample rate has
        changed since they were last derived (they are a pure function of the two).
    */
    const EngineSettings& settingsFor (const EngineControls& controls) noexcept;

    const EngineParts parts;
    SignalPath signalPath;
    EngineSettings settings;
    bool settingsValid = false;
    double lastBlockLowestGain = 1.0;
    float sampleRate = 44100.0f;
};
} // namespace qb4t7
