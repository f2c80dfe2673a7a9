// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SaturationStage.h"

namespace qb4t7
{
void SaturationStage::configure (double sampleRate) noexcept
{
    // The sections and their modes depend on the rate alone.
    if (sampleRate == configuredRate)
        return;

    // The sections' states carry over a change of rate, as the states of any filter do; in the
    // new modes they have other coordinates.
    const auto states = sectionStates();

    configuredRate = sampleRate;
    using Mode = OnePoleSection::Mode;
    preEmphasis.setup (Mode::HighShelf, preEmphasisHz, preEmphasisGain, sampleRate);
    feedbackLowPass.setup (Mode::LowPass, feedbackLowPassHz, 0.0, sampleRate);
    deEmphasis.setup (Mode::HighShelf, deEmphasisHz, deEmphasisGain, sampleRate);
    dcBlocker.setup (Mode::HighPass, dcBlockerHz, 0.0, sampleRate);
    modes = SectionModes::of (feedbackLowPass.getCoefficient(), deEmphasis.getCoefficient(), deEmphasis.getGain(), dcBlocker.getCoefficient());
    modeState = SectionModes::apply (modes.toModes, states);
}

SectionModes::Vector SaturationStage::sectionStates() const noexcept
{
    return SectionModes::apply (modes.toStates, modeState);
}

void SaturationStage::reset() noexcept
{
    feedback = 0.0;
    preEmphasis.reset();
    modeState = {};
}
} // namespace qb4t7
