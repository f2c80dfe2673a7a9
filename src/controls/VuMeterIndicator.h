// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qb4t7
{
/** The needle of the level meter: a vertical needle image slid across the meter to a
    position given as a fraction of its width. It draws nothing else and takes no mouse
    input; its owner writes needlePosition and repaints it.
*/
class VuMeterIndicator : public juce::Component
{
public:
    VuMeterIndicator();
    ~VuMeterIndicator() override;

    void paint (juce::Graphics& g) override;

    /** The left edge of the needle in this meter's coordinates for the current position. */
    int getNeedleX() const;

    float needlePosition = 0.0f;

    static constexpr float leftStop = 0.03f;
    static constexpr float rightStop = 0.925f;

private:
    const juce::Image& needleImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeterIndicator)
};
} // namespace qb4t7
