// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The framework-free model the LV2 plug-in is built from, held to the framework code every
// other format runs: a value a port or a saved state gives a parameter, the state's number
// reader, and the earlier LV2 wrapper's text form of the state.
#include "StateBlocks.h"
#include "model/EarlierState.h"
#include "model/NumberText.h"
#include "model/SavedState.h"
#include "processor/Parameters.h"
#include "processor/Processor.h"
#include "text/ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace qb4t7
{
namespace
{
    /** The plain values the processor's parameters hold. */
    Parameters::PlainValues heldBy (const Processor& processor) { return Parameters::plainValuesOf (processor); }

    /** Floats a host may send: the grids' neighbours, every range's edges and beyond, and
        values no range expects.
    */
    std::vector<float> hostValues()
    {
        std::vector<float> values { 0.0f, -0.0f, 0.5f, 0.49999997f, 0.50000006f, 1.0f, -1.0f, 1.0e30f, -1.0e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max() };

        for (int k = -2100; k <= 2100; ++k)
        {
            const auto onGrid = 0.1f * static_cast<float> (k);
            values.insert (values.end(), { onGrid, std::nextafter (onGrid, 1.0e9f), std::nextafter (onGrid, -1.0e9f), onGrid + 0.05f, onGrid - 0.05f });
        }

        juce::Random random (7);
        for (int i = 0; i < 20000; ++i)
            values.push_back ((random.nextFloat() - 0.5f) * 260.0f);

        return values;
    }

    TEST (Model, APortsValueBecomesTheSameFloatTheFrameworksParameterHolds)
    {
        Processor processor;
        const auto parameters = processor.getParameters();

        for (size_t index = 0; index < Parameters::count; ++index)
        {
            const auto& d = Parameters::definitions[index];
            SCOPED_TRACE (d.id);
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (index)]);
            ASSERT_NE (parameter, nullptr);

            for (const auto value : hostValues())
            {
                // What the processor's parameter holds after a host sets it to this plain value.
                parameter->setValue (parameter->convertTo0to1 (value));
                ASSERT_EQ (Parameters::plainFromHost (d, value), heldBy (processor)[index]) << value;
            }
        }

        // The engine reads the same controls from either.
        const auto plain = heldBy (processor);
        EXPECT_TRUE (Parameters::controlsOf (plain) == Parameters::readControls (processor));
    }

    TEST (Model, ASavedStateGivesTheValuesTheProcessorTakesFromIt)
    {
        // Every block the tests know, valid or not, read by the model onto the defaults and by
        // the processor from its defaults: the same nine values, bit for bit.
        std::vector<juce::MemoryBlock> blocks;
        for (const auto& cases : { StateBlocks::refusedCases(), StateBlocks::unreadableCases(), StateBlocks::readableCases() })
            for (const auto& c : cases)
                blocks.push_back (c.block);

        juce::Random random (11);
        for (int i = 0; i < 400; ++i)
        {
            const auto valid = StateBlocks::valid (StateBlocks::randomValues (random));
            auto valuesOnly = false;
            blocks.push_back (valid);
            blocks.push_back (StateBlocks::damaged (random, valid, valuesOnly));
        }

        for (const auto& block : blocks)
        {
            Processor processor;
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

            auto values = Parameters::defaultValues();
            for (const auto& setting : SavedState::read (block.getData(), static_cast<int> (block.getSize())))
                values[setting.parameter] = SavedState::plainValueOf (setting);

            ASSERT_EQ (values, heldBy (processor)) << block.toString();

            // And written back, the same bytes.
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            const auto written = SavedState::write (values);
            ASSERT_EQ (saved, juce::MemoryBlock (written.data(), written.size()));
        }
    }

    TEST (Model, TheStatesNumberReaderReadsAsTheFrameworksDoes)
    {
        std::vector<std::string> texts { "", " ", "0", "0.", ".", ".5", "-.5", "+3", "--3", "1e", "1e+", "1e-", "1E5", "1e309", "1e-309", "1e-308", "0.5e309", "2.5e-310", "nan", "NaN", "-nan", "inf", "-Inf", "infinity", "1.2.3", "\t 0.75", "0.300000011920929", "0.699999988079071", "1.0", "0.0", "123456789012345678901234567890", "0.000000000000000000000000000001", "0.1234567890123456789012345", "1e4294967296", "1e-4294967296", "1e99999999999", "00000000000000000000000000000012.5", "5 dB", "abc", "0x10", "1,5", "1'000" };

        juce::Random random (3);
        const char alphabet[] = "0123456789.-+eE  x";
        for (int i = 0; i < 30000; ++i)
        {
            std::string text;
            for (int n = random.nextInt (24); n > 0; --n)
                text += alphabet[random.nextInt (static_cast<int> (sizeof (alphabet) - 1))];
            texts.push_back (text);
        }

        for (const auto& text : texts)
        {
            const auto framework = leadingNumber (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
            const auto model = leadingNumber (std::string_view (text));
            // The state narrows the number to a float: it must be that float exactly.
            ASSERT_EQ (static_cast<float> (model), static_cast<float> (framework)) << '"' << text << '"';
            ASSERT_EQ (std::isnan (model), false) << text;
        }
    }

    TEST (Model, TheEarlierWrappersTextIsDecodedAsTheFrameworkEncodedIt)
    {
        juce::Random random (5);

        for (int i = 0; i < 300; ++i)
        {
            juce::MemoryBlock block (static_cast<size_t> (1 + random.nextInt (600)));
            random.fillBitsRandomly (block.getData(), block.getSize());

            const auto text = block.toBase64Encoding().toStdString();
            const auto decoded = EarlierState::decode (text);
            ASSERT_EQ (juce::MemoryBlock (decoded.data(), decoded.size()), block) << text;
        }

        // Text that is not of the form changes nothing, and a size no state has is not
        // allocated at all.
        for (const auto* text : { "", "no dot", ".abc", "-1.abc", "0.abc", "99999999999.abc", "2147483647.abc", "12x.abc", " 12.abc" })
            EXPECT_TRUE (EarlierState::decode (text).empty()) << text;

        // A fresh processor's block, as the earlier wrapper stored it: the processor reads it.
        Processor source;
        *source.inputParam = 10.0f;
        *source.deepParam = true;
        juce::MemoryBlock saved;
        source.getStateInformation (saved);
        const auto decoded = EarlierState::decode (saved.toBase64Encoding().toStdString());
        Processor target;
        target.setStateInformation (decoded.data(), static_cast<int> (decoded.size()));
        EXPECT_EQ (heldBy (target), heldBy (source));
    }
} // namespace
} // namespace qb4t7
