// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The bundle's editor as an embedding host meets it: in the host's window, in a binary of its
// own that reaches the instance through its ports alone, with every change a user makes
// written to the host's ports.
#include "../../src/look/PanelLayout.h"
#include "ScreenProbe.h"
#include "SnapshotComparison.h"
#include "UiHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) would rewrite the test framework's own names.
#include <X11/Xlib.h>

using qb4t7::lv2test::HostedInstance;
using qb4t7::lv2test::LilvHost;
using qb4t7::lv2test::UiFeatures;
using qb4t7::lv2test::UiHost;

namespace
{
const std::string stereoUri = QB4T7_LV2_URI;
const std::string monoUri = stereoUri + "/mono";
constexpr double rate = 48000.0;
constexpr int maxBlock = 512;

LilvHost& host()
{
    return qb4t7::lv2test::bundleHost();
}

using qb4t7::lv2test::attribute;

/** Runs one silent block, as a host does between the UI's writes and a save. */
void runBlock (HostedInstance& plugin)
{
    const std::vector<std::vector<float>> silence (static_cast<size_t> (plugin.numChannels()), std::vector<float> (64));
    plugin.render (silence, 64, false);
}

/** The number of different colours in the parent window. */
size_t coloursShown (const UiHost& ui)
{
    int width = 0, height = 0;
    const auto pixels = ui.capture (width, height);
    return std::set<std::uint32_t> (pixels.begin(), pixels.end()).size();
}

/** Runs the host's idle calls until the panel's artwork shows (many colours, not an empty
    window) or ten seconds pass: a busy machine may take longer than usual to paint.
*/
void pumpUntilPainted (UiHost& ui)
{
    for (int waited = 0; waited < 10000 && coloursShown (ui) <= 500u; waited += 100)
        ui.pump (100);
}

/** Opens the UI and waits until its panel shows. */
void openPainted (UiHost& ui)
{
    ASSERT_TRUE (ui.open());
    pumpUntilPainted (ui);
    ASSERT_GT (coloursShown (ui), 500u);
}

/** The pixels of a rectangle of the parent window. */
std::vector<std::uint32_t> region (const UiHost& ui, int x, int y, int w, int h);

/** The pixels the needle moves over. */
std::vector<std::uint32_t> needleRegion (const UiHost& ui)
{
    constexpr auto area = qb4t7::layout::needleArea;
    return region (ui, area.x, area.y, area.width, area.height);
}

/** The pixels of a rectangle of the parent window. */
std::vector<std::uint32_t> region (const UiHost& ui, int x, int y, int w, int h)
{
    int width = 0, height = 0;
    const auto all = ui.capture (width, height);
    std::vector<std::uint32_t> part;

    for (int row = y; row < y + h && row < height; ++row)
        for (int column = x; column < x + w && column < width; ++column)
            part.push_back (all[static_cast<size_t> (row * width + column)]);

    return part;
}
} // namespace

TEST (Lv2Editor, OpensInTheHostsWindowAtThePanelsSize)
{
    for (const auto& [name, uri] : { std::pair { "mono", monoUri }, std::pair { "stereo", stereoUri } })
    {
        SCOPED_TRACE (name);
        HostedInstance plugin (host(), uri, rate, maxBlock);
        ASSERT_TRUE (plugin.isValid());

        UiHost ui (host(), plugin);
        ASSERT_NE (ui.display(), nullptr) << "the editor tests need an X server (xvfb-run)";

        // Both plug-ins name the one editor, in a binary of its own.
        EXPECT_EQ (ui.uiUri(), stereoUri + "#editor");
        EXPECT_EQ (std::filesystem::path (ui.binaryPath()).filename(), "QB4T7_ui.so");

        ASSERT_TRUE (ui.open());
        EXPECT_EQ (ui.requestedWidth, qb4t7::layout::panelWidth);
        EXPECT_EQ (ui.requestedHeight, qb4t7::layout::panelHeight);

        // The widget is a window inside the host's, at the panel's size.
        Window root = 0, parent = 0, *children = nullptr;
        unsigned numChildren = 0;
        ASSERT_NE (XQueryTree (ui.display(), ui.widget(), &root, &parent, &children, &numChildren), 0);
        XFree (children);
        EXPECT_EQ (parent, ui.parent());

        XWindowAttributes attributes {};
        XGetWindowAttributes (ui.display(), ui.widget(), &attributes);
        EXPECT_EQ (attributes.width, qb4t7::layout::panelWidth);
        EXPECT_EQ (attributes.height, qb4t7::layout::panelHeight);

        // Painted: the panel's artwork, not an empty window.
        pumpUntilPainted (ui);
        int width = 0, height = 0;
        const auto pixels = ui.capture (width, height);
        UiHost::writePpm (std::string ("lv2-editor-") + name + ".ppm", pixels, width, height);
        EXPECT_GT (std::set<std::uint32_t> (pixels.begin(), pixels.end()).size(), 500u);
    }
}

TEST (Lv2Editor, WhatAUserChangesIsWrittenToTheHostBetweenTouches)
{
    // Where a user grabs each control on the panel, and how far they move it, in the panel's
    // points.
    const struct
    {
        const char* symbol;
        int x, y, dragUp;
        float expectedAtLeast;
    } cases[] = {
        { "Input", 122, 262, 60, -7.0f }, // the Input knob, dragged up from -8 dB
        { "Output", 277, 262, 40, 9.0f }, // the Output knob, dragged up from +8 dB
        { "Deep", static_cast<int> (qb4t7::layout::switchLampX[0]), static_cast<int> (qb4t7::layout::switchLampY), 0, 1.0f }, // the Deep switch, clicked on
    };

    // At a host's scale (given in its options, as Ardour gives it) each control answers where
    // it shows at that scale; 0: the host gives none.
    for (const auto scale : { 0.0f, 1.5f })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.symbol) + " at " + std::to_string (scale));
            HostedInstance plugin (host(), stereoUri, rate, maxBlock);
            UiFeatures features;
            features.scaleFactor = scale;
            UiHost ui (host(), plugin, features);
            ASSERT_TRUE (ui.open());
            ui.pump (300);
            ui.writes.clear();

            const auto shown = [scale = std::max (scale, 1.0f)] (int points)
            { return static_cast<int> (std::lround (static_cast<float> (points) * scale)); };

            ui.pointerTo (shown (c.x), shown (c.y));
            ui.pump (50);
            ui.button (true);
            ui.pump (50);
            for (int step = 1; step <= 10 && c.dragUp > 0; ++step)
            {
                ui.pointerTo (shown (c.x), shown (c.y - c.dragUp * step / 10));
                ui.pump (20);
            }
            ui.button (false);
            ui.pump (300);

            const auto port = plugin.portIndex (c.symbol);
            ASSERT_EQ (ui.touches.size(), 2u);
            EXPECT_EQ (ui.touches[0].port, port);
            EXPECT_TRUE (ui.touches[0].grabbed);
            EXPECT_EQ (ui.touches[1].port, port);
            EXPECT_FALSE (ui.touches[1].grabbed);

            ASSERT_FALSE (ui.writes.empty());
            for (const auto& write : ui.writes)
            {
                EXPECT_EQ (write.port, port);
                EXPECT_GT (write.order, ui.touches[0].order);
                EXPECT_LT (write.order, ui.touches[1].order);
            }

            // The host's port now holds what the plug-in holds, so a block run with it keeps it.
            const auto last = ui.writes.back().value;
            EXPECT_GE (last, c.expectedAtLeast);
            runBlock (plugin);
            EXPECT_EQ (plugin.control (c.symbol), last);

            HostedInstance reference (host(), stereoUri, rate, maxBlock);
            reference.control (c.symbol) = last;
            runBlock (reference);
            EXPECT_EQ (attribute (plugin.savedBlock(), c.symbol), attribute (reference.savedBlock(), c.symbol));
        }
}

TEST (Lv2Editor, TheHostsPortChangesReachTheEditorWithoutAnEcho)
{
    HostedInstance plugin (host(), stereoUri, rate, maxBlock);
    UiHost ui (host(), plugin);
    ASSERT_TRUE (ui.open());
    ui.pump (200);
    ui.writes.clear();

    const struct
    {
        const char* symbol;
        float portValue;
        const char* held;
    } cases[] = {
        { "Input", 10.0f, "0.75" },
        { "Deep", 1.0f, "1.0" },
        { "Mix", 50.0f, "0.5" },
        { "Input", std::nanf (""), "0.75" }, // no value: the last one holds
        { "Input", 99.0f, "1.0" }, // out of range: clamped, and the host keeps its own value
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.symbol) + " = " + std::to_string (c.portValue));
        ui.portEvent (plugin.portIndex (c.symbol), c.portValue);
        ui.pump (100);

        // No write back to the host, whatever the editor made of the value; the instance
        // takes the port's value with its next block.
        EXPECT_TRUE (ui.writes.empty());
        runBlock (plugin);
        EXPECT_EQ (attribute (plugin.savedBlock(), c.symbol), c.held);
    }
}

TEST (Lv2Editor, ARestoredSessionShowsInTheEditor)
{
    HostedInstance source (host(), stereoUri, rate, maxBlock);
    source.control ("Input") = 10.0f;
    source.control ("Deep") = 1.0f;
    runBlock (source);
    const auto session = source.sessionText();

    HostedInstance plugin (host(), stereoUri, rate, maxBlock);
    UiHost ui (host(), plugin);
    ASSERT_TRUE (ui.open());
    pumpUntilPainted (ui);
    const auto areaOf = [&ui] (const qb4t7::layout::Box& box)
    { return region (ui, box.x, box.y, box.width, box.height); };
    const auto inputKnob = areaOf (qb4t7::layout::inputKnob);
    const auto deepLamp = areaOf (qb4t7::layout::switchButtons[0]);
    ui.writes.clear();

    // The host restores the session's state and its port values, then tells the editor.
    plugin.loadSession (session);
    ui.sendControlPorts();

    // The knob turns and the lamp lights on the editor's own timers; a busy machine may paint
    // them late.
    for (int waited = 0; waited < 5000 && (areaOf (qb4t7::layout::inputKnob) == inputKnob || areaOf (qb4t7::layout::switchButtons[0]) == deepLamp); waited += 100)
        ui.pump (100);

    EXPECT_NE (areaOf (qb4t7::layout::inputKnob), inputKnob);
    EXPECT_NE (areaOf (qb4t7::layout::switchButtons[0]), deepLamp);
    EXPECT_TRUE (ui.writes.empty()) << "the host has the restored values already";
    EXPECT_TRUE (ui.touches.empty());

    runBlock (plugin);
    EXPECT_EQ (attribute (plugin.savedBlock(), "Input"), "0.75");
    EXPECT_EQ (attribute (plugin.savedBlock(), "Deep"), "1.0");
}

TEST (Lv2Editor, TheNeedleFollowsTheInstance)
{
    HostedInstance plugin (host(), stereoUri, rate, maxBlock);
    UiHost ui (host(), plugin);
    ASSERT_NO_FATAL_FAILURE (openPainted (ui));
    const auto atRest = needleRegion (ui);

    // A loud sine through the instance: its output meter swings the editor's needle.
    std::vector<std::vector<float>> sine (2, std::vector<float> (24000));
    for (size_t i = 0; i < sine[0].size(); ++i)
        sine[0][i] = sine[1][i] = 0.9f * static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (i) / rate));

    // The host sends the instance's output ports, the needles among them, after its runs.
    for (int i = 0; i < 4; ++i)
    {
        plugin.render (sine, maxBlock, true);
        ui.sendControlPorts();
        ui.pump (100);
    }

    // The needle moves on the editor's timer; a busy machine may paint it late.
    for (int waited = 0; waited < 5000 && needleRegion (ui) == atRest; waited += 100)
    {
        ui.sendControlPorts();
        ui.pump (100);
    }

    EXPECT_NE (needleRegion (ui), atRest);
}

// Each of the editor's needles stands where its own port says: with GR selected where the
// gain-reduction needle port reads, whatever the output needle port reads, and with OUT
// selected the other way round. A needle at one place looks alike under either meter type, so
// the pictures of the needle's strip compare across the two.
TEST (Lv2Editor, EachNeedleFollowsItsOwnPort)
{
    HostedInstance plugin (host(), stereoUri, rate, maxBlock);
    UiHost ui (host(), plugin);
    ASSERT_NO_FATAL_FAILURE (openPainted (ui));

    const auto grNeedle = plugin.portIndex ("needle_gain_reduction");
    const auto outNeedle = plugin.portIndex ("needle_output");
    const auto meterType = plugin.portIndex ("MeterType");
    constexpr float gr = 1.0f, out = 0.0f; // the MeterType port's values

    // The strip once the editor's timer has shown what the host sent: it moves on the editor's
    // timer, and a busy machine may paint it late, so it counts once it has stood still for
    // half a second (and at most after five).
    const auto shown = [&] (float type, float grPosition, float outPosition)
    {
        ui.portEvent (meterType, type);
        ui.portEvent (grNeedle, grPosition);
        ui.portEvent (outNeedle, outPosition);

        auto last = needleRegion (ui);
        for (int still = 0, waited = 0; still < 500 && waited < 5000; waited += 100)
        {
            ui.pump (100);
            const auto now = needleRegion (ui);
            still = now == last ? still + 100 : 0;
            last = now;
        }

        return last;
    };

    const auto grAtLeft = shown (gr, 0.2f, 0.8f);
    const auto grAtRight = shown (gr, 0.8f, 0.2f);
    EXPECT_NE (grAtLeft, grAtRight) << "the GR needle follows the gain-reduction needle port";
    EXPECT_EQ (shown (gr, 0.8f, 0.8f), grAtRight) << "the GR needle ignores the output needle port";

    EXPECT_EQ (shown (out, 0.8f, 0.2f), grAtLeft) << "the OUT needle follows the output needle port";
    EXPECT_EQ (shown (out, 0.2f, 0.8f), grAtRight);
    EXPECT_EQ (shown (out, 0.8f, 0.8f), grAtRight) << "the OUT needle ignores the gain-reduction needle port";
}

TEST (Lv2Editor, ShowsAtTheHostsScaleAsTheToolDrawsIt)
{
    // A host that gives its scale in its options (as Ardour does) gets the panel at that scale,
    // filling a window of that size, as `qb4t7 snapshot --scale` draws it.
    for (const auto scale : { 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        HostedInstance plugin (host(), stereoUri, rate, maxBlock);
        UiFeatures features;
        features.scaleFactor = scale;
        UiHost ui (host(), plugin, features);
        ASSERT_TRUE (ui.open());

        const auto width = static_cast<int> (std::lround (qb4t7::layout::panelWidth * scale));
        const auto height = static_cast<int> (std::lround (qb4t7::layout::panelHeight * scale));
        EXPECT_EQ (ui.requestedWidth, width);
        EXPECT_EQ (ui.requestedHeight, height);

        XWindowAttributes attributes {};
        XGetWindowAttributes (ui.display(), ui.widget(), &attributes);
        EXPECT_EQ (attributes.width, width);
        EXPECT_EQ (attributes.height, height);

        // On a loaded machine (the sanitizer builds run beside) the panel may still be settling
        // half a second after its first paint, so the window is read again until it shows what
        // the tool draws, for a few seconds at most.
        pumpUntilPainted (ui);
        int shownWidth = 0, shownHeight = 0;
        std::vector<std::uint32_t> shown;
        qb4t7::test::SnapshotComparison comparison;
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            ui.pump (500);
            shown = ui.capture (shownWidth, shownHeight);
            ASSERT_EQ (shownWidth, width);
            ASSERT_EQ (shownHeight, height);
            comparison = qb4t7::test::compareWithSnapshot (shown, width, height, scale);
            if (comparison.matches())
                break;
        }

        UiHost::writePpm ("lv2-editor-scale-" + std::to_string (scale) + ".ppm", shown, width, height);
        EXPECT_TRUE (comparison.matches()) << comparison.error << "; " << comparison.close << " of " << comparison.compared
                                           << " pixels close, mean difference " << comparison.meanDifference;
    }
}

TEST (Lv2Editor, AtTheHostsScaleEveryTooltipShowsPaddedAtThatScale)
{
    constexpr float scale = 1.5f;
    HostedInstance plugin (host(), stereoUri, rate, maxBlock);
    UiFeatures features;
    features.scaleFactor = scale;
    UiHost ui (host(), plugin, features);
    ASSERT_TRUE (ui.open());
    pumpUntilPainted (ui);

    qb4t7::test::ScreenProbe screen;
    ASSERT_TRUE (screen.isOpen());

    // The panel fills the UI's widget, wherever the host's window put it on the screen.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (ui.display(), ui.widget(), DefaultRootWindow (ui.display()), 0, 0, &x, &y, &child);
    const qb4t7::test::PixelArea panel { x, y, static_cast<int> (std::lround (qb4t7::layout::panelWidth * scale)), static_cast<int> (std::lround (qb4t7::layout::panelHeight * scale)) };

    const auto shown = qb4t7::test::hoverAndReadTooltips (
        screen, panel, [&ui] (int ms)
        { ui.pump (ms); },
        scale);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ (qb4t7::test::tooltipFaults (shown[i], panel.width, panel.height, scale), "") << qb4t7::test::controlsWithTooltips()[i].name;
}

TEST (Lv2Editor, NeedsOnlyAParentWindow)
{
    HostedInstance plugin (host(), stereoUri, rate, maxBlock);

    UiHost orphan (host(), plugin, { false, true, true });
    EXPECT_FALSE (orphan.open()) << "no parent window";

    // Touch and resize are optional: without them the editor opens all the same.
    UiHost plain (host(), plugin, { true, false, false });
    ASSERT_TRUE (plain.open());

    // The editor edits through the ports alone, so a second one of the same instance (a host
    // showing it in two windows) opens beside the first.
    UiHost second (host(), plugin);
    EXPECT_TRUE (second.open());
}
