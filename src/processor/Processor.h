// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "dsp/CompressorChannel.h"
#include "dsp/MeterBallistics.h"
#include "dsp/SaturationStage.h"
#include "dsp/SidechainFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

namespace qb4t7
{
/** The object the host talks to: identity, buses, the nine parameters, the saved state,
    the engine and the two meter readings the editor polls.
*/
class Processor : public juce::AudioProcessor
{
public:
    Processor();
    ~Processor() override;

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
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

    /** The root tag of the saved state. */
    static constexpr const char* stateTag = "OstrevaneQB4T7";

    /** The gain-reduction needle's position with no gain reduction. */
    static constexpr double grMeterRest = 0.635;

    /** The seed after the given number of draws of the jitter's generator (the framework's
        random generator, drawn by jitter::next), without drawing them.
    */
    static juce::int64 skipAhead (juce::int64 seed, int steps) noexcept;

    /** The lowest gain the running compressors reached in the last block given to
        processBlock (either channel's in dual mono); 1.0 after a bypassed or empty block.
        For hosts that show the gain reduction themselves and for the qb4t7 tool; read it on
        the thread that processes.
    */
    double getLastBlockLowestGain() const noexcept { return lastBlockLowestGain; }

    /** The longest slice processed in one go; longer host blocks are processed in slices. */
    int getScratchCapacity() const noexcept { return scratchCapacity; }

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
    static constexpr size_t gainReductionReading = 0;
    static constexpr size_t outputReading = 1;

    /** The MeterType parameter's indices. */
    static constexpr int meterTypeOut = 0;
    static constexpr int meterTypeGainReduction = 1;

    /** [gainReductionReading] the gain-reduction needle position, [outputReading] the
        output-level needle position.
    */
    std::array<std::atomic<double>, 2> meterValues;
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
    struct Scratch
    {
        juce::AudioBuffer<Sample> dry, sideChain, gains;
        juce::AudioBuffer<float> jitter;

        void resize (int capacity)
        {
            jitter.setSize (2, capacity, false, true, false);
            dry.setSize (2, capacity, false, true, false);
            sideChain.setSize (2, capacity, false, true, false);
            gains.setSize (1, capacity, false, true, false);
        }
    };

    /** What one block reads from the parameters, taken once at its start. */
    struct BlockParameters
    {
        float inputGain = 1.0f;
        float outputGain = 1.0f;
        float mix = 1.0f;
        bool dualMono = false;
        int meterType = meterTypeGainReduction;
    };

    template <typename Sample>
    void processAnyPrecision (juce::AudioBuffer<Sample>& buffer, Scratch<Sample>& scratch);

    /** One slice of a block; raises sideChainPeak to the slice's side-chain peak, and returns
        the gain-reduction needle's new value when it was fed here.
    */
    template <typename Sample>
    std::optional<double> processSlice (Sample* const* channels, int numChannels, int numSamples, bool isStereo, bool wholeBlock, const BlockParameters& block, Scratch<Sample>& scratch, std::array<juce::int64, 2>& jitterSeeds, double& sideChainPeak);

    void updateMeters (int numSamples, int meterType, double sideChainPeak, double lowestGain, std::optional<double> grNeedleValue);

    BlockParameters configureEngine();
    void recoverFromNonFiniteState() noexcept;
    void resizeScratch (int capacity);

    int scratchCapacity = 0;
    double lastBlockLowestGain = 1.0;
    Scratch<float> floatScratch;
    Scratch<double> doubleScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
} // namespace qb4t7
