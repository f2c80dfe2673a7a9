// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

// By its path from here: every test program that compiles the probe finds it so.
#include "../../src/look/PanelLayout.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace qb4t7::test
{
/** A rectangle of the screen or of a captured picture, in pixels. */
struct PixelArea
{
    int x = 0, y = 0, width = 0, height = 0;

    bool isEmpty() const noexcept { return width <= 0 || height <= 0; }
    int right() const noexcept { return x + width; }
    int bottom() const noexcept { return y + height; }
};

/** The screen as a user meets it, from outside the program under test: the pointer moved
    as a mouse moves it (XTest), and what the X server shows read back.
*/
class ScreenProbe
{
public:
    /** On the X server DISPLAY names, or on the one named here. */
    explicit ScreenProbe (const char* displayName = nullptr);
    ~ScreenProbe();

    ScreenProbe (const ScreenProbe&) = delete;
    ScreenProbe& operator= (const ScreenProbe&) = delete;

    bool isOpen() const noexcept { return display != nullptr; }

    void movePointer (int x, int y);

    /** The area's pixels as 0xRRGGBB, row by row (empty unless the area lies on the screen). */
    std::vector<std::uint32_t> capture (const PixelArea& area) const;

    /** The whole screen. */
    PixelArea screenArea() const;

    /** Where the first top-level window whose name is title shows, or an empty area. */
    PixelArea topLevelWindow (const std::string& title) const;

    /** Where the deepest window of this size inside that top-level window shows, or an empty
        area (an embedded editor, which a host puts inside windows of its own).
    */
    PixelArea windowOfSize (const std::string& title, int width, int height) const;

private:
    _XDisplay* display = nullptr;
};

/** A tooltip box in a picture: the rectangle the tooltip's pale background covers (outline
    included) and the dark text inside it.
*/
struct ShownTooltip
{
    PixelArea box;
    PixelArea ink;
    /** False when the panel could not be read from the screen at all. */
    bool panelRead = true;

    bool isShown() const noexcept { return ! box.isEmpty(); }
};

/** The tooltip in a picture of a panel, found as what differs from the same panel without a
    tooltip and has the tooltip's background colour.
*/
ShownTooltip findTooltip (const std::vector<std::uint32_t>& withTooltip, const std::vector<std::uint32_t>& without, int width, int height);

/** What keeps a tooltip from being read whole and at ease in a panel of this size, shown at
    this scale: a box that leaves the panel or comes closer to its edges than the tooltips'
    margin, text that is cut or comes closer to the box's edges than the tooltips' padding, or
    lies further inside than padding and the font's own spacing explain (padding scaled twice,
    or not with the text). Empty when there is nothing.
*/
std::string tooltipFaults (const ShownTooltip& tooltip, int width, int height, float scale = 1.0f);

/** Where a window that find() locates has settled: on the screen, painted (many colours, not
    an empty window) and in the same place for a second, as a window may first show
    somewhere and be moved once its host has laid itself out. Empty after ten seconds.
    wait runs the caller's message loop (or just sleeps) for the given milliseconds.
*/
PixelArea settledWindow (const ScreenProbe& screen, const std::function<PixelArea()>& find, const std::function<void (int)>& wait);

/** A control of the panel that has a tooltip, and a point on it in the panel's coordinates. */
struct PanelControl
{
    const char* name;
    int x, y;
};

/** Every control of the panel with a tooltip. */
const std::vector<PanelControl>& controlsWithTooltips();

/** The panel's size on screen. */
constexpr int panelWidth = layout::panelWidth;
constexpr int panelHeight = layout::panelHeight;

/** Rests the pointer on the panel's background, where no tooltip shows, then on each control
    of a panel shown at panel (at this scale), and returns the tooltip each shows, or an empty
    one after ten seconds. wait runs the caller's message loop (or just sleeps) for the given
    milliseconds.
*/
std::vector<ShownTooltip> hoverAndReadTooltips (ScreenProbe& screen, const PixelArea& panel, const std::function<void (int)>& wait, float scale = 1.0f);
} // namespace qb4t7::test
