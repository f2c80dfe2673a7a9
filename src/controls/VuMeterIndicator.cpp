// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "VuMeterIndicator.h"

#include "look/PanelImages.h"

namespace qb4t7
{
VuMeterIndicator::VuMeterIndicator()
    : needleImage (PanelImages::needle())
{
    // The meter is only ever looked at; clicks on the meter window belong to the bypass
    // switch that lies over it.
    setInterceptsMouseClicks (false, false);
}

VuMeterIndicator::~VuMeterIndicator() = default;

int VuMeterIndicator::getNeedleX() const
{
    // The comparisons are written so that a NaN position also rests on the left stop.
    const auto position = needlePosition > rightStop ? rightStop : (needlePosition >= leftStop ? needlePosition : leftStop);
    return static_cast<int> (position * static_cast<float> (getWidth()));
}

void VuMeterIndicator::paint (juce::Graphics& g)
{
    const auto imageWidth = needleImage.getWidth();
    const auto imageHeight = needleImage.getHeight();
    const auto scale = imageHeight > 0 ? static_cast<float> (getHeight()) / static_cast<float> (imageHeight) : 0.0f;

    g.drawImage (needleImage,
                 getNeedleX(),
                 0,
                 static_cast<int> (static_cast<float> (imageWidth) * scale),
                 static_cast<int> (static_cast<float> (imageHeight) * scale),
                 0,
                 0,
                 imageWidth,
                 imageHeight);
}
} // namespace qb4t7
