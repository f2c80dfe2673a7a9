// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The built Standalone app as a user starts it (under Xvfb): its own window, the panel in it,
// met through the X server from outside the app.
#include "ScreenProbe.h"
#include "SourcePaths.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace qb4t7::host
{
namespace
{
    /** The Standalone app in a home of its own, so its settings file stays out of the user's;
        ended with the object.
    */
    class StandaloneApp
    {
    public:
        StandaloneApp()
            : home (juce::File::createTempFile ("qb4t7-standalone-home"))
        {
            home.createDirectory();
            process.start (juce::StringArray { "/usr/bin/env", "HOME=" + home.getFullPathName(), qb4t7::paths::standalone }, 0);
        }

        ~StandaloneApp()
        {
            process.kill();
            process.waitForProcessToFinish (5000);
            home.deleteRecursively();
        }

        bool isRunning() const { return process.isRunning(); }

    private:
        juce::File home;
        juce::ChildProcess process;
    };
} // namespace

TEST (Standalone, EveryTooltipShowsWholeAndPaddedInsideThePanelOnHovering)
{
    test::ScreenProbe screen;
    if (! screen.isOpen())
        GTEST_SKIP() << "no display: run under xvfb-run";

    const StandaloneApp app;

    const auto sleep = [] (int ms)
    { juce::Thread::sleep (ms); };

    // The window opens small and then takes the panel's size.
    const auto window = test::settledWindow (
        screen, [&screen]
        {
            const auto area = screen.topLevelWindow ("QB4T7");
            return area.width >= test::panelWidth && area.height >= test::panelHeight ? area : test::PixelArea {}; },
        sleep);
    ASSERT_FALSE (window.isEmpty()) << "the app showed no window with the panel";

    // The panel fills the window's width inside its border and lies at its bottom, under the
    // title bar and the app's notice about the muted input.
    const auto border = (window.width - test::panelWidth) / 2;
    const test::PixelArea panel { window.x + border, window.bottom() - border - test::panelHeight, test::panelWidth, test::panelHeight };

    const auto shown = test::hoverAndReadTooltips (screen, panel, sleep);

    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ (test::tooltipFaults (shown[i], panel.width, panel.height), "") << test::controlsWithTooltips()[i].name;

    EXPECT_TRUE (app.isRunning());
}
} // namespace qb4t7::host
