// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SaturationStage.h"

namespace qb4t7
{
void SaturationStage::configure (double sampleRate) noexcept
{
    // Called for every block: the sections and their modes depend on the rate alone.
    if (sampleRate == configuredRate)
        return;

    configuredRate = sampleRate;
    using Mode = OnePoleSection::Mode;
    preEmphasis.setup (Mode::HighShelf, preEmphasisHz, preEmphasisGain, sampleRate);
    feedbackLowPass.setup (Mode::LowPass, feedbackLowPassHz, 0.0, sampleRate);
    deEmphasis.setup (Mode::HighShelf, deEmphasisHz, deEmphasisGain, sampleRate);
    dcBlocker.setup (Mode::HighPass, dcBlockerHz, 0.0, sampleRate);
    modes = SectionModes::of (feedbackLowPass.getCoefficient(), deEmphasis.getCoefficient(), deEmphasis.getGain(), dcBlocker.getCoefficient());
}

SectionModes::Vector SaturationStage::modeStates() const noexcept
{
    return SectionModes::apply (modes.toModes, { feedbackLowPass.getState(), deEmphasis.getState(), dcBlocker.getState() });
}

void SaturationStage::store (double newFeedback, double preState, const SectionModes::Vector& modeValues) noexcept
{
    const auto states = SectionModes::apply (modes.toStates, modeValues);
    feedback = newFeedback;
    preEmphasis.setState (preState);
    feedbackLowPass.setState (states[0]);
    deEmphasis.setState (states[1]);
    dcBlocker.setState (states[2]);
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
