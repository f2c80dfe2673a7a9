// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <vector>

namespace qb4t7::lv2
{
/** The two plug-ins of the bundle. */
enum class Variant
{
    mono,
    stereo
};

/** Where each port of a plug-in sits: the parameters' control ports first, in the
    processor's parameter order (so a port's index is its parameter's index), then the
    audio inputs, then the audio outputs, then the meters. Ports only ever join at the end,
    so the indices saved sessions refer to stay where they were. The plug-in and the
    description generator both read this layout from the same processor, so the two cannot
    disagree.
*/
struct PortLayout
{
    PortLayout (const juce::AudioProcessor& processor, Variant variant);

    std::uint32_t numControlPorts = 0;
    std::uint32_t numChannels = 0;

    std::uint32_t audioInput (std::uint32_t channel) const noexcept { return numControlPorts + channel; }
    std::uint32_t audioOutput (std::uint32_t channel) const noexcept { return numControlPorts + numChannels + channel; }
    std::uint32_t meterOutput (Parameters::Meter meter) const noexcept { return numControlPorts + 2 * numChannels + static_cast<std::uint32_t> (meter); }
    std::uint32_t numPorts() const noexcept { return numControlPorts + 2 * numChannels + static_cast<std::uint32_t> (Parameters::readings.size()); }

    /** What a port index is, and its place among the ports of its kind: the inverse of the
        functions above, for a host's connect calls.
    */
    struct Place
    {
        enum class Kind
        {
            control,
            audioInput,
            audioOutput,
            meter,
            none
        };

        Kind kind = Kind::none;
        std::uint32_t slot = 0;
    };

    Place placeOf (std::uint32_t index) const noexcept
    {
        using Kind = Place::Kind;

        if (index < numControlPorts)
            return { Kind::control, index };

        // Unsigned: an index below the controls' end never reaches here.
        const auto afterControls = index - numControlPorts;

        if (afterControls < numChannels)
            return { Kind::audioInput, afterControls };

        if (afterControls < 2 * numChannels)
            return { Kind::audioOutput, afterControls - numChannels };

        if (index < numPorts())
            return { Kind::meter, afterControls - 2 * numChannels };

        return {};
    }
};

/** The processor's parameters as ranged parameters, in port order. Every parameter of the
    processor has a range (floats, switches and choices alike).
*/
std::vector<juce::RangedAudioParameter*> rangedParameters (const juce::AudioProcessor& processor);

/** The plug-in URI of a variant. */
juce::String pluginUri (Variant variant);

/** The URI of the editor, the X11 UI both plug-ins share. */
juce::String uiUri();

/** The URI under which the saved state block is stored. */
juce::String stateKeyUri();

/** The URI under which the framework's own LV2 wrapper, which earlier builds of the plug-in
    used, stored the state block (as base64 text); read so that their sessions still load.
*/
juce::String earlierStateKeyUri();

/** The processor factory every plug-in format calls (defined with the processor). */
std::unique_ptr<juce::AudioProcessor> createProcessor (Variant variant);
} // namespace qb4t7::lv2
