// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The editor in a window of its own (run under Xvfb), driven through that window as a user
// drives it: every mouse and key event enters at the window and finds its component the way
// the window system's events do, so the value box over the mix bar, the tooltip window and
// the text editor that opens for typing all take part.
#include "ControlTestSupport.h"
#include "editor/Editor.h"
#include "look/PanelLayout.h"
#include "look/TooltipLook.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qb4t7
{
namespace
{
    using test::HostRecorder;
    using Kind = HostRecorder::Kind;

    const juce::String mixTooltip = "Amount of the processed signal vs. unprocessed signal in %. 0: dry/unprocessed signal only. 100: wet/processed signal only";

    template <typename Type>
    Type* childOfType (juce::Component& parent)
    {
        for (auto* const child : parent.getChildren())
            if (auto* const typed = dynamic_cast<Type*> (child))
                return typed;

        return nullptr;
    }

    /** Runs the message loop until the condition holds or the time is up. */
    template <typename Condition>
    bool pumpUntil (Condition condition, int milliseconds = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            test::pumpMessages (10);
        }

        return true;
    }

    class EditorOnScreen : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                GTEST_SKIP() << "no display: run under xvfb-run";

            editor.reset (processor.createEditorIfNeeded());
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
            ASSERT_TRUE (pumpUntil ([this]
                                    { return editor->isShowing(); }));
            editor->toFront (true);
            test::pumpMessages (100);

            peer = editor->getPeer();
            ASSERT_NE (peer, nullptr);

            auto* const panel = childOfType<MainComponent> (*editor);
            ASSERT_NE (panel, nullptr);
            mix = childOfType<BarSlider_Param> (*panel);
            ASSERT_NE (mix, nullptr);
            box = childOfType<juce::Label> (*mix);
            ASSERT_NE (box, nullptr);
        }

        void TearDown() override
        {
            juce::ModifierKeys::currentModifiers = {};

            if (editor == nullptr)
                return;

            editor->removeFromDesktop();
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        /** A point of the editor, at the centre of the given component. */
        juce::Point<float> centreOf (juce::Component& component) const
        {
            return editor->getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
        }

        juce::Point<float> mixCentre() const { return centreOf (*mix); }

        void mouseEvent (juce::Point<float> at, juce::ModifierKeys mods)
        {
            // The window system keeps the global modifier state before it reports an event.
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    at,
                                    mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation,
                                    clock);
        }

        void moveTo (juce::Point<float> at) { mouseEvent (at, {}); }

        /** A press and release at one point; each click a second after the last, so no two
            make a double click.
        */
        void click (juce::Point<float> at, juce::ModifierKeys keys = {})
        {
            clock += 1000;
            moveTo (at);
            mouseEvent (at, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
            clock += 50;
            mouseEvent (at, keys);
            test::pumpMessages (20);
        }

        /** A click that opens a field for typing: the knobs' fields open on the release, the
            mix bar's box once the double-click interval has passed without a second click.
        */
        bool clickToType (juce::Label& field)
        {
            click (centreOf (field));
            return pumpUntil ([&field]
                              { return field.getCurrentTextEditor() != nullptr; },
                              2000);
        }

        /** Clicks in quick succession at one point, as a user's double or triple click. */
        void clicks (juce::Point<float> at, int count, int millisecondsApart)
        {
            clock += 1000;
            moveTo (at);

            for (int i = 0; i < count; ++i)
            {
                if (i > 0)
                    clock += millisecondsApart - 40;
                mouseEvent (at, juce::ModifierKeys::leftButtonModifier);
                clock += 40;
                mouseEvent (at, {});
                test::pumpMessages (10);
            }
        }

        void wheel (juce::Point<float> at, float deltaY)
        {
            clock += 100;
            juce::MouseWheelDetails details {};
            details.deltaY = deltaY;
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, clock, details);
            test::pumpMessages (20);
        }

        void typeKeys (const juce::String& text)
        {
            for (const auto c : text)
                peer->handleKeyPress (juce::KeyPress (static_cast<int> (c), {}, c));
        }

        void pressKey (int keyCode)
        {
            peer->handleKeyPress (juce::KeyPress (keyCode));
            test::pumpMessages (20);
        }

        void setMixFromHost (float percent)
        {
            test::automate (*processor.mixParam, processor.mixParam->convertTo0to1 (percent));
            test::pumpPastOnePoll();
        }

        Processor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::ComponentPeer* peer = nullptr;
        BarSlider_Param* mix = nullptr;
        juce::Label* box = nullptr;
        juce::int64 clock = juce::Time::currentTimeMillis();
    };

    TEST_F (EditorOnScreen, EveryControlShowsItsTooltipWholeAndPaddedInsideThePanel)
    {
        auto* const panel = childOfType<MainComponent> (*editor);
        auto* const tooltipWindow = childOfType<juce::TooltipWindow> (*editor);
        ASSERT_NE (tooltipWindow, nullptr);

        juce::Component* knobs[2] {};
        int k = 0;
        for (auto* const child : panel->getChildren())
            if (auto* const knob = dynamic_cast<FilmstripSlider_Param_Label*> (child))
                knobs[k++] = knob->knob.get();
        ASSERT_EQ (k, 2);

        const auto lamp = [panel] (const char* name) -> juce::Component&
        {
            for (auto* const child : panel->getChildren())
                if (dynamic_cast<ImageButton_Param*> (child) != nullptr && child->getName() == name)
                    return *child;
            throw std::runtime_error (name);
        };

        struct Case
        {
            juce::Component* control;
            juce::String tooltip;
        };

        // The mix bar comes first, while the pointer has not yet rested anywhere.
        const Case cases[] = {
            { mix, mixTooltip },
            { knobs[0], "input gain in dB" },
            { knobs[1], "output gain in dB" },
            { &lamp ("Deep"), "keeps low frequncies intact" },
            { &lamp ("Relaxed"), "slower timing constants of the compression to avoid distortion, especially on bass heavy program material" },
            { &lamp ("DualMono"), "on stereo signals left and right channel are compressed individually" },
            { &lamp ("Negative"), "enables negative ratios for more dramatic compression effects" },
            { &lamp ("Bypass"), "click on the meter to bypass the plugin" },
        };

        // The text on one line, as wide as its own font makes it, and the room the panel
        // leaves a line between the box's padding and the gap to the panel's edges.
        const juce::Font tooltipFont (TooltipLook::fontHeight, juce::Font::bold);
        const auto room = editor->getWidth() - 2 * (TooltipLook::margin + TooltipLook::paddingX);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.tooltip);

            // From a spot without a tooltip, so the window shows this control's text afresh.
            moveTo ({ 3.0f, 3.0f });
            ASSERT_TRUE (pumpUntil ([&]
                                    { return ! tooltipWindow->isVisible(); }));
            moveTo (centreOf (*c.control));
            ASSERT_TRUE (pumpUntil ([&]
                                    { return tooltipWindow->isVisible(); }))
                << "no tooltip";
            test::pumpMessages (50);

            // Whole on screen: inside the panel, clear of its edges.
            const auto shownBounds = tooltipWindow->getBounds();
            EXPECT_TRUE (editor->getLocalBounds().reduced (TooltipLook::margin).contains (shownBounds)) << shownBounds.toString();

            // As wide as the text on one line where that fits, else wrapped within the room.
            const auto ownWidth = tooltipFont.getStringWidthFloat (c.tooltip);
            const auto innerWidth = shownBounds.getWidth() - 2 * TooltipLook::paddingX;
            const auto lineHeight = tooltipFont.getHeight();

            if (ownWidth <= static_cast<float> (room))
            {
                EXPECT_NEAR (innerWidth, ownWidth, 1.0f);
                EXPECT_LT (shownBounds.getHeight(), 2.0f * lineHeight + 2 * TooltipLook::paddingY) << "one line";
            }
            else
            {
                // In as few lines as the room takes (one more at most, for where the words
                // break), of about equal length.
                EXPECT_LE (innerWidth, room);
                const auto lines = juce::roundToInt (static_cast<float> (shownBounds.getHeight() - 2 * TooltipLook::paddingY) / lineHeight);
                const auto fewest = static_cast<int> (std::ceil (ownWidth / static_cast<float> (room)));
                EXPECT_GE (lines, fewest);
                EXPECT_LE (lines, fewest + 1);
                EXPECT_GE (static_cast<float> (lines * innerWidth), ownWidth) << "every word has a place";
                EXPECT_LT (static_cast<float> ((lines - 1) * innerWidth), ownWidth) << "no line to spare";
            }

            // The text's ink keeps its padding on every side: nothing is cut at the box's edges.
            const auto shown = tooltipWindow->createComponentSnapshot (tooltipWindow->getLocalBounds(), true, 1.0f);
            juce::Rectangle<int> ink;
            for (int y = 0; y < shown.getHeight(); ++y)
                for (int x = 0; x < shown.getWidth(); ++x)
                    if (shown.getPixelAt (x, y).getBrightness() < 0.4f)
                        ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

            ASSERT_FALSE (ink.isEmpty());
            EXPECT_TRUE (shown.getBounds().reduced (TooltipLook::paddingX - 2, TooltipLook::paddingY - 2).contains (ink))
                << "ink " << ink.toString() << " in a box of " << shown.getWidth() << " x " << shown.getHeight();

            // Word for word: the shown picture is this text drawn at the shown size.
            juce::Image expected (juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true);
            {
                juce::Graphics g (expected);
                tooltipWindow->getLookAndFeel().drawTooltip (g, c.tooltip, shown.getWidth(), shown.getHeight());
            }

            int differences = 0;
            for (int y = 0; y < shown.getHeight(); ++y)
                for (int x = 0; x < shown.getWidth(); ++x)
                    differences += shown.getPixelAt (x, y) == expected.getPixelAt (x, y) ? 0 : 1;

            EXPECT_EQ (differences, 0);
        }
    }

    TEST_F (EditorOnScreen, TypedMixValuesAreReadLikeTheKnobFieldsThenSnappedAndClamped)
    {
        struct Case
        {
            const char* typed;
            float percent;
        };

        const Case cases[] = {
            { "150", 100.0f },
            { "-5", 0.0f },
            { "37.6", 38.0f },
            { "50 %", 50.0f },
            { "1e999", 100.0f },
            { "-1e999", 0.0f },
            { "2.5e1", 25.0f },
            { "12,4", 12.0f },
            { "+70%", 70.0f },
            { "inf", 100.0f },
            { "nan", 0.0f },
            { "abc", 0.0f },
            { "0.5e4294967296", 100.0f },
        };

        for (const auto& c : cases)
        {
            setMixFromHost (62.0f);
            HostRecorder host (*processor.mixParam);

            ASSERT_TRUE (clickToType (*box)) << "a click opens the box for typing";

            // Typing replaces the selected text, as it would for a user.
            typeKeys (c.typed);
            pressKey (juce::KeyPress::returnKey);
            test::dispatchPending();

            EXPECT_EQ (box->getCurrentTextEditor(), nullptr) << c.typed;
            EXPECT_FLOAT_EQ (processor.mixParam->get(), c.percent) << c.typed;
            EXPECT_EQ (box->getText(), juce::String (juce::roundToInt (c.percent)) + "%") << c.typed;
            // One value, written inside a gesture of its own (the click that opened the box
            // made an empty one before it).
            EXPECT_EQ (host.values(), (std::vector<float> { processor.mixParam->convertTo0to1 (c.percent) })) << c.typed;
            const auto n = host.events.size();
            ASSERT_GE (n, 3u) << c.typed;
            EXPECT_EQ (host.events[n - 3].kind, Kind::gestureBegin) << c.typed;
            EXPECT_EQ (host.events[n - 2].kind, Kind::value) << c.typed;
            EXPECT_EQ (host.events[n - 1].kind, Kind::gestureEnd) << c.typed;
        }
    }

    TEST_F (EditorOnScreen, AutomationWhileTypingLeavesTheTypingAlone)
    {
        auto* const panel = childOfType<MainComponent> (*editor);
        juce::Label* inputField = nullptr;
        for (auto* const child : panel->getChildren())
            if (auto* const knob = dynamic_cast<FilmstripSlider_Param_Label*> (child))
                if (knob->knob->getName() == "Input")
                    inputField = &knob->getValueLabel();
        ASSERT_NE (inputField, nullptr);

        struct Case
        {
            juce::Label* field;
            juce::RangedAudioParameter& parameter;
            float automated;
            const char* typed;
            float expected;
            const char* shown;
        };

        const Case cases[] = {
            { inputField, *processor.inputParam, 5.0f, "-3", -3.0f, "-3.0" },
            { box, *processor.mixParam, 80.0f, "25", 25.0f, "25%" },
        };

        for (const auto& c : cases)
        {
            ASSERT_TRUE (clickToType (*c.field)) << c.typed;
            typeKeys (c.typed);

            // The host moves the parameter while the user is typing, and the panel polls it.
            test::automate (c.parameter, c.parameter.convertTo0to1 (c.automated));
            test::pumpPastOnePoll();
            ASSERT_NE (c.field->getCurrentTextEditor(), nullptr) << "the field stays open: " << c.typed;

            pressKey (juce::KeyPress::returnKey);
            test::dispatchPending();

            EXPECT_FLOAT_EQ (c.parameter.convertFrom0to1 (c.parameter.getValue()), c.expected) << c.typed;
            EXPECT_EQ (c.field->getText(), c.shown) << c.typed;
        }
    }

    TEST_F (EditorOnScreen, AltClickOnlySetsZero)
    {
        setMixFromHost (70.0f);
        HostRecorder host (*processor.mixParam);

        click (mixCentre(), juce::ModifierKeys::altModifier);
        test::dispatchPending();

        EXPECT_FLOAT_EQ (processor.mixParam->get(), 0.0f);
        EXPECT_EQ (box->getText(), "0%");
        EXPECT_EQ (box->getCurrentTextEditor(), nullptr) << "an Alt-click opens nothing for typing";
        EXPECT_EQ (host.values(), (std::vector<float> { 0.0f }));
        EXPECT_EQ (host.count (Kind::gestureBegin) + host.count (Kind::gestureEnd), 0);

        // The box still opens on a plain click afterwards, and Escape leaves the value alone.
        ASSERT_TRUE (clickToType (*box));
        typeKeys ("40");
        pressKey (juce::KeyPress::escapeKey);
        test::dispatchPending();
        EXPECT_EQ (box->getCurrentTextEditor(), nullptr);
        EXPECT_FLOAT_EQ (processor.mixParam->get(), 0.0f);
    }

    TEST_F (EditorOnScreen, ADoubleClickOnTheMixBarSetsZeroAndASingleClickOpensTheBox)
    {
        const auto interval = juce::MouseEvent::getDoubleClickTimeout();

        struct Case
        {
            const char* name;
            int clicks;
            int millisecondsApart;
            float percent;
            bool opensTheBox;
        };

        const Case cases[] = {
            { "double click", 2, 150, 0.0f, false },
            { "quick double click", 2, 60, 0.0f, false },
            { "slow double click", 2, interval - 80, 0.0f, false },
            { "triple click", 3, 120, 0.0f, false },
            { "single click", 1, 0, 70.0f, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            setMixFromHost (70.0f);
            HostRecorder host (*processor.mixParam);

            clicks (mixCentre(), c.clicks, c.millisecondsApart);

            // Nothing opens while a further click could still come.
            EXPECT_EQ (box->getCurrentTextEditor(), nullptr);
            test::pumpMessages (interval + 300);
            test::dispatchPending();

            EXPECT_FLOAT_EQ (processor.mixParam->get(), c.percent);
            EXPECT_EQ (box->getText(), juce::String (juce::roundToInt (c.percent)) + "%");
            EXPECT_EQ (box->getCurrentTextEditor() != nullptr, c.opensTheBox);

            // The first press is a press like any other, and opens and closes an empty
            // gesture; the reset is written outside any gesture, as the Alt-click's is.
            ASSERT_EQ (host.count (Kind::gestureBegin), host.count (Kind::gestureEnd));
            EXPECT_EQ (host.values(), c.opensTheBox ? std::vector<float>() : std::vector<float> { 0.0f });
            if (! c.opensTheBox)
            {
                EXPECT_EQ (host.events.back().kind, Kind::value);
            }

            if (c.opensTheBox)
            {
                pressKey (juce::KeyPress::escapeKey);
                test::dispatchPending();
                EXPECT_EQ (box->getCurrentTextEditor(), nullptr);
            }
        }
    }

    TEST_F (EditorOnScreen, ClicksOnTheMeterWindowsBottomEdgeBypassAboveTheMixBarAndTheLamps)
    {
        // The bypass button over the meter window is the topmost control, and its bottom
        // rows (y 121 to 123) lie over the mix bar's and the meter-type lamps' top rows:
        // a click there bypasses, a click below reaches the control.
        struct Case
        {
            const char* name;
            juce::Point<float> at;
            bool bypasses;
            float mix;
            int meterType;
        };

        const auto mixTop = static_cast<float> (layout::mixBar.y);
        const auto lastBypassRow = static_cast<float> (layout::bypassArea.bottom() - 1);
        const auto outLamp = layout::selectorLampX[0];
        const Case cases[] = {
            { "mix bar, top row", { 100.0f, mixTop }, true, 60.0f, 1 },
            { "mix bar, last bypass row", { 100.0f, lastBypassRow }, true, 60.0f, 1 },
            { "mix bar, below the meter window", { 100.0f, 130.0f }, false, 60.0f, 1 },
            { "OUT lamp, last bypass row", { outLamp, lastBypassRow }, true, 60.0f, 1 },
            { "OUT lamp, below the meter window", { outLamp, 136.0f }, false, 60.0f, 0 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            setMixFromHost (60.0f);
            test::automate (*processor.meterTypeParam, 1.0f);
            test::automate (*processor.bypassParam, 0.0f);
            test::pumpPastOnePoll();

            click (c.at);
            test::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 200);

            EXPECT_EQ (processor.bypassParam->get(), c.bypasses);
            EXPECT_FLOAT_EQ (processor.mixParam->get(), c.mix);
            EXPECT_EQ (processor.meterTypeParam->getIndex(), c.meterType);

            if (box->getCurrentTextEditor() != nullptr)
            {
                EXPECT_FALSE (c.bypasses) << "only a click on the bar opens its box";
                pressKey (juce::KeyPress::escapeKey);
            }
        }
    }

    TEST_F (EditorOnScreen, TheMixBoxIsTheLookAndFeelsAndItsSelectedTextStaysReadable)
    {
        // The look-and-feel's box: its highlight is the look-and-feel's black, and the wheel
        // over it reaches the slider.
        EXPECT_EQ (box->findColour (juce::TextEditor::highlightColourId).getARGB(), 0xff000000u);

        setMixFromHost (50.0f);
        wheel (mixCentre(), 0.5f);
        EXPECT_GT (processor.mixParam->get(), 50.0f) << "the wheel over the bar moves it";

        // A click opens the box with its whole text selected.
        ASSERT_TRUE (clickToType (*box));
        auto* const textEditor = box->getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        ASSERT_EQ (textEditor->getHighlightedRegion().getLength(), textEditor->getTotalNumChars());

        const auto picture = textEditor->createComponentSnapshot (textEditor->getLocalBounds(), true, 1.0f);
        const auto highlight = textEditor->findColour (juce::TextEditor::highlightColourId);
        juce::Rectangle<int> selection;
        int readable = 0;

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (picture.getPixelAt (x, y) == highlight)
                    selection = selection.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : selection.getUnion ({ x, y, 1, 1 });

        ASSERT_FALSE (selection.isEmpty()) << "the selection is drawn";

        for (int y = selection.getY(); y < selection.getBottom(); ++y)
            for (int x = selection.getX(); x < selection.getRight(); ++x)
                readable += picture.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;

        EXPECT_GT (readable, 10) << "the selected text shows on the highlight";
        pressKey (juce::KeyPress::escapeKey);
    }
} // namespace
} // namespace qb4t7
