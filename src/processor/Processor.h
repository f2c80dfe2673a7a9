// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "dsp/Engine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace qb4t7
{
/** The object the host talks to: identity, buses, the nine parameters, the saved state,
    the engine and the two meter readings the editor polls.

    Threads: the host's message thread constructs and destroys it and calls the state, program,
    layout and editor operations; prepareToPlay, releaseResources and reset come from the host
    around its audio processing, never beside processBlock; processBlock runs on the host's
    audio thread. The two share the parameters' values (atomic in the framework's parameter
    objects), meterValues and isMono, and nothing else; no lock is taken.
*/
class Processor : public juce::AudioProcessor
{
public:
    Processor();
    ~Processor() override;

    const juce::String getName() const override;

    // Around audio processing, never beside processBlock (allocates).
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    // The host's audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    // Around audio processing, never beside processBlock.
    void reset() override;

    // The message thread, as every operation below.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The lowest gain the running compressors reached in the last block given to
        processBlock (either channel's in dual mono); 1.0 after a bypassed or empty block.
        For hosts that show the gain reduction themselves and for the qb4t7 tool: the audio
        thread's, read it there.
    */
    double getLastBlockLowestGain() const noexcept { return engine->getLastBlockLowestGain(); }

    /** The longest slice processed in one go; longer host blocks are processed in slices. */
    int getScratchCapacity() const noexcept { return engine->getScratchCapacity(); }

    /** Forgets the settings derived from the parameters, so the next block derives them again,
        as it does whenever a parameter or the sample rate has changed since the block before.
        For tests that compare the two; call it between blocks.
    */
    void forgetSettings() noexcept { engine->forgetSettings(); }

    juce::AudioParameterFloat* inputParam = nullptr;
    juce::AudioParameterFloat* outputParam = nullptr;
    juce::AudioParameterFloat* mixParam = nullptr;
    juce::AudioParameterChoice* meterTypeParam = nullptr;
    juce::AudioParameterBool* deepParam = nullptr;
    juce::AudioParameterBool* relaxedParam = nullptr;
    juce::AudioParameterBool* dualMonoParam = nullptr;
    juce::AudioParameterBool* negativeParam = nullptr;
    juce::AudioParameterBool* bypassParam = nullptr;

    /** The entries of meterValues. */
    static constexpr size_t gainReductionReading = SignalPath::gainReductionReading;
    static constexpr size_t outputReading = SignalPath::outputReading;

    /** The MeterType parameter's indices. */
    static constexpr int meterTypeOut = EngineControls::meterTypeOut;
    static constexpr int meterTypeGainReduction = EngineControls::meterTypeGainReduction;

    /** [gainReductionReading] the gain-reduction needle position, [outputReading] the
        output-level needle position: written by the audio thread, polled by the editor's
        timer on the message thread.
    */
    SignalPath::MeterValues meterValues;

    /** Written by the audio thread with every processed block. */
    std::atomic<bool> isMono { false };

    std::unique_ptr<MeterBallistics> meterOut;
    std::unique_ptr<MeterBallistics> meterGainReduction;
    std::unique_ptr<CompressorChannel> compressorLeft;
    std::unique_ptr<CompressorChannel> compressorRight;
    std::unique_ptr<SaturationStage> saturationLeft;
    std::unique_ptr<SaturationStage> saturationRight;
    std::unique_ptr<SidechainFilter> sideChainFilterLeft;
    std::unique_ptr<SidechainFilter> sideChainFilterRight;

    juce::Random random;
    float sampleRate = 44100.0f;

private:
    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& buffer);

    /** The block's logic, which every format shares: it runs the engine objects above. */
    std::unique_ptr<Engine> engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
} // namespace qb4t7
