// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ControlTestSupport.h"
#include "editor/Editor.h"
#include "look/PanelImages.h"
#include "look/PanelLayout.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace qb4t7
{
namespace
{
    using test::HostRecorder;
    using Kind = HostRecorder::Kind;

    // Collects only the direct children of the parent that can be cast to the requested type, in
    // the parent's child order. That order is its z-order from back to front, so index 0 is the
    // rearmost match. A parent with no such child yields an empty vector.
    template <typename Type>
    std::vector<Type*> childrenOfType (juce::Component& parent)
    {
        std::vector<Type*> found;

        for (auto* const child : parent.getChildren())
            if (auto* const typed = dynamic_cast<Type*> (child))
                found.push_back (typed);

        return found;
    }

    /** Counts the repaints a component asks for, without drawing anything. */
    struct RepaintCounter : public juce::CachedComponentImage
    {
        // Holds a reference to a counter owned by the test, so that int must outlive this image.
        // The component owns the image after setCachedComponentImage, and the test detaches it
        // before its counter goes out of scope.
        explicit RepaintCounter (int& counter) : count (counter) {}
        void paint (juce::Graphics&) override {}
        // Each invalidation, whole or partial, adds one to the count and reports success as long
        // as the count stays positive, which holds from any non-negative start.
        bool invalidateAll() override { return ++count > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++count > 0; }
        void releaseResources() override {}
        int& count;
    };

    /** One plug-in instance with its editor open, as a host holds them. */
    class EditorTest : public ::testing::Test
    {
    protected:
        // Opening in the constructor and closing in the destructor means every test body starts
        // with an open editor and ends with the processor told about its removal.
        EditorTest() { open(); }
        ~EditorTest() override { close(); }

        void open()
        {
            // The processor keeps track of the editor it creates as its active one, while this
            // unique_ptr takes ownership of it.
            editor.reset (processor.createEditorIfNeeded());
            // Points at the editor's first MainComponent child; this raw pointer dangles once
            // close() resets the editor, so open() must refresh it.
            panel = childrenOfType<MainComponent> (*editor).front();
        }

        void close()
        {
            // The processor must be told before the editor is destroyed so it drops its
            // active-editor pointer; the null check lets close() run twice, as when a test closes
            // and the destructor closes again.
            if (editor != nullptr)
                processor.editorBeingDeleted (editor.get());

            editor.reset();
        }

        // Matches on the name of the inner knob, not the wrapper; throwing makes a missing control
        // fail the test instead of returning a bad reference.
        FilmstripSlider_Param_Label& knob (const juce::String& name)
        {
            for (auto* const k : childrenOfType<FilmstripSlider_Param_Label> (*panel))
                if (k->knob->getName() == name)
                    return *k;

            throw std::runtime_error ("no knob " + name.toStdString());
        }

        // Unlike knob(), matches on the button's own name.
        ImageButton_Param& lamp (const juce::String& name)
        {
            for (auto* const b : childrenOfType<ImageButton_Param> (*panel))
                if (b->getName() == name)
                    return *b;

            throw std::runtime_error ("no switch " + name.toStdString());
        }

        // These three take the first child of each type, so they assume the panel holds at least
        // one of each.
        BarSlider_Param& mix() { return *childrenOfType<BarSlider_Param> (*panel).front(); }
        RadioButton& meterType() { return *childrenOfType<RadioButton> (*panel).front(); }
        VuMeterIndicator& meter() { return *childrenOfType<VuMeterIndicator> (*panel).front(); }

        // The slider's value box is a Label child of the bar; an empty string comes back if none
        // exists, so text checks fail instead of crashing.
        juce::String mixText()
        {
            auto labels = childrenOfType<juce::Label> (mix());
            return labels.empty() ? juce::String() : labels.front()->getText();
        }

        juce::Image render (float scale = 1.0f)
        {
            // The snapshot includes child components, and the scale multiplies the pixel size: at
            // 2.0 a panel-width editor gives an image twice as wide.
            return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        }

        // Declared before the editor so that, with members destroyed in reverse order, the
        // processor outlives the editor.
        Processor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        MainComponent* panel = nullptr;
    };

    // Recorders are attached before the editor is rebuilt, so any parameter write made while
    // constructing the controls or during the first poll is caught.
    TEST_F (EditorTest, AFreshPanelShowsTheStateAndWritesNothing)
    {
        std::vector<std::unique_ptr<HostRecorder>> host;

        for (auto* const parameter : processor.getParameters())
            host.push_back (std::make_unique<HostRecorder> (*parameter));

        close();
        open();
        // Lets the editor's periodic update run at least once, so a poll that wrote values back
        // would also show up in the recorders.
        test::pumpPastOnePoll();

        for (const auto& recorder : host)
            EXPECT_TRUE (recorder->empty());

        EXPECT_EQ (knob ("Input").getValueLabel().getText(), "-8.0");
        EXPECT_EQ (knob ("Output").getValueLabel().getText(), "8.0");
        EXPECT_EQ (mixText(), "100%");
        // Meter type index 1 is lit by default; a later test shows that index shows the GR
        // reading.
        EXPECT_FALSE (meterType().buttons[0]->getToggleState());
        EXPECT_TRUE (meterType().buttons[1]->getToggleState());

        for (const auto* name : { "Deep", "Relaxed", "DualMono", "Negative", "Bypass" })
            EXPECT_FALSE (lamp (name).getToggleState()) << name;
    }

    TEST_F (EditorTest, LaysOutTheControlsInTheirStackingOrder)
    {
        // One row per panel child: the component expected at that z position, its bounds, and the
        // tooltip checked when the component is a tooltip client.
        struct Expected
        {
            juce::Component* component;
            juce::Rectangle<int> bounds;
            const char* tooltip;
        };

        // Two full-panel images; the rearmost is index 0, and index 1 is stacked above the needle.
        // The lifetime test shows index 1 shares pixels with the background image.
        const auto images = childrenOfType<juce::ImageComponent> (*panel);
        ASSERT_EQ (images.size(), 2u);
        const auto labels = childrenOfType<Label_Ostrevane> (*panel);
        ASSERT_EQ (labels.size(), 1u);

        // Converts a layout box into a JUCE rectangle so it can be compared with a component's
        // bounds.
        const auto bounds = [] (const layout::Box& box)
        { return juce::Rectangle<int> (box.x, box.y, box.width, box.height); };
        const juce::Rectangle<int> whole (0, 0, layout::panelWidth, layout::panelHeight);

        // Rows are in z order from back to front, so the needle sits between the two full-panel
        // images and the controls lie on top.
        const Expected expected[] = {
            { images[0], whole, "" },
            { &meter(), bounds (layout::needleArea), "" },
            { images[1], whole, "" },
            { labels[0], bounds (layout::versionLabel), "" },
            { &mix(), bounds (layout::mixBar), "Amount of the processed signal vs. unprocessed signal in %. 0: dry/unprocessed signal only. 100: wet/processed signal only" },
            { &meterType(), bounds (layout::selector), "" },
            { &knob ("Input"), bounds (layout::inputKnob), "" },
            { &knob ("Output"), bounds (layout::outputKnob), "" },
            { &lamp ("Deep"), bounds (layout::switchButtons[0]), "keeps low frequncies intact" },
            { &lamp ("Relaxed"), bounds (layout::switchButtons[1]), "slower timing constants of the compression to avoid distortion, especially on bass heavy program material" },
            { &lamp ("DualMono"), bounds (layout::switchButtons[2]), "on stereo signals left and right channel are compressed individually" },
            { &lamp ("Negative"), bounds (layout::switchButtons[3]), "enables negative ratios for more dramatic compression effects" },
            { &lamp ("Bypass"), bounds (layout::bypassArea), "click on the meter to bypass the plugin" },
        };

        // Asserting the count first stops the loop before it indexes past the 13 rows if the panel
        // gained or lost a child.
        ASSERT_EQ (panel->getNumChildComponents(), 13);
        EXPECT_EQ (panel->getBounds(), whole);

        for (int z = 0; z < 13; ++z)
        {
            const auto& e = expected[z];
            EXPECT_EQ (panel->getChildComponent (z), e.component) << "z " << z;
            EXPECT_EQ (e.component->getBounds(), e.bounds) << "z " << z;

            // Tooltips are compared only for components that are SettableTooltipClient; others
            // skip this check.
            if (auto* const client = dynamic_cast<juce::SettableTooltipClient*> (e.component))
            {
                EXPECT_EQ (client->getTooltip(), e.tooltip) << "z " << z;
            }
        }

        // The mix bar's value box covers the bar, so the pointer rests on it: it carries the
        // bar's tooltip, and it is the look-and-feel's box (its highlight is the palette's black).
        const auto mixBoxes = childrenOfType<juce::Label> (mix());
        ASSERT_EQ (mixBoxes.size(), 1u);
        EXPECT_EQ (mixBoxes[0]->getTooltip(), mix().getTooltip());
        EXPECT_EQ (mixBoxes[0]->findColour (juce::TextEditor::highlightColourId).getARGB(), 0xff000000u);

        EXPECT_EQ (knob ("Input").knob->getTooltip(), "input gain in dB");
        EXPECT_EQ (knob ("Output").knob->getTooltip(), "output gain in dB");
        EXPECT_EQ (labels[0]->getText(), "3.5.0");
        // Selector button bounds are relative to the selector itself: two 22 by 22 lamps, the
        // second starting at x 53.
        EXPECT_EQ (meterType().buttons[0]->getBounds(), juce::Rectangle<int> (0, 0, 22, 22));
        EXPECT_EQ (meterType().buttons[1]->getBounds(), juce::Rectangle<int> (53, 0, 22, 22));
        EXPECT_EQ (childrenOfType<juce::TooltipWindow> (*editor).size(), 1u) << "tooltips need a window to show in";
    }

    // Every parameter is recorded, so any write-back caused by the editor reacting to automation
    // is caught.
    TEST_F (EditorTest, AutomationReachesEveryControlWithoutWritingBack)
    {
        std::vector<std::unique_ptr<HostRecorder>> host;

        for (auto* const parameter : processor.getParameters())
            host.push_back (std::make_unique<HostRecorder> (*parameter));

        // Input and mix are set through their 0 to 1 mapping, so the plain values 3.0 dB and 37.5
        // % are what reach the controls.
        test::automate (*processor.inputParam, processor.inputParam->convertTo0to1 (3.0f));
        test::automate (*processor.mixParam, processor.mixParam->convertTo0to1 (37.5f));
        // Meter type at normalised 0.0 selects index 0, which lights the first selector button.
        test::automate (*processor.meterTypeParam, 0.0f);

        for (auto* const parameter : { processor.deepParam, processor.relaxedParam, processor.dualMonoParam, processor.negativeParam, processor.bypassParam })
            test::automate (*parameter, 1.0f);

        test::pumpPastOnePoll();

        EXPECT_FLOAT_EQ (static_cast<float> (knob ("Input").knob->getValue()), 3.0f);
        EXPECT_EQ (knob ("Input").getValueLabel().getText(), "3.0");
        // The mix box rounds to whole percent, 37.5 showing as 38%, while the parameter keeps
        // 37.5, as the next check shows.
        EXPECT_EQ (mixText(), "38%");
        EXPECT_FLOAT_EQ (processor.mixParam->get(), 37.5f);
        EXPECT_TRUE (meterType().buttons[0]->getToggleState());
        EXPECT_FALSE (meterType().buttons[1]->getToggleState());

        for (const auto* name : { "Deep", "Relaxed", "DualMono", "Negative", "Bypass" })
            EXPECT_TRUE (lamp (name).getToggleState()) << name;

        // A second poll confirms that controls already showing the new values do not push them
        // back to the host later.
        test::pumpPastOnePoll();

        for (const auto& recorder : host)
            EXPECT_TRUE (recorder->empty());
    }

    TEST_F (EditorTest, SwitchClicksWriteOnAndOffWithoutAGesture)
    {
        for (const auto* name : { "Deep", "Relaxed", "DualMono", "Negative", "Bypass" })
        {
            auto& button = lamp (name);
            // The lambda finds the parameter whose name, read up to 256 characters, equals the
            // switch name. indexOf gives its position, and a failed search yields index -1, which
            // the JUCE Array index operator turns into nullptr for the assert below.
            auto* const parameter = dynamic_cast<juce::AudioParameterBool*> (processor.getParameters()[processor.getParameters().indexOf (
                [&]
                {
                    for (auto* p : processor.getParameters())
                        if (dynamic_cast<juce::RangedAudioParameter*> (p)->getName (256) == name)
                            return p;
                    return static_cast<juce::AudioProcessorParameter*> (nullptr);
                }())]);
            ASSERT_NE (parameter, nullptr);
            HostRecorder host (*parameter);

            test::click (button);
            EXPECT_TRUE (button.getToggleState()) << name;
            EXPECT_TRUE (parameter->get()) << name;
            test::click (button);
            EXPECT_FALSE (button.getToggleState()) << name;

            // A switch click writes exactly one plain value per toggle, 1 then 0, and never opens
            // or closes a gesture.
            EXPECT_EQ (host.values(), (std::vector<float> { 1.0f, 0.0f })) << name;
            EXPECT_EQ (host.count (Kind::gestureBegin) + host.count (Kind::gestureEnd), 0) << name;
        }
    }

    TEST_F (EditorTest, SwitchesFollowTheParameterAtHalfway)
    {
        auto& deep = lamp ("Deep");

        // Checks the boundary: normalised 0.5 already lights the switch, while 0.49 leaves it
        // dark.
        for (const auto& [value, on] : { std::pair { 0.5f, true }, std::pair { 0.49f, false } })
        {
            test::automate (*processor.deepParam, value);
            test::pumpPastOnePoll();
            EXPECT_EQ (deep.getToggleState(), on) << value;
        }
    }

    TEST_F (EditorTest, MeterTypeLampsSelectOnceAndIgnoreTheLitLamp)
    {
        HostRecorder host (*processor.meterTypeParam);

        // Clicking the already lit lamp must neither write nor turn it off, so the selector always
        // keeps one lamp lit.
        test::click (*meterType().buttons[1]);
        EXPECT_TRUE (host.empty()) << "the lit lamp writes nothing";
        EXPECT_TRUE (meterType().buttons[1]->getToggleState());

        test::click (*meterType().buttons[0]);
        // Choosing index 0 writes the single normalised value 0.0.
        EXPECT_EQ (host.values(), (std::vector<float> { 0.0f }));
        EXPECT_EQ (processor.meterTypeParam->getIndex(), 0);
        EXPECT_TRUE (meterType().buttons[0]->getToggleState());
        EXPECT_FALSE (meterType().buttons[1]->getToggleState());

        // A repeat click on the now lit lamp adds no write, so the value list stays at one entry.
        test::click (*meterType().buttons[0]);
        EXPECT_EQ (host.values().size(), 1u);
        EXPECT_EQ (host.count (Kind::gestureBegin) + host.count (Kind::gestureEnd), 0);
    }

    TEST_F (EditorTest, MixBarResetsToZeroAndDragsInOneGesture)
    {
        HostRecorder host (*processor.mixParam);

        // An alt-click with a click count of one resets mix to 0 as a single write with no gesture
        // around it.
        test::click (mix(), test::Press { juce::ModifierKeys::altModifier, 1 });
        EXPECT_FLOAT_EQ (processor.mixParam->get(), 0.0f);
        EXPECT_EQ (mixText(), "0%");
        EXPECT_EQ (host.values(), (std::vector<float> { 0.0f }));
        EXPECT_EQ (host.count (Kind::gestureBegin) + host.count (Kind::gestureEnd), 0);

        host.clear();
        // Dragging 40 pixels upward in 20 steps starts from the reset value 0, so the value must
        // rise. The drag must form exactly one gesture, with begin first, end last and at least
        // one value between them.
        test::drag (mix(), { 0.0f, -40.0f }, 20);
        EXPECT_GT (processor.mixParam->get(), 0.0f);
        ASSERT_GE (host.events.size(), 3u);
        EXPECT_EQ (host.events.front().kind, Kind::gestureBegin);
        EXPECT_EQ (host.events.back().kind, Kind::gestureEnd);
        EXPECT_EQ (host.count (Kind::gestureBegin), 1);
        EXPECT_EQ (host.count (Kind::gestureEnd), 1);
    }

    TEST (MixBar, ItsValueBoxCarriesTheTooltipWhicheverIsSetFirst)
    {
        // The framework makes a new value box whenever a colour or the look-and-feel changes,
        // copying the slider's tooltip only then; the box covers the bar, so it must carry the
        // tooltip however the calls are ordered.
        enum class Step
        {
            tooltip,
            colour,
            lookAndFeel
        };

        // Each order builds a fresh processor, look-and-feel and bar, so no value box left over
        // from an earlier order can hide a failure.
        const std::vector<Step> orders[] = {
            { Step::colour, Step::tooltip },
            { Step::tooltip, Step::colour },
            { Step::lookAndFeel, Step::tooltip },
            { Step::tooltip, Step::lookAndFeel, Step::colour },
        };

        for (size_t i = 0; i < std::size (orders); ++i)
        {
            const auto& order = orders[i];
            Processor processor;
            LookAndFeelOstrevane lookAndFeel;
            BarSlider_Param bar (*processor.mixParam);

            for (const auto step : order)
            {
                if (step == Step::tooltip)
                    bar.setTooltip ("how much is processed");
                else if (step == Step::colour)
                    bar.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffcbc6ab));
                else
                    bar.setLookAndFeel (&lookAndFeel);
            }

            const auto boxes = childrenOfType<juce::Label> (bar);
            ASSERT_EQ (boxes.size(), 1u);
            EXPECT_EQ (boxes[0]->getTooltip(), "how much is processed") << "order " << i;
            bar.setLookAndFeel (nullptr);
        }
    }

    TEST_F (EditorTest, TheNeedleFollowsTheReadingOfTheChosenMeterType)
    {
        int repaints = 0;
        // Installing the counter may itself invalidate, so the count is zeroed afterwards and only
        // polls are counted.
        meter().setCachedComponentImage (new RepaintCounter (repaints));
        repaints = 0;

        // meterValues[0] holds the gain-reduction reading and meterValues[1] the output reading;
        // the default GR type shows index 0.
        processor.meterValues[0] = 0.3;
        processor.meterValues[1] = 0.7;
        test::pumpPastOnePoll();
        EXPECT_FLOAT_EQ (meter().needlePosition, 0.3f) << "GR shows the gain-reduction reading";
        // One repaint means the first poll moved the needle once, and no further repaint is made
        // while the reading stays the same.
        EXPECT_EQ (repaints, 1) << "an unchanged reading is not repainted";

        // Switching to OUT (index 0) moves the needle to the output reading, which costs exactly
        // one more repaint.
        test::automate (*processor.meterTypeParam, 0.0f);
        test::pumpPastOnePoll();
        EXPECT_FLOAT_EQ (meter().needlePosition, 0.7f) << "OUT shows the output reading";
        EXPECT_EQ (repaints, 2);

        // A NaN output reading leaves the needle where it was and triggers no repaint.
        processor.meterValues[1] = std::numeric_limits<double>::quiet_NaN();
        test::pumpPastOnePoll();
        EXPECT_FLOAT_EQ (meter().needlePosition, 0.7f) << "a NaN reading is ignored";
        EXPECT_EQ (repaints, 2);

        // Removing the counter here matters because it refers to the local repaint count.
        meter().setCachedComponentImage (nullptr);
    }

    TEST (EditorNeedle, IsClampedBetweenItsStops)
    {
        struct Case
        {
            float position;
            int x;
        };

        VuMeterIndicator needle;
        needle.setBounds (0, 0, layout::needleArea.width, layout::needleArea.height);

        // Needle x runs from a stop at 9 (position 0, negative values, and NaN) to a stop at 300,
        // reached by 0.925 and kept for anything larger; position 0.5 maps to 162.
        for (const auto c : { Case { 0.0f, 9 },
                              Case { -1.0f, 9 },
                              Case { 0.5f, 162 },
                              Case { 0.925f, 300 },
                              Case { 1.0f, 300 },
                              Case { 1.0e9f, 300 },
                              Case { std::numeric_limits<float>::quiet_NaN(), 9 } })
        {
            needle.needlePosition = c.position;
            EXPECT_EQ (needle.getNeedleX(), c.x) << c.position;

            const auto picture = needle.createComponentSnapshot (needle.getLocalBounds(), true, 1.0f);
            int firstDrawnColumn = -1;

            // Finds the leftmost column holding any non-transparent pixel; the break ends the row
            // scan and the outer condition ends the column scan.
            for (int x = 0; x < picture.getWidth() && firstDrawnColumn < 0; ++x)
                for (int y = 0; y < picture.getHeight(); ++y)
                    if (picture.getPixelAt (x, y).getAlpha() > 0)
                    {
                        firstDrawnColumn = x;
                        break;
                    }

            // The drawn needle must begin at the computed x and within 19 pixels to its right, so
            // drawing and getNeedleX agree.
            EXPECT_GE (firstDrawnColumn, c.x) << c.position;
            EXPECT_LT (firstDrawnColumn, c.x + 19) << c.position;
        }
    }

    TEST_F (EditorTest, SnapsBackToItsSizeAfterAHostResize)
    {
        // A host asking for 600 by 300 is overridden: the editor and its panel return to the fixed
        // panel size.
        editor->setSize (600, 300);
        EXPECT_EQ (editor->getWidth(), layout::panelWidth);
        EXPECT_EQ (editor->getHeight(), layout::panelHeight);
        EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, layout::panelWidth, layout::panelHeight));
    }

    TEST (EditorLifetime, OpensAndClosesManyTimesInTwoInstancesDecodingEachImageOnce)
    {
        // The panel's shared images are checked before any editor exists, so the baseline
        // reference counts exclude editors.
        const juce::Image* const shared[] = { &PanelImages::background(), &PanelImages::knobFilmstrip(), &PanelImages::lampLit(), &PanelImages::meterFace(), &PanelImages::needle() };

        for (const auto* image : shared)
            ASSERT_TRUE (image->isValid());

        std::vector<int> baseline;
        for (const auto* image : shared)
            baseline.push_back (image->getReferenceCount());

        Processor first, second;

        for (int round = 0; round < 10; ++round)
        {
            // The editors are scoped to each round, so each unique_ptr destroys its editor at the
            // end of the iteration, after the processor has been told.
            const std::unique_ptr<juce::AudioProcessorEditor> a (first.createEditorIfNeeded());
            const std::unique_ptr<juce::AudioProcessorEditor> b (second.createEditorIfNeeded());
            // Lets queued asynchronous work from the new editors run before the images are
            // inspected.
            test::pumpMessages (10);

            const auto backgroundOf = [] (juce::AudioProcessorEditor& editor)
            {
                auto* const panel = childrenOfType<MainComponent> (editor).front();
                return childrenOfType<juce::ImageComponent> (*panel)[1]->getImage();
            };

            // Equal pixel-data pointers show that each editor shows the one decoded background
            // rather than its own copy.
            EXPECT_EQ (backgroundOf (*a).getPixelData(), shared[0]->getPixelData());
            EXPECT_EQ (backgroundOf (*b).getPixelData(), shared[0]->getPixelData());

            first.editorBeingDeleted (a.get());
            second.editorBeingDeleted (b.get());
        }

        EXPECT_EQ (first.getActiveEditor(), nullptr);
        EXPECT_EQ (second.getActiveEditor(), nullptr);

        // Counts back at their baseline after 20 editor lifetimes mean no closed editor still
        // holds a reference to a shared image.
        for (size_t i = 0; i < std::size (shared); ++i)
            EXPECT_EQ (shared[i]->getReferenceCount(), baseline[i]) << "image " << i << " is still held by a closed editor";
    }

    TEST_F (EditorTest, TheRenderedPanelLightsTheLampsOfTheArtwork)
    {
        // Averages the brightness of the 7 by 7 block, 49 pixels, centred on a point, so
        // single-pixel noise cannot pass or fail a lamp.
        const auto brightness = [] (const juce::Image& picture, int x, int y)
        {
            float sum = 0.0f;

            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    sum += picture.getPixelAt (x + dx, y + dy).getBrightness();

            return sum / 49.0f;
        };

        // The unlit reference is rendered at scale 1, and the lit picture later at scale 2, so
        // lamp coordinates are doubled when reading the lit image.
        const auto dark = render();
        ASSERT_EQ (dark.getWidth(), layout::panelWidth);

        // Lights OUT (index 0) and, through the GR lamp's expected darkening, checks that GR goes
        // out.
        test::automate (*processor.meterTypeParam, 0.0f);

        for (auto* const parameter : { processor.deepParam, processor.relaxedParam, processor.dualMonoParam, processor.negativeParam, processor.bypassParam })
            test::automate (*parameter, 1.0f);

        test::pumpPastOnePoll();
        const auto lit = render (2.0f);
        ASSERT_EQ (lit.getWidth(), layout::panelWidthPixels);

        struct Lamp
        {
            int x, y;
            bool litInSecond;
        };

        // The unlit lamps printed on the background, switch lamps first, then OUT and GR.
        const auto at = [] (float x, float y, bool litInSecond)
        { return Lamp { static_cast<int> (x), static_cast<int> (y), litInSecond }; };
        for (const auto l : { at (layout::switchLampX[0], layout::switchLampY, true),
                              at (layout::switchLampX[1], layout::switchLampY, true),
                              at (layout::switchLampX[2], layout::switchLampY, true),
                              at (layout::switchLampX[3], layout::switchLampY, true),
                              at (layout::selectorLampX[0], layout::selectorLampY, true),
                              at (layout::selectorLampX[1], layout::selectorLampY, false) })
        {
            const auto before = brightness (dark, l.x, l.y);
            const auto after = brightness (lit, 2 * l.x, 2 * l.y);

            // A lamp counts as changed only if its mean brightness moves by more than 0.1, up for
            // newly lit lamps and down for GR.
            if (l.litInSecond)
                EXPECT_GT (after, before + 0.1f) << l.x << ", " << l.y;
            else
                EXPECT_LT (after, before - 0.1f) << l.x << ", " << l.y;
        }

        // Bypass lays a dark veil over the meter window, and only there.
        EXPECT_LT (brightness (lit, 2 * 200, 2 * 95), brightness (dark, 200, 95) * 0.75f);
        // A point outside the meter window must stay within 0.05 of its unlit brightness despite
        // bypass being on.
        EXPECT_NEAR (brightness (lit, 2 * 200, 2 * 300), brightness (dark, 200, 300), 0.05f);
    }
} // namespace
} // namespace qb4t7
