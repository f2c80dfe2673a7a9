// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "model/ParameterTable.h"

#include <cstdint>

namespace qb4t7::lv2
{
/** The two plug-ins of the bundle. */
enum class Variant
{
    mono,
    stereo
};

/** Where each port of a plug-in sits: the parameters' control ports first, in the
    parameters' order (so a port's index is its parameter's index), then the audio inputs,
    then the audio outputs, then the meters, then the editor's needles. Ports only ever join
    at the end, so the indices saved sessions refer to stay where they were. The plug-in, its
    editor and the description generator all read this one layout.
*/
struct PortLayout
{
    explicit PortLayout (Variant variant) noexcept
        : numChannels (variant == Variant::mono ? 1u : 2u)
    {
    }

    static constexpr std::uint32_t numControlPorts = Parameters::count;
    static constexpr std::uint32_t numMeters = static_cast<std::uint32_t> (Parameters::readings.size());
    static constexpr std::uint32_t numNeedles = static_cast<std::uint32_t> (Parameters::needles.size());

    const std::uint32_t numChannels;

    std::uint32_t audioInput (std::uint32_t channel) const noexcept { return numControlPorts + channel; }
    std::uint32_t audioOutput (std::uint32_t channel) const noexcept { return numControlPorts + numChannels + channel; }
    std::uint32_t meterOutput (Parameters::Meter meter) const noexcept { return numControlPorts + 2 * numChannels + static_cast<std::uint32_t> (meter); }
    std::uint32_t needleOutput (std::uint32_t needle) const noexcept { return numControlPorts + 2 * numChannels + numMeters + needle; }
    std::uint32_t numPorts() const noexcept { return numControlPorts + 2 * numChannels + numMeters + numNeedles; }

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
            needle,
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

        const auto afterAudio = afterControls - 2 * numChannels;

        if (afterAudio < numMeters)
            return { Kind::meter, afterAudio };

        if (afterAudio < numMeters + numNeedles)
            return { Kind::needle, afterAudio - numMeters };

        return {};
    }
};

/** The URI the plug-ins, their editor and their state keys are named under. */
inline constexpr const char* baseUri = QB4T7_LV2_URI;

/** The plug-in URI of a variant: the stereo plug-in keeps the URI the plug-in has always had,
    so sessions that name it find it; the mono one is "/mono" under it.
*/
inline constexpr const char* monoUri = QB4T7_LV2_URI "/mono";
inline constexpr const char* pluginUri (Variant variant) noexcept { return variant == Variant::stereo ? baseUri : monoUri; }

/** The URI of the editor, the X11 UI both plug-ins share. */
inline constexpr const char* uiUri = QB4T7_LV2_URI "#editor";

/** The URI under which the saved state block is stored. */
inline constexpr const char* stateKeyUri = QB4T7_LV2_URI "#state";

/** The URI under which the framework's own LV2 wrapper, which earlier builds of the plug-in
    used, stored the state block (as base64 text); read so that their sessions still load.
*/
inline constexpr const char* earlierStateKeyUri = QB4T7_LV2_URI ":StateString";
} // namespace qb4t7::lv2
