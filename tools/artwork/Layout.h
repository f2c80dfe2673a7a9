// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "look/PanelLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The drawing's own figures beside the panel's table (src/look/PanelLayout.h), whose places
    the editor puts its controls at: the generator reads them from there, so the images and
    the controls move together.
*/
namespace qb4t7::artwork
{
using layout::cheekWidth;
using layout::knobCentreX;
using layout::knobCentreY;
using layout::knobFrameHeight;
using layout::knobFrameWidth;
using layout::knobPivotX;
using layout::knobPivotY;
using layout::knobScaleInnerRadius;
using layout::knobScaleOuterRadius;
using layout::MeterTick;
using layout::meterTicks;
using layout::needleHeight;
using layout::needleWidth;
using layout::panelHeightPixels;
using layout::panelWidthPixels;
using layout::redBandFirstColumn;
using layout::redBandLastColumn;
using layout::selectorLampX;
using layout::selectorLampY;
using layout::switchLampX;
using layout::switchLampY;

constexpr float pixelsPerPoint = static_cast<float> (layout::pixelsPerPoint);
constexpr int panelWidthPoints = layout::panelWidth;
constexpr int panelHeightPoints = layout::panelHeight;
constexpr float switchButtonSize = static_cast<float> (layout::switchButtonSize);
constexpr float selectorButtonSize = static_cast<float> (layout::selectorButtonSize);

inline juce::Rectangle<int> toRectangle (const layout::Box& box)
{
    return { box.x, box.y, box.width, box.height };
}

// The table's rectangles in the framework's type, for the drawing code.
const juce::Rectangle<int> glassPixels = toRectangle (layout::glassPixels);
const juce::Rectangle<int> scaleStripPixels = toRectangle (layout::scaleStripPixels);
const juce::Rectangle<int> knobOpaqueArea = toRectangle (layout::knobOpaqueArea);
const juce::Rectangle<float> mixBar = toRectangle (layout::mixBar).toFloat();
const juce::Rectangle<float> versionLabel = toRectangle (layout::versionLabel).toFloat();

constexpr float knobSweepDegrees = 270.0f;

/** Knob filmstrip: the number of frames, end to end of the sweep. */
constexpr int knobFrames = 144;

/** Lamps: the lit lamp's lens takes this fraction of the button it is drawn into. */
constexpr int lampImageSize = 50;
constexpr float lampLensFraction = 0.28f;

constexpr std::array<const char*, 4> switchCaptions { "DEEP", "RELAXED", "DUAL MONO", "NEGATIVE" };
constexpr std::array<const char*, 2> selectorCaptions { "OUT", "GR" };

/** Needle image: the columns of the needle's blade. */
constexpr int needleFirstColumn = 9;
constexpr int needleLastColumn = 20;
} // namespace qb4t7::artwork
