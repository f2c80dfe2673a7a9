// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "InlineDisplay.h"
#include "PortLayout.h"
#include "dsp/Engine.h"

#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace qb4t7::lv2
{
/** One instance of the mono or the stereo plug-in: the engine behind LV2's control and audio
    ports and its state extension, with no framework code.

    The control ports are the parameters in their own units; each run first takes over the
    port values the host changed since the last run (snapped and clamped as the parameters of
    every other format are), so a value set any other way (a restored state) holds until the
    host moves that port. After each run the meter ports read its deepest gain reduction and
    its output peak, and the needle ports the editor's two needle positions.

    It asks nothing of the host to process: the URID map serves the state alone, the log
    only messages, and without a maximum block length the engine runs a host's blocks in
    slices of its own.
*/
class Lv2Plugin
{
public:
    /** The plug-in, or nullptr (with the reason in the host's log, where it offers one) when
        the host gives no usable sample rate.
    */
    static Lv2Plugin* create (Variant variant, double sampleRate, const LV2_Feature* const* features);

    void connectPort (std::uint32_t index, void* data) noexcept;
    void activate();
    void deactivate() noexcept {}
    void run (std::uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    /** The inline display's image at a width and at most maxHeight: what the editor's needle
        shows now.
    */
    const LV2_Inline_Display_Image_Surface& renderDisplay (std::uint32_t width, std::uint32_t maxHeight);

private:
    Lv2Plugin (Variant variant, double sampleRate, int scratchCapacity, const LV2_URID_Map* map, LV2_Log_Log* log, const LV2_Inline_Display* queueDraw);

    void readControlPorts() noexcept;
    void processInPlace (std::uint32_t numSamples) noexcept;
    void writeMeters (std::uint32_t numSamples) noexcept;
    void askForRedraw (std::uint32_t numSamples) noexcept;
    void restoreBlock (const void* data, size_t size);
    Parameters::PlainValues currentValues() const noexcept;
    void takeControls() noexcept;
    void takeOverPortValues() noexcept;

    const PortLayout layout;
    const double sampleRate;
    const int scratchCapacity;

    EngineObjects parts;
    SignalPath::MeterValues meterValues;
    Engine engine;
    std::uint64_t jitterState;

    /** The parameters' plain values, legal ones only: run takes them over from the ports and
        applies them, save may read them on another thread beside it.
    */
    std::array<std::atomic<float>, Parameters::count> values;

    /** What the engine reads of those values, derived again only when one changes (never
        beside run: run and restore change them, and the host calls the two apart).
    */
    EngineControls controls;
    bool bypassed = false;

    /** Each control port, and the port value its parameter last took over: a port that still
        reads it is left alone. A port the host has not connected reads its own taken-over value,
        so every run reads nine values and compares them at once with what was taken over.
    */
    std::array<const float*, Parameters::count> controlPorts {};
    std::array<float, Parameters::count> takenOver {};
    std::array<const float*, 2> audioInputs {};
    std::array<float*, 2> audioOutputs {};
    std::array<float*, PortLayout::numMeters> meterOutputs {};
    std::array<float*, PortLayout::numNeedles> needleOutputs {};

    /** What the host offered: the state keys need the URID map (0 without one), messages go to
        its log where it offers one (and to standard error otherwise).
    */
    LV2_Log_Logger logger {};

    const LV2_URID stateKey;
    const LV2_URID chunkType;
    const LV2_URID earlierStateKey;
    const LV2_URID stringType;

    /** The inline display: the host's redraw request (where it offers one), how many frames
        ran since the last request, and what the image showed then.
    */
    const LV2_Inline_Display* const queueDraw;
    const std::uint32_t framesBetweenRedraws;
    std::uint32_t framesSinceRedraw = 0;
    double drawnPosition = -1.0;
    int drawnMeterType = -1;
    InlineDisplay display;
};
} // namespace qb4t7::lv2
