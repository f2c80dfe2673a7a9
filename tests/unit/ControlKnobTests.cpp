// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ControlTestSupport.h"
#include "controls/FilmstripSlider_Param_Label.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <limits>

namespace qb4t7
{
namespace
{
    using test::HostRecorder;
    using Kind = HostRecorder::Kind;

    /** A strip whose frame i is filled with red level i, so a rendered knob names its frame. */
    juce::Image numberedFilmstrip (int frameWidth, int frameHeight)
    {
        // The strip is cleared to transparent and holds frameCount frames stacked top to bottom,
        // each frameHeight rows tall.
        juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * FilmstripSlider_Param::frameCount, true);
        juce::Graphics g (strip);

        for (int i = 0; i < FilmstripSlider_Param::frameCount; ++i)
        {
            // The cast keeps only the low eight bits, so a frame index above 255 would give the
            // same red level as a lower frame.
            g.setColour (juce::Colour (static_cast<juce::uint8> (i), 0, 0));
            g.fillRect (0, i * frameHeight, frameWidth, frameHeight);
        }

        return strip;
    }

    int renderedFrame (FilmstripSlider_Param& knob)
    {
        const auto picture = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
        // With the chosen frame scaled over the whole knob, the centre pixel's red level is the
        // index of the frame drawn.
        return picture.getPixelAt (knob.getWidth() / 2, knob.getHeight() / 2).getRed();
    }

    float plainValue (const juce::RangedAudioParameter& parameter)
    {
        // getValue is normalised to 0..1, and convertFrom0to1 maps it back into the parameter's
        // plain range, here decibels.
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    void setFromHost (juce::RangedAudioParameter& parameter, float plain)
    {
        // Like a host's automation, setValue does not notify the parameter's listeners, so a
        // HostRecorder attached before this call sees nothing from it.
        parameter.setValue (parameter.convertTo0to1 (plain));
    }

    class ControlKnobTest : public ::testing::Test
    {
    protected:
        ControlKnobTest()
        {
            knob.setBounds (0, 0, 40, 40);
            // A sensitivity of 1000 makes 1000 pixels of drag cover the whole -20..20 dB travel,
            // so 100 pixels move the value by 4 dB.
            knob.setMouseDragSensitivity (1000);
        }

        // Member order matters: the processor must exist before the reference and the knob, which
        // both read its inputParam.
        Processor processor;
        juce::AudioParameterFloat& input = *processor.inputParam;
        FilmstripSlider_Param knob { processor.inputParam };
    };

    TEST (ControlKnob, ShowsTheFrameOfItsValue)
    {
        struct Case
        {
            float decibels;
            int frame;
        };

        // The expected frames follow the normalised value times 143, rounded: 0 dB gives 0.5 × 143
        // = 71.5, which becomes 72, and -8 dB gives 0.3 × 143 = 42.9, which becomes 43.
        for (const auto c : { Case { -20.0f, 0 }, Case { 0.0f, 72 }, Case { -8.0f, 43 }, Case { 20.0f, 143 } })
        {
            // A fresh processor is used for each case, so each knob is built after its value is
            // set and shows it from the start.
            Processor processor;
            setFromHost (*processor.inputParam, c.decibels);
            FilmstripSlider_Param knob (processor.inputParam);
            knob.setFilmstrip (numberedFilmstrip (4, 4));
            // Frames 4 pixels square are drawn into an 8 × 8 knob, and the centre pixel (4, 4)
            // falls inside the drawn frame.
            knob.setBounds (0, 0, 8, 8);
            EXPECT_EQ (renderedFrame (knob), c.frame) << c.decibels << " dB";
        }
    }

    TEST_F (ControlKnobTest, WithoutAFilmstripDrawsNothingButStillWorks)
    {
        knob.setFilmstrip ({});
        const auto picture = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (picture.getPixelAt (20, 20).getAlpha(), 0);

        HostRecorder host (input);
        test::drag (knob, { 0.0f, -100.0f });
        // The default of -8 dB plus a 100-pixel upward drag at 4 dB per 100 pixels gives -4 dB.
        EXPECT_FLOAT_EQ (plainValue (input), -4.0f);
    }

    TEST_F (ControlKnobTest, AThousandPointDragCoversTheRangeInOneGesture)
    {
        setFromHost (input, -20.0f);
        // The poll must take up -20 dB before recording starts, so the recorder sees only what the
        // drag writes.
        test::pumpPastOnePoll();
        HostRecorder host (input);

        test::drag (knob, { 0.0f, -1000.0f }, 50);

        EXPECT_FLOAT_EQ (plainValue (input), 20.0f);
        // The smallest passing sequence is a begin, one value and an end.
        ASSERT_GE (host.events.size(), 3u);
        EXPECT_EQ (host.events.front().kind, Kind::gestureBegin);
        EXPECT_EQ (host.events.back().kind, Kind::gestureEnd);
        EXPECT_EQ (host.count (Kind::gestureBegin), 1);
        EXPECT_EQ (host.count (Kind::gestureEnd), 1);
        EXPECT_GE (host.values().size(), 40u);
    }

    TEST_F (ControlKnobTest, AltClickAndDoubleClickResetWithoutAGesture)
    {
        // An Alt single click and a plain double click are each expected to reset the value.
        for (const auto press : { test::Press { juce::ModifierKeys::altModifier, 1 }, test::Press { {}, 2 } })
        {
            setFromHost (input, 5.0f);
            test::pumpPastOnePoll();
            HostRecorder host (input);

            test::click (knob, press);

            EXPECT_FLOAT_EQ (plainValue (input), -8.0f);
            ASSERT_EQ (host.values().size(), 1u);
            // The reset value of -8 dB is (-8 + 20) / 40 = 0.3 of the range.
            EXPECT_FLOAT_EQ (host.values()[0], 0.3f);
            EXPECT_EQ (host.count (Kind::gestureBegin) + host.count (Kind::gestureEnd), 0);
        }
    }

    TEST_F (ControlKnobTest, DraggingOnAResettingPressMovesNothing)
    {
        // This first drag moves the value off the default, to -6 dB, so that the Alt reset below
        // is a real change.
        test::drag (knob, { 0.0f, -50.0f });
        HostRecorder host (input);

        // With Alt held, the press resets the value once and the 300 pixels of movement that
        // follow change nothing.
        test::drag (knob, { 0.0f, -300.0f }, 10, juce::ModifierKeys::altModifier);

        EXPECT_FLOAT_EQ (plainValue (input), -8.0f);
        EXPECT_EQ (host.values().size(), 1u);
        EXPECT_EQ (host.count (Kind::gestureBegin) + host.count (Kind::gestureEnd), 0);
    }

    TEST_F (ControlKnobTest, ShiftMakesTheWheelFine)
    {
        struct Case
        {
            juce::ModifierKeys mods;
            float step;
        };

        // 0.15 of the travel per unit of wheel, 0.01 of that with Shift, at least one 0.1 dB step.
        for (const auto c : { Case { {}, 3.0f }, Case { juce::ModifierKeys::shiftModifier, 0.1f } })
        {
            // Starting from 0 dB, the three notches add up to +0.5. That is 0.15 × 0.5 × 40 = 3
            // dB, or with Shift 0.03 dB raised to one 0.1 dB step per notch, for a net +0.1 dB.
            setFromHost (input, 0.0f);
            test::pumpPastOnePoll();
            HostRecorder host (input);

            test::wheel (knob, 0.5f, c.mods);
            test::wheel (knob, -0.5f, c.mods);
            test::wheel (knob, 0.5f, c.mods);

            EXPECT_NEAR (plainValue (input), c.step, 1.0e-4f);
            // Each wheel notch is its own gesture, so three notches give three begins and three
            // ends.
            EXPECT_EQ (host.count (Kind::gestureBegin), 3);
            EXPECT_EQ (host.count (Kind::gestureEnd), 3);
        }
    }

    TEST (ControlKnobWithLabel, FollowsAutomationWithoutWritingBack)
    {
        Processor processor;
        FilmstripSlider_Param_Label control (processor.outputParam);
        control.knob->setFilmstrip (numberedFilmstrip (306, 372));
        control.setBounds (0, 0, 153, 178);
        test::pumpPastOnePoll();
        EXPECT_EQ (control.getValueLabel().getText(), "8.0");
        EXPECT_EQ (control.getValueLabel().getBounds(), juce::Rectangle<int> (43, 156, 66, 22));
        // The knob keeps the frame's aspect ratio: 153 × 372 / 306 = 186 pixels tall.
        EXPECT_EQ (control.knob->getBounds(), juce::Rectangle<int> (0, 0, 153, 153 * 372 / 306));

        HostRecorder host (*processor.outputParam);
        setFromHost (*processor.outputParam, -12.5f);
        test::pumpPastOnePoll();

        EXPECT_FLOAT_EQ (static_cast<float> (control.knob->getValue()), -12.5f);
        EXPECT_EQ (control.getValueLabel().getText(), "-12.5");
        // The knob follows the new value through its poll without writing it back, so the recorder
        // stays empty.
        EXPECT_TRUE (host.empty());
    }

    TEST (ControlKnobWithLabel, TypedValuesAreReadLeniently)
    {
        struct Case
        {
            const char* typed;
            float decibels;
        };

        // A comma reads as a decimal point, values outside -20..20 clamp to the nearest end,
        // values snap to 0.1 dB steps, and unreadable text or "nan" gives 0 dB.
        const Case cases[] = {
            { "3,5", 3.5f },
            { "25", 20.0f },
            { "abc", 0.0f },
            { "5 dB", 5.0f },
            { "  -12.34", -12.3f },
            { "nan", 0.0f },
            { "inf", 20.0f },
            { "-inf", -20.0f },
            { "1e999", 20.0f },
            { "0,5e4294967296", 20.0f },
        };

        for (const auto& c : cases)
        {
            Processor processor;
            FilmstripSlider_Param_Label control (processor.inputParam);
            control.setBounds (0, 0, 153, 178);
            // Once the field shows the value, a poll while typing changes nothing.
            test::pumpPastOnePoll();
            // The recorder starts after the poll, so only the typed write is counted.
            HostRecorder host (*processor.inputParam);

            test::typeInto (control.getValueLabel(), c.typed);

            EXPECT_FLOAT_EQ (plainValue (*processor.inputParam), c.decibels) << c.typed;
            // Each case writes exactly once, because none of the typed values equals the -8 dB the
            // parameter starts at.
            EXPECT_EQ (host.values().size(), 1u) << c.typed;
            EXPECT_EQ (host.count (Kind::gestureBegin) + host.count (Kind::gestureEnd), 0) << c.typed;

            // No NaN or infinite value reaches the host, whatever was typed.
            for (const auto value : host.values())
                EXPECT_TRUE (std::isfinite (value)) << c.typed;
        }
    }

    TEST (ControlKnobWithLabel, ShowsTheParametersOwnFormattingAfterTyping)
    {
        Processor processor;
        FilmstripSlider_Param_Label control (processor.inputParam);
        control.setBounds (0, 0, 153, 178);
        test::pumpPastOnePoll();
        HostRecorder host (*processor.inputParam);

        // The field shows the parameter's own text at once, without waiting for a poll.
        test::typeInto (control.getValueLabel(), "-8");
        // "-8" matches the default, so nothing is written.
        EXPECT_TRUE (host.empty()) << "the value it already has is not written again";
        EXPECT_EQ (control.getValueLabel().getText(), "-8.0");

        test::typeInto (control.getValueLabel(), "3.14");
        EXPECT_EQ (control.getValueLabel().getText(), "3.1");
        test::pumpPastOnePoll();
        EXPECT_EQ (control.getValueLabel().getText(), "3.1");
        // The stored value is also snapped to 0.1 dB, not only the text shown.
        EXPECT_FLOAT_EQ (static_cast<float> (control.knob->getValue()), 3.1f);
    }
} // namespace
} // namespace qb4t7
