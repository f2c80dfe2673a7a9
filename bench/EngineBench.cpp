// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// Nanoseconds per frame of processBlock at 48 kHz with 512-sample blocks, in every mode, and
// in linked stereo with the small blocks of low-latency hosts (1, 16 and 64 frames), where the
// cost of each call shows. Run: build/bench/qb4t7_bench (the "per_frame" counter is the figure
// to compare). The "stage/" entries time the two long per-sample loops alone, to show where a
// frame's time goes.
#include "EngineRuns.h"
#include "dsp/CompressorChannel.h"
#include "dsp/Lanes.h"
#include "dsp/SaturationStage.h"
#include "processor/Processor.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
enum Mode
{
    linkedStereo,
    mono,
    dualMono,
    deep,
    relaxed,
    negative,
    outMeter,
    bypassed
};

/** Reported as seconds per frame ("8.5n" is 8.5 ns per frame, both channels). */
void reportPerFrame (benchmark::State& state, int framesPerIteration)
{
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * framesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double floorNanosecondsPerFrame = 0.0;

/** The calling thread's processor time in nanoseconds: the time the benchmark's per_frame
    figures are based on too, so the ratios hold while other work shares the machine.
*/
double threadNanoseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1.0e9 + static_cast<double> (now.tv_nsec);
}

/** The entry's cost per frame as a multiple of the floor's ("x_floor"). */
void reportRatioToFloor (benchmark::State& state, double nanosecondsPerFrame)
{
    if (floorNanosecondsPerFrame > 0.0)
        state.counters["x_floor"] = nanosecondsPerFrame / floorNanosecondsPerFrame;
}

template <typename Sample>
void processBlockCost (benchmark::State& state, Mode mode, int blockSize)
{
    constexpr double sampleRate = 48000.0;
    const auto channels = mode == mono ? 1 : 2;

    qb4t7::Processor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto on = [] (juce::AudioParameterBool* p)
    { p->setValueNotifyingHost (1.0f); };
    if (mode == dualMono)
        on (processor.dualMonoParam);
    if (mode == deep)
        on (processor.deepParam);
    if (mode == relaxed)
        on (processor.relaxedParam);
    if (mode == negative)
        on (processor.negativeParam);
    if (mode == outMeter)
        processor.meterTypeParam->setValueNotifyingHost (0.0f);
    if (mode == bypassed)
        on (processor.bypassParam);

    // Noise loud enough that the compressor works in every block.
    juce::AudioBuffer<Sample> source (channels, static_cast<int> (sampleRate));
    juce::Random random (42);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, static_cast<Sample> (0.5 * (random.nextDouble() * 2.0 - 1.0)));

    juce::AudioBuffer<Sample> block (channels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    const auto start = threadNanoseconds();

    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, source, ch, position, blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
    }

    const auto elapsed = threadNanoseconds() - start;
    reportPerFrame (state, blockSize);
    reportRatioToFloor (state, elapsed / (static_cast<double> (state.iterations()) * blockSize));
}

constexpr int stageBlockSize = 512;

std::vector<float> stageNoise (int channels)
{
    std::vector<float> noise (static_cast<size_t> (channels * stageBlockSize));
    juce::Random random (7);
    for (auto& sample : noise)
        sample = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
    return noise;
}

/** The saturation stages of both channels, side by side, in single precision. */
void saturationPairCost (benchmark::State& state)
{
    qb4t7::SaturationStage left, right;
    left.configure (48000.0);
    right.configure (48000.0);
    const auto source = stageNoise (2);
    auto block = source;

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), block.begin());
        qb4t7::SaturationStage::Lanes<float> lanes (left, &right);
        for (int i = 0; i < stageBlockSize; ++i)
            lanes.step (block.data(), block.data() + stageBlockSize, i);
        lanes.finish();
        benchmark::DoNotOptimize (block.data());
    }

    reportPerFrame (state, stageBlockSize);
}

/** The floor: the literal saturation stages of both channels, in the lanes of one register,
    and nothing else. The stage's feedback loop (a product, a square root and a division in
    single precision, then the 500 Hz low-pass, the subtraction, the de-emphasis shelf and
    the 5 Hz high-pass, feeding the next sample's product) is one chain of dependent steps per
    frame; with the literal arithmetic no schedule of the engine gets below it.
*/
struct LiteralSaturationPair
{
    using D = qb4t7::lanes::Doubles;

    D pre {}, lowPass {}, de {}, dc {}, feedback {};
    D cPre, cLowPass, cDe, cDc;

    explicit LiteralSaturationPair (double sampleRate)
        : cPre (qb4t7::lanes::both (qb4t7::OnePoleSection::coefficientFor (qb4t7::SaturationStage::preEmphasisHz, sampleRate))),
          cLowPass (qb4t7::lanes::both (qb4t7::OnePoleSection::coefficientFor (qb4t7::SaturationStage::feedbackLowPassHz, sampleRate))),
          cDe (qb4t7::lanes::both (qb4t7::OnePoleSection::coefficientFor (qb4t7::SaturationStage::deEmphasisHz, sampleRate))),
          cDc (qb4t7::lanes::both (qb4t7::OnePoleSection::coefficientFor (qb4t7::SaturationStage::dcBlockerHz, sampleRate)))
    {
    }

    void process (float* left, float* right, int numSamples) noexcept
    {
        using namespace qb4t7::lanes;
        const auto gPre = both (qb4t7::SaturationStage::preEmphasisGain);
        const auto gDe = both (qb4t7::SaturationStage::deEmphasisGain);
        const auto one = both (1.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto a = both (0.2) * widen (pair (left[i], right[i]));
            pre = pre + cPre * (a - pre);
            const auto y = narrow<float> (a + gPre * (a - pre));
            const auto t = narrow<float> (feedback) * y;
            const auto ct = t / sqrt (t * t + one);
            lowPass = lowPass + cLowPass * (widen (both (0.2f) * ct) - lowPass);
            const auto cy = y / sqrt (y * y + one);
            const auto u = widen (cy) - lowPass;
            de = de + cDe * (u - de);
            const auto v = u + gDe * (u - de);
            dc = dc + cDc * (v - dc);
            feedback = v - dc;
            const auto out = both (5.0f) * narrow<float> (feedback);
            left[i] = out[0];
            right[i] = out[1];
        }
    }
};

void floorCost (benchmark::State& state)
{
    LiteralSaturationPair stage (48000.0);
    const auto source = stageNoise (2);
    auto block = source;

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), block.begin());
        stage.process (block.data(), block.data() + stageBlockSize, stageBlockSize);
        benchmark::DoNotOptimize (block.data());
    }

    reportPerFrame (state, stageBlockSize);
}

/** The floor's nanoseconds per frame, timed once before the entries run (the best of several
    runs of a few milliseconds), so that every entry can report its cost as a ratio to it.
*/
double timeFloor()
{
    LiteralSaturationPair stage (48000.0);
    auto block = stageNoise (2);
    auto best = 1.0e30;

    for (int run = 0; run < 15; ++run)
    {
        constexpr int blocks = 200;
        const auto start = threadNanoseconds();
        for (int b = 0; b < blocks; ++b)
        {
            stage.process (block.data(), block.data() + stageBlockSize, stageBlockSize);
            benchmark::DoNotOptimize (block.data());
        }
        best = std::min (best, (threadNanoseconds() - start) / (blocks * stageBlockSize));
    }

    return best;
}

/** One linked compressor: detector, gain computer and gain smoothing, in single precision. */
void linkedCompressorCost (benchmark::State& state)
{
    qb4t7::CompressorChannel compressor;
    compressor.configure (qb4t7::deriveSettings (0.3, false, false), 48000.0);
    auto sideChain = stageNoise (1);
    for (auto& sample : sideChain)
        sample = std::abs (sample);
    std::vector<float> gains (stageBlockSize);

    for (auto _ : state)
    {
        qb4t7::test::computeGains (compressor, sideChain.data(), gains.data(), stageBlockSize);
        benchmark::DoNotOptimize (gains.data());
    }

    reportPerFrame (state, stageBlockSize);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    const std::pair<const char*, Mode> modes[] = {
        { "linked stereo", linkedStereo },
        { "mono", mono },
        { "dual mono", dualMono },
        { "deep", deep },
        { "relaxed", relaxed },
        { "negative", negative },
        { "OUT meter", outMeter },
        { "bypassed", bypassed },
    };

    floorNanosecondsPerFrame = timeFloor();
    benchmark::RegisterBenchmark ("floor/saturation chain", floorCost);

    for (const auto& [name, mode] : modes)
    {
        benchmark::RegisterBenchmark ((std::string ("float/") + name).c_str(), processBlockCost<float>, mode, 512);
        benchmark::RegisterBenchmark ((std::string ("double/") + name).c_str(), processBlockCost<double>, mode, 512);
    }

    for (const int blockSize : { 1, 16, 64 })
        benchmark::RegisterBenchmark (("float/linked stereo, blocks of " + std::to_string (blockSize)).c_str(), processBlockCost<float>, linkedStereo, blockSize);

    benchmark::RegisterBenchmark ("stage/saturation, both channels", saturationPairCost);
    benchmark::RegisterBenchmark ("stage/linked compressor", linkedCompressorCost);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
