// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ScreenProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace qb4t7::test
{
namespace
{
    /** The framework's tooltip background, which nothing else on the panel is drawn in. */
    constexpr std::uint32_t tooltipBackground = 0xeeeebb;

    /** Dark enough to be the tooltip's black text, not its background or its outline. */
    bool isInk (std::uint32_t pixel)
    {
        const auto r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        return r + g + b < 3 * 100;
    }

    void visitWindows (Display* display, Window window, int depth, const std::function<void (Window, int)>& visit)
    {
        visit (window, depth);

        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned i = 0; i < count; ++i)
            visitWindows (display, children[i], depth + 1, visit);

        if (children != nullptr)
            XFree (children);
    }

    PixelArea areaOf (Display* display, Window window)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return {};

        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }

    /** A window's name, whichever encoding its toolkit stored it in (GTK a plain string,
        the framework UTF-8); an ASCII title reads the same in both.
    */
    std::string windowName (Display* display, Window window)
    {
        XTextProperty property {};
        if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
            return {};

        std::string name (reinterpret_cast<const char*> (property.value), property.nitems);
        XFree (property.value);
        return name;
    }

    Window namedTopLevel (Display* display, const std::string& title)
    {
        Window found = 0;

        visitWindows (display, DefaultRootWindow (display), 0, [&] (Window window, int)
                      {
                          if (found == 0 && windowName (display, window) == title)
                              found = window; });

        return found;
    }

    void extend (PixelArea& area, int x, int y)
    {
        if (area.isEmpty())
        {
            area = { x, y, 1, 1 };
            return;
        }

        const auto left = std::min (area.x, x), top = std::min (area.y, y);
        const auto right = std::max (area.right(), x + 1), bottom = std::max (area.bottom(), y + 1);
        area = { left, top, right - left, bottom - top };
    }
} // namespace

ScreenProbe::ScreenProbe (const char* displayName) : display (XOpenDisplay (displayName)) {}

ScreenProbe::~ScreenProbe()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

void ScreenProbe::movePointer (int x, int y)
{
    XTestFakeMotionEvent (display, -1, x, y, 0);
    XSync (display, False);
}

PixelArea ScreenProbe::screenArea() const
{
    return { 0, 0, DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) };
}

std::vector<std::uint32_t> ScreenProbe::capture (const PixelArea& area) const
{
    const auto screen = screenArea();
    if (area.isEmpty() || area.x < 0 || area.y < 0 || area.right() > screen.width || area.bottom() > screen.height)
        return {};

    auto* image = XGetImage (display, DefaultRootWindow (display), area.x, area.y, static_cast<unsigned> (area.width), static_cast<unsigned> (area.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    std::vector<std::uint32_t> pixels;
    pixels.reserve (static_cast<size_t> (area.width * area.height));

    for (int row = 0; row < area.height; ++row)
        for (int column = 0; column < area.width; ++column)
            pixels.push_back (static_cast<std::uint32_t> (XGetPixel (image, column, row) & 0xffffff));

    XDestroyImage (image);
    return pixels;
}

PixelArea ScreenProbe::topLevelWindow (const std::string& title) const
{
    const auto window = namedTopLevel (display, title);
    return window != 0 ? areaOf (display, window) : PixelArea {};
}

PixelArea ScreenProbe::windowOfSize (const std::string& title, int width, int height) const
{
    const auto topLevel = namedTopLevel (display, title);
    if (topLevel == 0)
        return {};

    Window found = 0;
    int foundDepth = -1;

    visitWindows (display, topLevel, 0, [&] (Window window, int depth)
                  {
                      XWindowAttributes attributes {};
                      if (window != topLevel && depth > foundDepth && XGetWindowAttributes (display, window, &attributes) != 0
                          && attributes.width == width && attributes.height == height && attributes.map_state == IsViewable)
                      {
                          found = window;
                          foundDepth = depth;
                      } });

    return found != 0 ? areaOf (display, found) : PixelArea {};
}

ShownTooltip findTooltip (const std::vector<std::uint32_t>& withTooltip, const std::vector<std::uint32_t>& without, int width, int height)
{
    ShownTooltip tooltip;

    if (withTooltip.size() != static_cast<size_t> (width * height) || without.size() != withTooltip.size())
        return tooltip;

    PixelArea background;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto i = static_cast<size_t> (y * width + x);
            if (withTooltip[i] == tooltipBackground && without[i] != tooltipBackground)
                extend (background, x, y);
        }

    if (background.width < 8 || background.height < 8)
        return tooltip;

    // The one-pixel outline lies around the background.
    tooltip.box = { background.x - 1, background.y - 1, background.width + 2, background.height + 2 };

    for (int y = background.y; y < background.bottom(); ++y)
        for (int x = background.x; x < background.right(); ++x)
            if (isInk (withTooltip[static_cast<size_t> (y * width + x)]))
                extend (tooltip.ink, x, y);

    return tooltip;
}

std::string tooltipFaults (const ShownTooltip& tooltip, int width, int height, float scale)
{
    if (! tooltip.panelRead)
        return "the panel could not be read from the screen";

    if (! tooltip.isShown())
        return "no tooltip shows";

    const auto& box = tooltip.box;
    const auto& ink = tooltip.ink;
    std::string faults;

    // A distance of the layout's as it shows at this scale, less a pixel for where the
    // scaled edges round to.
    const auto atLeast = [scale] (float points)
    { return static_cast<int> (std::floor (points * scale)) - 1; };
    const auto atMost = [scale] (float points)
    { return static_cast<int> (std::ceil (points * scale)) + 1; };

    // Clear of the panel's edges, so it is seen whole and not pressed against them.
    const auto margin = atLeast (layout::tooltipMargin);
    if (box.x < margin || box.y < margin || box.right() > width - margin || box.bottom() > height - margin)
        faults += "the box (" + std::to_string (box.x) + ", " + std::to_string (box.y) + ", " + std::to_string (box.width) + " x "
                  + std::to_string (box.height) + ") comes closer than " + std::to_string (margin) + " px to the panel's edge; ";

    if (ink.isEmpty())
        return faults + "no text in the box; ";

    // The text keeps its padding on every side: text cut at the box's edges would reach them.
    // Inside that, the widest line's first and last glyphs stand off by their side bearings
    // (a point or two), the text's top and bottom by what the font's ascent leaves above the
    // capitals and by the descent below letters without descenders (up to three points):
    // measured, 9 and 6 px at 1x, 16 to 18 and 11 px at 2x.
    const auto left = ink.x - box.x, right = box.right() - ink.right(), top = ink.y - box.y, bottom = box.bottom() - ink.bottom();
    const auto paddingX = static_cast<float> (layout::tooltipPaddingX), paddingY = static_cast<float> (layout::tooltipPaddingY);
    const auto sideBearings = 2.0f, lineSpacing = 3.0f;

    if (std::min (left, right) < atLeast (paddingX) || std::min (top, bottom) < atLeast (paddingY)
        || std::max (left, right) > atMost (paddingX + sideBearings) || std::max (top, bottom) > atMost (paddingY + lineSpacing))
        faults += "the text stands " + std::to_string (left) + ", " + std::to_string (right) + ", " + std::to_string (top) + " and "
                  + std::to_string (bottom) + " px from the box's left, right, top and bottom edges, for padding of "
                  + std::to_string (paddingX * scale) + " by " + std::to_string (paddingY * scale) + " px; ";

    return faults;
}

PixelArea settledWindow (const ScreenProbe& screen, const std::function<PixelArea()>& find, const std::function<void (int)>& wait)
{
    PixelArea last;
    int unchanged = 0;

    for (int waited = 0; waited < 10000; waited += 100)
    {
        wait (100);
        const auto area = find();
        const auto pixels = screen.capture (area);
        const auto painted = std::set<std::uint32_t> (pixels.begin(), pixels.end()).size() > 500;
        const auto same = area.x == last.x && area.y == last.y && area.width == last.width && area.height == last.height;

        unchanged = painted && same ? unchanged + 1 : 0;
        last = area;

        if (unchanged >= 10)
            return area;
    }

    return {};
}

const std::vector<PanelControl>& controlsWithTooltips()
{
    const auto lampAt = [] (float coordinate)
    { return static_cast<int> (coordinate); };
    static const std::vector<PanelControl> controls {
        { "Mix", 100, 130 },
        { "Input", 122, 250 },
        { "Output", 277, 250 },
        { "Deep", lampAt (layout::switchLampX[0]), lampAt (layout::switchLampY) },
        { "Relaxed", lampAt (layout::switchLampX[1]), lampAt (layout::switchLampY) },
        { "Dual Mono", lampAt (layout::switchLampX[2]), lampAt (layout::switchLampY) },
        { "Negative", lampAt (layout::switchLampX[3]), lampAt (layout::switchLampY) },
        { "Bypass", 200, 90 },
    };

    return controls;
}

std::vector<ShownTooltip> hoverAndReadTooltips (ScreenProbe& screen, const PixelArea& panel, const std::function<void (int)>& wait, float scale)
{
    const auto onScreen = [scale] (int points)
    { return static_cast<int> (std::lround (static_cast<float> (points) * scale)); };

    std::vector<ShownTooltip> shown;

    for (const auto& control : controlsWithTooltips())
    {
        const auto restX = panel.x + onScreen (10), restY = panel.y + onScreen (170);
        const auto controlX = panel.x + onScreen (control.x), controlY = panel.y + onScreen (control.y);
        std::vector<std::uint32_t> without;
        ShownTooltip tooltip;

        // A hover that shows nothing is tried again, as a user would move the mouse again: now
        // and then under the virtual display one control's tooltip did not show within ten
        // seconds (about one run in five of the jalv test, and once in three tries of the
        // Standalone's under the sanitizers while other builds ran; the cause is not found yet).
        // What these tests judge is that a tooltip shows and shows whole.
        for (int attempt = 0; attempt < 5 && ! tooltip.isShown(); ++attempt)
        {
            // Rest on the background, long enough for any showing tooltip to go.
            screen.movePointer (restX, restY);
            wait (800);
            without = screen.capture (panel);

            // Then glide to the control in steps, as a mouse moves, rather than jump there.
            for (int step = 1; step <= 8; ++step)
            {
                screen.movePointer (restX + (controlX - restX) * step / 8, restY + (controlY - restY) * step / 8);
                wait (15);
            }

            for (int waited = 0; waited < 5000 && ! tooltip.isShown(); waited += 100)
            {
                wait (100);
                tooltip = findTooltip (screen.capture (panel), without, panel.width, panel.height);
            }
        }

        // Drawn whole before it is judged: a box may show a moment before its text.
        wait (200);
        if (tooltip.isShown())
            tooltip = findTooltip (screen.capture (panel), without, panel.width, panel.height);

        tooltip.panelRead = ! without.empty();
        shown.push_back (tooltip);
    }

    return shown;
}
} // namespace qb4t7::test
