// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ExpectedAssertions.h"
#include "processor/Processor.h"
#include "text/ParameterText.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    // Checks that the processor exposes exactly nine parameters in host order, each with its id
    // doubling as its name, no label, version hint 0, automatable and generic, and holding its
    // default both as its default and as its current value.
    TEST (Parameters, AreCreatedInHostOrderWithTheirDefaults)
    {
        struct Expected
        {
            const char* id;
            float defaultNormalised;
            const char* defaultText;
        };

        // Normalised defaults map onto the ranges checked below: Input's 0.3 on -20 to 20 gives
        // -20 + 0.3 × 40 = -8.0, and Mix's 1.0 on 0 to 100 gives 100.0. The switches start at 0,
        // and the meter type starts at 1, which reads GR.
        const Expected expected[] = {
            { "Input", 0.3f, "-8.0 dB" },
            { "Output", 0.7f, "8.0 dB" },
            { "Deep", 0.0f, "Off" },
            { "Relaxed", 0.0f, "Off" },
            { "DualMono", 0.0f, "Off" },
            { "Negative", 0.0f, "Off" },
            { "Mix", 1.0f, "100.0 dB" },
            { "MeterType", 1.0f, "GR" },
            { "Bypass", 0.0f, "Off" },
        };

        Processor processor;
        const auto& params = processor.getParameters();
        // Stops here if the count differs, so the loop below never indexes past the nine-entry
        // table.
        ASSERT_EQ (params.size(), 9);

        for (int i = 0; i < 9; ++i)
        {
            const auto& e = expected[i];
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
            ASSERT_NE (param, nullptr);
            EXPECT_EQ (param->getParameterID(), e.id);
            // A maximum length of 100 is long enough that no id is cut, so the name must equal the
            // id in full.
            EXPECT_EQ (param->getName (100), e.id);
            EXPECT_EQ (param->getLabel(), "");
            EXPECT_EQ (param->getVersionHint(), 0);
            EXPECT_TRUE (param->isAutomatable());
            EXPECT_FALSE (param->isMetaParameter());
            EXPECT_FALSE (param->isOrientationInverted());
            EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
            EXPECT_FLOAT_EQ (param->getDefaultValue(), e.defaultNormalised) << e.id;
            EXPECT_FLOAT_EQ (param->getValue(), e.defaultNormalised) << e.id;
            EXPECT_EQ (param->getCurrentValueAsText(), e.defaultText) << e.id;
        }

        // The processor's named members must be the very objects the host list holds, at the
        // indices the table uses.
        EXPECT_EQ (params[0], processor.inputParam);
        EXPECT_EQ (params[1], processor.outputParam);
        EXPECT_EQ (params[2], processor.deepParam);
        EXPECT_EQ (params[3], processor.relaxedParam);
        EXPECT_EQ (params[4], processor.dualMonoParam);
        EXPECT_EQ (params[5], processor.negativeParam);
        EXPECT_EQ (params[6], processor.mixParam);
        EXPECT_EQ (params[7], processor.meterTypeParam);
        EXPECT_EQ (params[8], processor.bypassParam);
    }

    // A skew of 1 with no symmetric skew makes each float range linear, and the 0.1 interval puts
    // every plain value on a tenth grid.
    TEST (Parameters, FloatRangesAreLinearOnATenthGrid)
    {
        Processor processor;

        for (auto* param : { processor.inputParam, processor.outputParam, processor.mixParam })
        {
            const auto& range = param->getNormalisableRange();
            EXPECT_FLOAT_EQ (range.interval, 0.1f);
            EXPECT_FLOAT_EQ (range.skew, 1.0f);
            EXPECT_FALSE (range.symmetricSkew);
        }

        // Compared exactly, since the range ends must be these floats bit for bit.
        EXPECT_EQ (processor.inputParam->getNormalisableRange().start, -20.0f);
        EXPECT_EQ (processor.inputParam->getNormalisableRange().end, 20.0f);
        EXPECT_EQ (processor.mixParam->getNormalisableRange().start, 0.0f);
        EXPECT_EQ (processor.mixParam->getNormalisableRange().end, 100.0f);
    }

    TEST (Parameters, DecibelTextIsLocaleFreeAndCutToLength)
    {
        struct Case
        {
            float value;
            int maximumLength;
            const char* text;
        };

        // The maximum length cuts only the number, and " dB" is always appended: 3 keeps "-20", 1
        // keeps "-", 4 keeps "100.". Zero, a negative length, or a length of at least the full
        // width (5 for "-20.0") keep the whole number. 3.25 gives "3.2".
        const Case cases[] = {
            { -8.0f, 0, "-8.0 dB" },
            { 0.0f, 0, "0.0 dB" },
            { 12.3f, 0, "12.3 dB" },
            { 100.0f, 0, "100.0 dB" },
            { -20.0f, 3, "-20 dB" },
            { -20.0f, 0, "-20.0 dB" },
            { -20.0f, -1, "-20.0 dB" },
            { -20.0f, 5, "-20.0 dB" },
            { -20.0f, 1, "- dB" },
            { 100.0f, 4, "100. dB" },
            { 3.25f, 0, "3.2 dB" },
        };

        for (const auto& c : cases)
            EXPECT_EQ (decibelText (c.value, c.maximumLength), c.text) << c.value << " / " << c.maximumLength;

        // The host sees the same text through the parameter.
        Processor processor;
        // Called through the base class so the text comes from the same virtual entry point a host
        // uses; normalised 0 on Input is -20 dB.
        const juce::AudioProcessorParameter& input = *processor.inputParam;
        EXPECT_EQ (input.getText (0.0f, 3), "-20 dB");
        EXPECT_EQ (input.getText (0.0f, 0), "-20.0 dB");
    }

    TEST (Parameters, TypedTextBecomesALegalValue)
    {
        struct Case
        {
            const char* id;
            const char* text;
            float plain;
        };

        // The table fixes how typed text is read. Out-of-range numbers and infinities clamp to the
        // range's ends. Unreadable text, empty text and "nan" give 0. Plain values snap to the 0.1
        // grid, so "3.14159" gives 3.1. For switches, any nonzero whole number or yes/on/true (any
        // case) is on, while "0", "-0", "off" and "0.5" are off.
        const Case cases[] = {
            { "Output", "-3.5 dB", -3.5f },
            { "Input", "50", 20.0f },
            { "Input", "abc", 0.0f },
            { "Input", "-100", -20.0f },
            { "Input", "3.14159", 3.1f },
            { "Input", "nan", 0.0f },
            { "Input", "-nan", 0.0f },
            { "Input", "inf", 20.0f },
            { "Input", "-inf", -20.0f },
            { "Input", "1e999", 20.0f },
            // Exponents past an int: a wrapped exponent would read 0.5e4294967296 as 0.5.
            { "Input", "0.5e4294967296", 20.0f },
            { "Input", "-2e12345678901234567890", -20.0f },
            { "Input", "7e-99999999999", 0.0f },
            { "Input", "1.5e00000000000000001", 15.0f },
            { "Mix", "37.5%", 37.5f },
            { "Mix", "", 0.0f },
            { "MeterType", "GR", 1.0f },
            { "MeterType", "OUT", 0.0f },
            { "Deep", "yes", 1.0f },
            { "Deep", "ON", 1.0f },
            { "Deep", "True", 1.0f },
            { "Deep", "0", 0.0f },
            { "Deep", "off", 0.0f },
            { "Deep", "2", 1.0f },
            { "Deep", "-0", 0.0f },
            { "Deep", " -7", 1.0f },
            { "Bypass", "-2147483648", 1.0f },
            { "Bypass", "4294967296", 1.0f },
            { "Negative", "0.5", 0.0f },
        };

        for (const auto& c : cases)
        {
            // A fresh processor per case, so each text is applied from the defaults and never from
            // an earlier case's value.
            Processor processor;
            juce::RangedAudioParameter* param = nullptr;
            for (auto* p : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged->getParameterID() == c.id)
                    param = ranged;

            ASSERT_NE (param, nullptr);
            // The normalised value must be finite before it is stored, because a NaN here would
            // fail every later comparison.
            const auto normalised = param->getValueForText (c.text);
            ASSERT_TRUE (std::isfinite (normalised)) << c.id << " '" << c.text << "'";
            param->setValueNotifyingHost (normalised);
            // Reads back what the parameter actually stored, converted to plain, so clamping and
            // grid snapping are both included in what is checked.
            EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getValue()), c.plain) << c.id << " '" << c.text << "'";
        }
    }

    TEST (Parameters, AHostsNotANumberNeverReachesAParameter)
    {
        // A float lands on the start of its range, a switch is stored as off (the framework's
        // own switch kept the NaN and reported it back to the host), the meter type on OUT.
        // On purpose, this trips the framework's assertion on a value outside 0 to 1
        // (juce_NormalisableRange.h, in a Debug build): hosts do send NaN.
        const test::ExpectedAssertions hostsSendNaN;
        Processor processor;
        const auto nan = std::numeric_limits<float>::quiet_NaN();

        for (auto* param : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
            // Moved away from 0 first, so reading 0 after the NaN proves the NaN was replaced
            // rather than the value left unchanged.
            param->setValueNotifyingHost (0.8f);
            param->setValueNotifyingHost (nan);
            EXPECT_EQ (param->getValue(), 0.0f) << id;

            // The same check through setValue, starting from 1.0 so that the result again cannot
            // be the value left over from before.
            param->setValueNotifyingHost (1.0f);
            param->setValue (nan); // as a host's wrapper writes it, without a notification
            EXPECT_EQ (param->getValue(), 0.0f) << id;
        }

        for (auto* param : { processor.inputParam, processor.outputParam, processor.mixParam })
        {
            // After a NaN, each float parameter sits on its range start (-20 for Input, 0 for
            // Mix), and a NaN converted to normalised is 0.
            EXPECT_EQ (param->get(), param->getNormalisableRange().start);
            EXPECT_EQ (param->convertTo0to1 (nan), 0.0f);
        }

        EXPECT_FALSE (processor.deepParam->get());
        EXPECT_EQ (processor.meterTypeParam->getIndex(), 0);

        juce::MemoryBlock block;
        processor.getStateInformation (block);
        // Reads the saved block as UTF-8 text between eight bytes from its start and one byte
        // before its end, and requires that no spelling of "nan" in any case was written into the
        // state.
        EXPECT_FALSE (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9).containsIgnoreCase ("nan"));
    }

    TEST (Parameters, HostNormalisedValuesSnapToTheGrid)
    {
        Processor processor;
        // Normalised 0.51 on Input's -20 to 20 range is -20 + 0.51 × 40 = 0.4. The tolerance
        // absorbs the float error of that conversion.
        processor.inputParam->setValueNotifyingHost (0.51f);
        EXPECT_NEAR (processor.inputParam->get(), 0.4f, 1.0e-5f);
        EXPECT_EQ (processor.inputParam->getCurrentValueAsText(), "0.4 dB");

        // 0.12345 × 100 = 12.345, which snaps to 12.3 on the tenth grid.
        processor.mixParam->setValueNotifyingHost (0.12345f);
        EXPECT_NEAR (processor.mixParam->get(), 12.3f, 1.0e-5f);

        // 0.4 on the two-choice meter type falls to index 0, which reads OUT.
        processor.meterTypeParam->setValueNotifyingHost (0.4f);
        EXPECT_EQ (processor.meterTypeParam->getIndex(), 0);
        EXPECT_EQ (processor.meterTypeParam->getCurrentValueAsText(), "OUT");
    }
} // namespace
} // namespace qb4t7
