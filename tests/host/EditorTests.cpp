// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The editor as a host opens it: the format wrapper's view in a window on screen (run under
// Xvfb), closed again, several times, with the plug-in still working afterwards.
#include "HostFixture.h"
#include "ScreenProbe.h"
#include "SnapshotComparison.h"
#include "TestSignals.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qb4t7::host
{
namespace
{
    /** A host's window showing an editor it does not own, as a DAW opens a plug-in's view;
        the editor is taken out of it again when the window goes.
    */
    class HostWindow
    {
    public:
        explicit HostWindow (juce::Component& editor)
        {
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (&editor, true);
            window.setVisible (true);
        }

        ~HostWindow() { window.clearContentComponent(); }

        HostWindow (const HostWindow&) = delete;
        HostWindow& operator= (const HostWindow&) = delete;

    private:
        juce::DocumentWindow window { "QB4T7 host test", juce::Colours::black, 0, true };
    };
} // namespace

class Editor : public HostFixture
{
protected:
    static void pumpMessages (const int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Takes an editor off the screen and lets the window system's last events and the
        callbacks they queue run while it still exists, then deletes it. JUCE's X11 embedding
        (the LV2 host's editor) queues callbacks that hold a raw pointer to the editor's window
        wrapper; deleting the editor with one still queued would let it run on freed memory.
    */
    static void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        editor->setVisible (false);
        if (editor->isOnDesktop())
            editor->removeFromDesktop();
        pumpMessages (100);
        editor.reset();
        pumpMessages (50);
    }
};

TEST_P (Editor, OpensInAWindowAndClosesRepeatedly)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display: run under xvfb-run";

    const auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->instance().hasEditor());

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));

        auto editor = plugin->createEditor();
        ASSERT_NE (editor, nullptr);

        {
            const HostWindow window (*editor);
            pumpMessages (200);

            // The panel has a fixed size.
            EXPECT_EQ (editor->getWidth(), test::panelWidth);
            EXPECT_EQ (editor->getHeight(), test::panelHeight);
        }

        closeEditor (editor);
        EXPECT_EQ (plugin->instance().getActiveEditor(), nullptr);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (5);
    TestSignals::fillNoise (buffer, random, 0.5f);
    plugin->process (buffer);
    EXPECT_TRUE (TestSignals::allFinite (buffer));
}

TEST_P (Editor, TwoInstancesKeepTheirEditorsOpenTogether)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display: run under xvfb-run";

    const auto first = loadPrepared();
    const auto second = loadPrepared();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    auto firstEditor = first->createEditor();
    auto secondEditor = second->createEditor();
    ASSERT_NE (firstEditor, nullptr);
    ASSERT_NE (secondEditor, nullptr);

    firstEditor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    secondEditor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    firstEditor->setVisible (true);
    secondEditor->setVisible (true);
    pumpMessages (200);

    // Closing one leaves the other instance and its editor alone.
    closeEditor (firstEditor);
    EXPECT_TRUE (secondEditor->isShowing());
    closeEditor (secondEditor);
}

TEST_P (Editor, EveryTooltipShowsWholeAndPaddedInsideThePanelOnHovering)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display: run under xvfb-run";

    test::ScreenProbe screen;
    ASSERT_TRUE (screen.isOpen());

    const auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    auto editor = plugin->createEditor();
    ASSERT_NE (editor, nullptr);

    {
        const HostWindow window (*editor);
        pumpMessages (500);

        // The plug-in's view lies where the host's editor component is; the pointer moves
        // through the X server, as a user's mouse does, and nothing is clicked.
        const auto origin = editor->getScreenPosition();
        const test::PixelArea panel { origin.x, origin.y, test::panelWidth, test::panelHeight };
        const auto shown = test::hoverAndReadTooltips (screen, panel, [] (int ms)
                                                       { pumpMessages (ms); });

        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ (test::tooltipFaults (shown[i], panel.width, panel.height), "") << test::controlsWithTooltips()[i].name;
    }

    closeEditor (editor);
}

TEST_P (Editor, TakesTheHostsContentScaleDrawnSharp)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display: run under xvfb-run";

    if (GetParam() != PluginFormatKind::vst3)
        GTEST_SKIP() << "a content scale is the VST3's; the LV2 takes its host's scale from the host's options (tests/lv2)";

    test::ScreenProbe screen;
    ASSERT_TRUE (screen.isOpen());

    const auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    auto editor = plugin->createEditor();
    ASSERT_NE (editor, nullptr);

    // A host on a desktop at twice the scale tells the view so; the view grows to twice the
    // panel's size in device pixels and draws from the artwork at that size.
    editor->setScaleFactor (2.0f);

    {
        const HostWindow window (*editor);
        pumpMessages (800);

        EXPECT_EQ (editor->getWidth(), 2 * test::panelWidth);
        EXPECT_EQ (editor->getHeight(), 2 * test::panelHeight);

        // The pointer away from the panel, so no tooltip shows.
        screen.movePointer (screen.screenArea().right() - 1, screen.screenArea().bottom() - 1);
        pumpMessages (1000);

        const auto origin = editor->getScreenPosition();
        const test::PixelArea panel { origin.x, origin.y, 2 * test::panelWidth, 2 * test::panelHeight };
        const auto comparison = test::compareWithSnapshot (screen.capture (panel), panel.width, panel.height, 2.0f);
        EXPECT_TRUE (comparison.matches()) << comparison.error << "; " << comparison.close << " of " << comparison.compared
                                           << " pixels close, mean difference " << comparison.meanDifference;
    }

    closeEditor (editor);
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin,
                          Editor,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          formatTestName);
} // namespace qb4t7::host
