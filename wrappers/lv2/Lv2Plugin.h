// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "PortLayout.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace qb4t7
{
class Processor;
}

namespace qb4t7::lv2
{
/** One instance of the mono or the stereo plug-in: the shared processor behind LV2's
    control and audio ports and its state extension.

    The control ports are the processor's parameters in their own units; each block first
    takes over the port values the host changed since the last block, so a value set any
    other way (a restored state) holds until the host moves that port. After each block
    the meter ports read the block's deepest gain reduction and its output peak.
*/
class Lv2Plugin
{
public:
    /** The plug-in, or nullptr with the reason in refusal when the host lacks a feature it
        needs (the URID map, the options with the maximum block length).
    */
    static std::unique_ptr<Lv2Plugin> create (Variant variant, double sampleRate, const LV2_Feature* const* features, juce::String& refusal);

    ~Lv2Plugin();

    void connectPort (std::uint32_t index, void* data) noexcept;
    void activate();
    void deactivate();
    void run (std::uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }

    /** How many states were restored so far; an editor compares it to hand the restored values to the host. */
    std::uint32_t restoreCount() const noexcept { return restores.load(); }

    /** True while a state is being restored, so its parameter changes are not taken for edits. */
    bool isRestoring() const noexcept { return restoring.load(); }

private:
    Lv2Plugin (std::unique_ptr<juce::AudioProcessor> processor, Variant variant, double sampleRate, int maxBlockLength, const LV2_URID_Map& map);

    void readControlPorts() noexcept;
    void processSlice (std::uint32_t offset, std::uint32_t numSamples) noexcept;
    LV2_State_Status restoreEarlierState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);
    void restoreBlock (const void* data, size_t size);
    void takeOverPortValues() noexcept;
    void writeMeters (std::uint32_t numSamples, double lowestGain) noexcept;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<juce::AudioProcessor> processor;
    /** The same processor as its own class, which reports the gain reduction it applied. */
    const Processor* engine = nullptr;
    PortLayout layout;

    /** A parameter's port, and the port value the parameter last took over: a port that still
        reads it is left alone.
    */
    struct ControlPort
    {
        juce::RangedAudioParameter* parameter = nullptr;
        const float* data = nullptr;
        float takenOver = 0.0f;
    };

    std::vector<ControlPort> controls;
    std::array<const float*, 2> audioInputs {};
    std::array<float*, 2> audioOutputs {};
    std::array<float*, Parameters::readings.size()> meterOutputs {};

    const double sampleRate;
    const int maxBlockLength;
    juce::AudioBuffer<float> crossedCopy;
    juce::MidiBuffer midi;

    std::atomic<std::uint32_t> restores { 0 };
    std::atomic<bool> restoring { false };

    const LV2_URID stateKey;
    const LV2_URID chunkType;
    const LV2_URID earlierStateKey;
    const LV2_URID stringType;

    JUCE_DECLARE_NON_COPYABLE (Lv2Plugin)
};
} // namespace qb4t7::lv2
