// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The built Standalone app as a user starts it (under Xvfb): its own window, the panel in it,
// met through the X server from outside the app; on an ordinary desktop and on one set to 2x.
#include "Program.h"
#include "ScaledDesktop.h"
#include "ScreenProbe.h"
#include "SnapshotComparison.h"
#include "SourcePaths.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace qb4t7::host
{
namespace
{
    /** The Standalone app in a home of its own, so its settings file stays out of the user's,
        on the X server DISPLAY names or on the one given; ended with the object.
    */
    class StandaloneApp
    {
    public:
        explicit StandaloneApp (const std::string& displayName = {})
            : folder (juce::File::createTempFile ("qb4t7-standalone"))
        {
            folder.createDirectory();
            std::vector<std::string> environment { "HOME=" + folder.getFullPathName().toStdString() };
            if (! displayName.empty())
                environment.push_back ("DISPLAY=" + displayName);
            app.emplace (std::vector<std::string> { qb4t7::paths::standalone }, environment, folder.getChildFile ("standalone.log"));
        }

        ~StandaloneApp()
        {
            app.reset();
            folder.deleteRecursively();
        }

        bool isRunning() { return app->isRunning(); }
        juce::String output() const { return app->output(); }

    private:
        juce::File folder;
        std::optional<Program> app;
    };

    void sleep (int ms)
    {
        juce::Thread::sleep (ms);
    }

    /** Where the panel shows in the app's window, once the window has opened and taken the
        panel's size at this scale (it opens small first), or an empty area. The panel fills
        the window's width inside its border and lies at its bottom, under the title bar and
        the app's notice about the muted input.
    */
    test::PixelArea panelOnScreen (const test::ScreenProbe& screen, float scale)
    {
        const auto width = static_cast<int> (std::lround (static_cast<float> (test::panelWidth) * scale));
        const auto height = static_cast<int> (std::lround (static_cast<float> (test::panelHeight) * scale));

        const auto window = test::settledWindow (
            screen, [&screen, width, height]
            {
                const auto area = screen.topLevelWindow ("QB4T7");
                return area.width >= width && area.height >= height ? area : test::PixelArea {}; },
            sleep);

        if (window.isEmpty())
            return {};

        const auto border = (window.width - width) / 2;
        return { window.x + border, window.bottom() - border - height, width, height };
    }
} // namespace

TEST (Standalone, EveryTooltipShowsWholeAndPaddedInsideThePanelOnHovering)
{
    test::ScreenProbe screen;
    if (! screen.isOpen())
        GTEST_SKIP() << "no display: run under xvfb-run";

    StandaloneApp app;
    const auto panel = panelOnScreen (screen, 1.0f);
    ASSERT_FALSE (panel.isEmpty()) << "the app showed no window with the panel; it wrote:\n"
                                   << app.output();

    const auto shown = test::hoverAndReadTooltips (screen, panel, sleep);

    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ (test::tooltipFaults (shown[i], panel.width, panel.height), "") << test::controlsWithTooltips()[i].name;

    EXPECT_TRUE (app.isRunning());
}

TEST (Standalone, OnADesktopAt2xShowsThePanelAt2xWithItsTooltipsScaled)
{
    // A desktop of the test's own, so that its scale reaches no other program.
    constexpr int scale = 2;
    const auto folder = juce::File::createTempFile ("qb4t7-desktop");
    folder.createDirectory();

    {
        const ScaledDesktop desktop (scale, folder);
        ASSERT_TRUE (desktop.isReady()) << desktop.logs();
        test::ScreenProbe screen (desktop.displayName().c_str());
        ASSERT_TRUE (screen.isOpen());

        StandaloneApp app (desktop.displayName());
        const auto panel = panelOnScreen (screen, scale);
        ASSERT_FALSE (panel.isEmpty()) << "the app showed no window with the panel at 2x; it wrote:\n"
                                       << app.output();

        // Drawn from the 2x artwork as the tool draws it at that scale, not stretched from 1x.
        screen.movePointer (0, 0);
        sleep (800);
        const auto comparison = test::compareWithSnapshot (screen.capture (panel), panel.width, panel.height, scale);
        EXPECT_TRUE (comparison.matches()) << comparison.error << "; " << comparison.close << " of " << comparison.compared
                                           << " pixels close, mean difference " << comparison.meanDifference;

        // Each control answers where it shows, with its tooltip padded at the same scale.
        const auto shown = test::hoverAndReadTooltips (screen, panel, sleep, scale);
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ (test::tooltipFaults (shown[i], panel.width, panel.height, scale), "") << test::controlsWithTooltips()[i].name;

        EXPECT_TRUE (app.isRunning());
    }

    folder.deleteRecursively();
}
} // namespace qb4t7::host
