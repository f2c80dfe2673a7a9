// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where things sit on the panel. Everything is in logical points of the 396 x 478 editor;
    the images are drawn at twice that resolution. The editor places its controls at these
    same positions, so moving anything here means moving a control too.
*/
namespace qb4t7::artwork
{
constexpr float pixelsPerPoint = 2.0f;

constexpr int panelWidthPoints = 396;
constexpr int panelHeightPoints = 478;
constexpr int panelWidthPixels = 792;
constexpr int panelHeightPixels = 956;

/** Wooden cheeks left and right of the metal face. */
constexpr float cheekWidth = 24.0f;

/** The meter window: translucent glass over the scale face and the needle, in pixels. */
const juce::Rectangle<int> glassPixels { 92, 122, 705 - 92 + 1, 240 - 122 + 1 };

/** The scale strip of the meter face, opaque but for its rounded corners, in pixels. */
const juce::Rectangle<int> scaleStripPixels { 62, 99, 728 - 62 + 1, 283 - 99 + 1 };

/** The red band of the meter scale (0 to +3), pixel columns. */
constexpr int redBandFirstColumn = 502;
constexpr int redBandLastColumn = 668;

struct MeterTick
{
    float decibels;
    const char* text;
    float x; // centre, in points
};

/** Numbered ticks of the meter scale; the needle lands on them (see VuMeterIndicator). */
constexpr std::array<MeterTick, 10> meterTicks { {
    { -20.0f, "-20", 62.25f },
    { -10.0f, "-10", 108.75f },
    { -7.0f, "-7", 136.25f },
    { -4.0f, "-4", 173.75f },
    { -2.0f, "-2", 207.25f },
    { -1.0f, "-1", 228.25f },
    { 0.0f, "0", 250.25f },
    { 1.0f, "+1", 276.75f },
    { 2.0f, "+2", 305.25f },
    { 3.0f, "+3", 335.25f },
} };

/** Knob scales: the pivot of each knob and the radius of the outer end of its ticks. */
constexpr float knobPivotY = 266.0f;
constexpr std::array<float, 2> knobPivotX { 121.0f, 276.0f };
constexpr float knobScaleOuterRadius = 51.0f;
constexpr float knobScaleInnerRadius = 43.0f;
constexpr float knobSweepDegrees = 270.0f;

/** Knob filmstrip: frames of 306 x 372 pixels, the knob turning about (150, 162). */
constexpr int knobFrames = 144;
constexpr int knobFrameWidth = 306;
constexpr int knobFrameHeight = 372;
constexpr float knobCentreX = 150.0f;
constexpr float knobCentreY = 162.0f;
const juce::Rectangle<int> knobOpaqueArea { 47, 39, 278 - 47 + 1, 309 - 39 + 1 };

/** Lamps: the lit lamp's lens takes this fraction of the button it is drawn into. */
constexpr int lampImageSize = 50;
constexpr float lampLensFraction = 0.28f;

struct LampPlace
{
    juce::Point<float> centre;
    float buttonSize;
};

constexpr float switchButtonSize = 28.0f;
constexpr float selectorButtonSize = 22.0f;

constexpr std::array<float, 4> switchLampX { 81.0f, 157.0f, 234.0f, 309.0f };
constexpr float switchLampY = 430.0f;
constexpr std::array<const char*, 4> switchCaptions { "DEEP", "RELAXED", "DUAL MONO", "NEGATIVE" };

constexpr std::array<float, 2> selectorLampX { 287.0f, 340.0f };
constexpr float selectorLampY = 132.0f;
constexpr std::array<const char*, 2> selectorCaptions { "OUT", "GR" };

/** Controls drawn over the artwork, for the captions beside them. */
const juce::Rectangle<float> mixBar { 79.0f, 121.0f, 42.0f, 19.0f };
const juce::Rectangle<float> versionLabel { 312.0f, 50.0f, 50.0f, 13.0f };

/** Needle image. */
constexpr int needleWidth = 38;
constexpr int needleHeight = 130;
constexpr int needleFirstColumn = 9;
constexpr int needleLastColumn = 20;
} // namespace qb4t7::artwork
