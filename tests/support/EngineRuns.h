// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "dsp/CompressorChannel.h"
#include "dsp/SaturationStage.h"

#include <algorithm>
#include <vector>

/** Engine objects run alone, outside the signal path, for the tests and the benchmark. */
namespace qb4t7::test
{
/** A saturation stage over one channel's samples, in place, through its lanes as the signal
    path runs it (the second lane idle).
*/
template <typename Sample>
void saturate (SaturationStage& stage, Sample* samples, int numSamples)
{
    SaturationStage::Lanes<Sample> lanes (stage, nullptr);
    for (int i = 0; i < numSamples; ++i)
        lanes.step (samples, nullptr, i);
    lanes.finish();
}

/** A block's gains through a compressor's Run, chunk by chunk in the plainest order (the
    signal path schedules other work between the same steps, which changes no result).
*/
template <typename Sample>
void computeGains (CompressorChannel& channel, const Sample* sideChain, Sample* gains, int numSamples)
{
    CompressorChannel::Run<Sample> run (channel);

    for (int start = 0; start < numSamples; start += CompressorChannel::chunk)
    {
        const auto length = std::min (CompressorChannel::chunk, numSamples - start);
        for (int i = 0; i < length; ++i)
            run.detect (i, sideChain[start + i]);
        for (int p = 0; p < length / 2; ++p)
            run.gainChange (p);
        for (int p = 0; p < length / 2; ++p)
            run.target (p);
        run.settle (length);
        for (int i = 0; i < length; ++i)
            gains[start + i] = static_cast<Sample> (run.smooth (i));
    }

    run.finish();
}

template <typename Sample>
std::vector<Sample> computeGains (CompressorChannel& channel, const std::vector<Sample>& sideChain)
{
    std::vector<Sample> gains (sideChain.size());
    computeGains (channel, sideChain.data(), gains.data(), static_cast<int> (sideChain.size()));
    return gains;
}
} // namespace qb4t7::test
