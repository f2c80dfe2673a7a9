// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "CompressorChannel.h"
#include "EngineSettings.h"
#include "MeterBallistics.h"
#include "SaturationStage.h"
#include "SidechainFilter.h"

#include <array>

namespace qb4t7
{
/** What an engine is made of: for each channel (left or only, then right) its side-chain
    filter, compressor and saturation stage, and the two needles' ballistics. Slot says how the
    owner holds each part: Held for an owner that keeps them in one piece (the LV2 plug-in, the
    tests), Referred for the engine's view of them wherever they live (the processor keeps each
    in a pointer of its own).
*/
template <template <typename> typename Slot>
struct EngineMakeup
{
    struct Channel
    {
        Slot<SidechainFilter> sideChainFilter;
        Slot<CompressorChannel> compressor;
        Slot<SaturationStage> saturation;
    };

    static constexpr int numChannels = 2;

    Slot<MeterBallistics> meterOut;
    Slot<MeterBallistics> meterGainReduction;
    std::array<Channel, numChannels> channels;
};

template <typename Part>
using Held = Part;

template <typename Part>
using Referred = Part&;

/** The parts held in one piece. */
using EngineObjects = EngineMakeup<Held>;

/** The engine's view of its parts, and what it does to all of them at once. */
struct EngineParts : EngineMakeup<Referred>
{
    /** The view of parts held in one piece. */
    static EngineParts of (EngineObjects& objects) noexcept
    {
        const auto channel = [&objects] (int ch) noexcept -> Channel
        {
            auto& c = objects.channels[static_cast<std::size_t> (ch)];
            return { c.sideChainFilter, c.compressor, c.saturation };
        };

        return { { objects.meterOut, objects.meterGainReduction, { { channel (0), channel (1) } } } };
    }

    /** The left (or only) channel's parts, and the right one's. */
    const Channel& left() const noexcept { return channels[0]; }
    const Channel& right() const noexcept { return channels[1]; }

    /** Clears every part's state; settings and coefficients stay. */
    void reset() const noexcept
    {
        meterOut.reset();
        meterGainReduction.reset();

        for (const auto& c : channels)
        {
            c.saturation.reset();
            c.compressor.reset();
            c.sideChainFilter.reset();
        }
    }

    /** Puts every channel's coefficients to a block's settings. */
    void configure (const EngineSettings& settings) const noexcept
    {
        for (const auto& c : channels)
        {
            c.saturation.configure (settings.sampleRate);
            c.compressor.configure (settings.compressor);
            c.sideChainFilter.configure (settings.sideChain);
        }
    }

    /** After a block on numChannels channels: one non-finite input sample would otherwise stay
        in the recursive states for good and silence the track, so whatever it reached starts
        again from rest for the next block. Only the parts that ran can have reached one: the
        right compressor runs only when both detect on their own (Dual Mono in stereo), and of
        the needles only the one meterType selects.
    */
    void recoverFromNonFiniteState (int numChannelsRun, bool bothCompressorsRun, int meterType) const noexcept
    {
        const auto recover = [] (auto& part) noexcept
        {
            if (! part.isFinite())
                part.reset();
        };

        for (int ch = 0; ch < numChannelsRun; ++ch)
        {
            const auto& c = channels[static_cast<std::size_t> (ch)];
            recover (c.saturation);
            recover (c.sideChainFilter);

            if (ch == 0 || bothCompressorsRun)
                recover (c.compressor);
        }

        recover (meterType == EngineControls::meterTypeOut ? meterOut : meterGainReduction);
    }
};
} // namespace qb4t7
