// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <array>

/** Where things sit on the panel, in one table: the editor places its controls by it, the
    artwork generator (tools/artwork) draws the images under them by it, and the tests find the
    controls by it. Plain C++ without the framework, so that each of them can include it.

    Everything is in logical points of the panel unless its name says pixels; the images are
    drawn at pixelsPerPoint times that.
*/
namespace qb4t7::layout
{
struct Point
{
    float x, y;
};

/** A rectangle in whole points, or in pixels where its name says so. */
struct Box
{
    int x, y, width, height;

    constexpr int right() const noexcept { return x + width; }
    constexpr int bottom() const noexcept { return y + height; }
    constexpr Point centre() const noexcept { return { static_cast<float> (x) + static_cast<float> (width) * 0.5f, static_cast<float> (y) + static_cast<float> (height) * 0.5f }; }
};

constexpr int pixelsPerPoint = 2;

constexpr int panelWidth = 396;
constexpr int panelHeight = 478;
constexpr int panelWidthPixels = panelWidth * pixelsPerPoint;
constexpr int panelHeightPixels = panelHeight * pixelsPerPoint;

/** Wooden cheeks left and right of the metal face. */
constexpr float cheekWidth = 24.0f;

//==============================================================================
// The meter

/** The meter window: translucent glass over the scale face and the needle, in pixels. */
constexpr Box glassPixels { 92, 122, 705 - 92 + 1, 240 - 122 + 1 };

/** The scale strip of the meter face, opaque but for its rounded corners, in pixels. */
constexpr Box scaleStripPixels { 62, 99, 728 - 62 + 1, 283 - 99 + 1 };

/** The red band of the meter scale (0 to +3), pixel columns. */
constexpr int redBandFirstColumn = 502;
constexpr int redBandLastColumn = 668;

struct MeterTick
{
    float decibels;
    const char* text;
    float x; // centre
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

/** The strip the needle moves in: the needle image, drawn as tall as the strip, stands at its
    position (0 to 1) times the strip's width.
*/
constexpr Box needleArea { 35, 54, 325, 66 };

/** The needle image, in pixels. */
constexpr int needleWidth = 38;
constexpr int needleHeight = 130;

/** The meter window as a switch: a click on it toggles Bypass. */
constexpr Box bypassArea { 46, 66, 307, 58 };

//==============================================================================
// The knobs

/** The pivot of each knob (Input, Output), which the knob scales are drawn about. */
constexpr float knobPivotY = 266.0f;
constexpr std::array<float, 2> knobPivotX { 121.0f, 276.0f };

/** The knob scales: the radius of the outer end of their ticks and of the inner end of the
    numbered ones.
*/
constexpr float knobScaleOuterRadius = 51.0f;
constexpr float knobScaleInnerRadius = 43.0f;

/** Knob filmstrip: frames of 306 x 372 pixels, the knob turning about (150, 162). */
constexpr int knobFrameWidth = 306;
constexpr int knobFrameHeight = 372;
constexpr float knobCentreX = 150.0f;
constexpr float knobCentreY = 162.0f;
constexpr Box knobOpaqueArea { 47, 39, 278 - 47 + 1, 309 - 39 + 1 };

/** A knob with its value field below it: a frame wide, its frame's centre on the pivot, and
    shorter than a frame, the field taking the bottom.
*/
constexpr int knobBoxHeight = 178;

constexpr Box knobBox (float pivotX) noexcept
{
    return { static_cast<int> (pivotX - knobCentreX / pixelsPerPoint),
             static_cast<int> (knobPivotY - knobCentreY / pixelsPerPoint),
             knobFrameWidth / pixelsPerPoint,
             knobBoxHeight };
}

constexpr Box inputKnob = knobBox (knobPivotX[0]);
constexpr Box outputKnob = knobBox (knobPivotX[1]);

//==============================================================================
// The lamps

constexpr int switchButtonSize = 28;
constexpr int selectorButtonSize = 22;

/** The four switches (Deep, Relaxed, Dual Mono, Negative): their lamps' centres. */
constexpr std::array<float, 4> switchLampX { 81.0f, 157.0f, 234.0f, 309.0f };
constexpr float switchLampY = 430.0f;

/** The meter-type selector (OUT, GR): its lamps' centres. */
constexpr std::array<float, 2> selectorLampX { 287.0f, 340.0f };
constexpr float selectorLampY = 132.0f;

/** A lamp's button, the lamp at its centre. */
constexpr Box lampButton (float centreX, float centreY, int size) noexcept
{
    return { static_cast<int> (centreX) - size / 2, static_cast<int> (centreY) - size / 2, size, size };
}

constexpr std::array<Box, 4> switchButtons { {
    lampButton (switchLampX[0], switchLampY, switchButtonSize),
    lampButton (switchLampX[1], switchLampY, switchButtonSize),
    lampButton (switchLampX[2], switchLampY, switchButtonSize),
    lampButton (switchLampX[3], switchLampY, switchButtonSize),
} };

constexpr std::array<Box, 2> selectorButtons { {
    lampButton (selectorLampX[0], selectorLampY, selectorButtonSize),
    lampButton (selectorLampX[1], selectorLampY, selectorButtonSize),
} };

/** The selector that holds both of its buttons, from the first one's left edge. */
constexpr int selectorWidth = 123;
constexpr Box selector { selectorButtons[0].x, selectorButtons[0].y, selectorWidth, selectorButtonSize };

//==============================================================================
// The fields drawn over the artwork, which the artwork captions

constexpr Box mixBar { 79, 121, 42, 19 };
constexpr Box versionLabel { 312, 50, 50, 13 };

//==============================================================================
// The tooltips, drawn by the panel over itself

/** Between a tooltip's text and its box's edges, on every side. */
constexpr int tooltipPaddingX = 8;
constexpr int tooltipPaddingY = 4;
/** Between the box and the panel's edges. */
constexpr int tooltipMargin = 4;
} // namespace qb4t7::layout
