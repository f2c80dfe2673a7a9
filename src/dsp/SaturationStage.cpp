// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SaturationStage.h"

namespace qb4t7
{
void SaturationStage::configure (double sampleRate) noexcept
{
    using Mode = OnePoleSection::Mode;
    preEmphasis.setup (Mode::HighShelf, preEmphasisHz, preEmphasisGain, sampleRate);
    feedbackLowPass.setup (Mode::LowPass, feedbackLowPassHz, 0.0, sampleRate);
    deEmphasis.setup (Mode::HighShelf, deEmphasisHz, deEmphasisGain, sampleRate);
    dcBlocker.setup (Mode::HighPass, dcBlockerHz, 0.0, sampleRate);
}

void SaturationStage::reset() noexcept
{
    feedback = 0.0;
    preEmphasis.reset();
    feedbackLowPass.reset();
    deEmphasis.reset();
    dcBlocker.reset();
}

bool SaturationStage::isFinite() const noexcept
{
    return std::isfinite (feedback) && std::isfinite (preEmphasis.getState())
           && std::isfinite (feedbackLowPass.getState()) && std::isfinite (deEmphasis.getState())
           && std::isfinite (dcBlocker.getState());
}
} // namespace qb4t7
