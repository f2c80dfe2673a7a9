// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SourcePaths.h"
#include "StateBlocks.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <map>

namespace qb4t7
{
namespace
{
    // This is the document text that a fresh processor writes inside its block.
    const juce::String freshText = StateBlocks::freshDocument;

    juce::MemoryBlock blockAround (const juce::String& text) { return StateBlocks::frame (text); }

    // The tag defaults to the one the processor writes; tests pass another tag to check letter
    // case.
    juce::MemoryBlock blockWithAttributes (const juce::String& attributes, const juce::String& tag = "OstrevaneQB4T7")
    {
        return StateBlocks::withAttributes (attributes, tag);
    }

    /** Counts every change notification a host would receive. */
    struct ChangeCounter : juce::AudioProcessorParameter::Listener
    {
        // The counter listens to every parameter from construction until it is destroyed. It is
        // declared after its processor in each test, so it is destroyed first.
        explicit ChangeCounter (Processor& p) : processor (p)
        {
            for (auto* param : processor.getParameters())
                param->addListener (this);
        }

        ~ChangeCounter() override
        {
            for (auto* param : processor.getParameters())
                param->removeListener (this);
        }

        // Each notification records the parameter's index, so repeated or out-of-order changes
        // show up in the vector.
        void parameterValueChanged (int index, float) override { changed.push_back (index); }
        void parameterGestureChanged (int, bool) override {}

        Processor& processor;
        std::vector<int> changed;
    };

    /** Every parameter's text, to compare whole states. */
    std::map<juce::String, juce::String> texts (Processor& processor)
    {
        std::map<juce::String, juce::String> result;
        // Every parameter is taken as a RangedAudioParameter for its ID. The std::map orders
        // entries by ID, so two states compare independently of parameter order.
        for (auto* p : processor.getParameters())
            result[dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID()] = p->getCurrentValueAsText();
        return result;
    }

    TEST (State, FreshInstanceWritesTheKnownBlockByteForByte)
    {
        Processor processor;
        juce::MemoryBlock block;
        // The block starts non-empty, so the size check of 212 fails if getStateInformation
        // appends instead of replacing (14 + 212 bytes).
        block.append ("stale contents", 14);
        processor.getStateInformation (block);

        // 212 bytes is an 8-byte header, then 203 bytes of text, then a zero at byte 211.
        ASSERT_EQ (block.getSize(), 212u);
        const auto* bytes = static_cast<const juce::uint8*> (block.getData());
        const juce::uint8 header[] = { 0x56, 0x43, 0x32, 0x21, 0xCB, 0x00, 0x00, 0x00 };
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ (bytes[i], header[i]) << "byte " << i;
        EXPECT_EQ (bytes[211], 0);
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, 203), freshText);
        EXPECT_EQ (block, blockAround (freshText));
    }

    TEST (State, RoundTripsIntoASecondInstanceSilently)
    {
        Processor source;
        juce::MemoryBlock fresh;
        source.getStateInformation (fresh);

        Processor target;
        ChangeCounter counter (target);
        // The fresh state equals the target's own values, so loading it must send no change
        // notifications at all.
        target.setStateInformation (fresh.getData(), static_cast<int> (fresh.getSize()));
        EXPECT_TRUE (counter.changed.empty());
        EXPECT_EQ (texts (target), texts (source));

        // A changed state arrives whole, and writing it again gives the same bytes.
        source.inputParam->setValueNotifyingHost (0.51f);
        source.outputParam->setValueNotifyingHost (0.123f);
        source.mixParam->setValueNotifyingHost (0.375f);
        source.meterTypeParam->setValueNotifyingHost (0.0f);
        // Every switch is set on, so each parameter differs from its fresh value.
        for (auto* param : { source.deepParam, source.relaxedParam, source.dualMonoParam, source.negativeParam, source.bypassParam })
            param->setValueNotifyingHost (1.0f);

        juce::MemoryBlock changed;
        source.getStateInformation (changed);
        target.setStateInformation (changed.getData(), static_cast<int> (changed.getSize()));
        EXPECT_EQ (texts (target), texts (source));

        juce::MemoryBlock again;
        target.getStateInformation (again);
        // Writing the loaded state again gives the same bytes, so a save, load and save cycle is
        // stable.
        EXPECT_EQ (again, changed);
    }

    TEST (State, MalformedBlocksChangeNothing)
    {
        auto cases = StateBlocks::refusedCases();

        for (const auto& block : StateBlocks::fuzzerRegressions())
            cases.push_back ({ "found by the fuzzer", block });

        // This guards against an empty regression corpus, which would make the loop above test
        // nothing new.
        ASSERT_GE (StateBlocks::fuzzerRegressions().size(), 2u);

        for (const auto& c : cases)
        {
            Processor processor;
            // Input is moved away from its fresh value, so a load that reset to defaults would
            // show as a change.
            processor.inputParam->setValueNotifyingHost (0.75f);
            const auto before = texts (processor);
            ChangeCounter counter (processor);

            processor.setStateInformation (c.block.getData(), static_cast<int> (c.block.getSize()));
            EXPECT_EQ (texts (processor), before) << c.name;
            EXPECT_TRUE (counter.changed.empty()) << c.name;
        }

        Processor processor;
        processor.setStateInformation (nullptr, 0);
        processor.setStateInformation (nullptr, 100);
        processor.setStateInformation (freshText.toRawUTF8(), -5);
        // None of the three calls applies anything; Input keeps its fresh -8.0 dB.
        EXPECT_EQ (processor.inputParam->get(), -8.0f);
    }

    TEST (State, ALargeBlockUnderTheLimitLoadsAndALargerOneChangesNothing)
    {
        // A crafted block of many attributes once froze the host while it was read. Blocks
        // up to 64 KiB are read in one pass; anything larger is refused unread.
        const auto largest = StateBlocks::padded (64 * 1024 - 4, "Input=\"1.0\" Mix=\"0.25\"");
        // The padding must keep the block at or under 64 KiB for the load to be accepted.
        ASSERT_LE (largest.getSize(), 64u * 1024u);

        Processor processor;
        processor.setStateInformation (largest.getData(), static_cast<int> (largest.getSize()));
        // Normalised 1.0 is Input's top of 20 dB, and Mix at 0.25 reads 25.
        EXPECT_EQ (processor.inputParam->get(), 20.0f);
        EXPECT_EQ (processor.mixParam->get(), 25.0f);

        const auto before = texts (processor);
        // One byte over 64 KiB is refused unread, so the state stays as it was.
        const auto larger = StateBlocks::padded (64 * 1024 + 1, "Input=\"0.0\"");
        processor.setStateInformation (larger.getData(), static_cast<int> (larger.getSize()));
        EXPECT_EQ (texts (processor), before);

        // The same text with its stored length over the limit, though the block is cut to it.
        auto overLimitLength = StateBlocks::withAttributes ("Input=\"0.0\"");
        // The stored length is judged on its own: over the limit is refused even though the actual
        // bytes are few.
        StateBlocks::setStoredLength (overLimitLength, 64 * 1024 + 1);
        processor.setStateInformation (overLimitLength.getData(), static_cast<int> (overLimitLength.getSize()));
        EXPECT_EQ (texts (processor), before);
    }

    TEST (State, ValuesAreReadTolerantlyAndMadeLegal)
    {
        struct Case
        {
            const char* attributes;
            const char* id;
            const char* text;
        };

        // Values are clamped to 0 to 1, and non-numbers and NaN go to the bottom. For example,
        // Output 0.123456 maps to −20 + 40 × 0.123456 = −15.06 dB, shown as "-15.1 dB". Of a
        // repeated attribute, the first value is what remains.
        const Case cases[] = {
            { "Input=\"0.5\"", "Input", "0.0 dB" },
            { "Input=\"1.7\"", "Input", "20.0 dB" },
            { "Input=\"-3\"", "Input", "-20.0 dB" },
            { "Input=\"abc\"", "Input", "-20.0 dB" },
            { "Input=\"\"", "Input", "-20.0 dB" },
            { "Input=\"nan\"", "Input", "-20.0 dB" },
            { "Input=\"NaN\"", "Input", "-20.0 dB" },
            { "Input=\"inf\"", "Input", "20.0 dB" },
            { "Input=\"-inf\"", "Input", "-20.0 dB" },
            { "Input=\"1e999\"", "Input", "20.0 dB" },
            { "Input=\"0.5e4294967296\"", "Input", "20.0 dB" },
            { "Input=\"0.300e020910010929\"", "Input", "20.0 dB" },
            { "Output=\"5e-77777777777\"", "Output", "-20.0 dB" },
            { "Input=\"0.51234\"", "Input", "0.5 dB" },
            { "Input=\"&#48;.5\"", "Input", "0.0 dB" },
            { "Input=\"0&#x2E;75\"", "Input", "10.0 dB" },
            { "Output=\"0.123456\"", "Output", "-15.1 dB" },
            { "Mix=\"0.3751\"", "Mix", "37.5 dB" },
            { "Mix=\"0.5\" Mix=\"0.1\"", "Mix", "50.0 dB" },
            { "MeterType=\"0.0\"", "MeterType", "OUT" },
            { "MeterType=\"0.49\"", "MeterType", "OUT" },
            { "MeterType=\"0.51\"", "MeterType", "GR" },
            { "MeterType=\"7\"", "MeterType", "GR" },
            { "Bypass=\"0.5\"", "Bypass", "On" },
            { "Bypass=\"0.49\"", "Bypass", "Off" },
            { "Bypass=\"nan\"", "Bypass", "Off" },
            { "Deep=\"1\" Relaxed=\"0\"", "Deep", "On" },
            { "Negative=\"1e999\"", "Negative", "On" },
        };

        for (const auto& c : cases)
        {
            Processor processor;
            // MeterType starts at OUT in its own rows and at GR in every other row.
            processor.meterTypeParam->setValueNotifyingHost (juce::String (c.id) == "MeterType" ? 0.0f : 1.0f);
            const auto block = blockWithAttributes (c.attributes);
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

            const auto after = texts (processor);
            EXPECT_EQ (after.at (c.id), c.text) << c.attributes;

            // After any load, every parameter's normalised value is finite and lies within 0 to 1.
            for (auto* p : processor.getParameters())
                EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f) << c.attributes;
        }
    }

    TEST (State, MissingAttributesKeepTheirParameters)
    {
        Processor processor;
        processor.outputParam->setValueNotifyingHost (0.2f);
        processor.deepParam->setValueNotifyingHost (1.0f);
        const auto before = texts (processor);

        const auto block = blockWithAttributes ("Input=\"0.5\"");
        ChangeCounter counter (processor);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        auto expected = before;
        expected["Input"] = "0.0 dB";
        EXPECT_EQ (texts (processor), expected);
        // Only Input, at index 0, notifies; absent attributes leave their parameters untouched and
        // silent.
        EXPECT_EQ (counter.changed, std::vector<int> { 0 });
    }

    TEST (State, AcceptsTheRootTagInAnyLetterCaseAndLengthsLongerThanTheBlock)
    {
        Processor processor;
        const auto lowerCase = blockWithAttributes ("Input=\"1.0\"", "ostrevaneqb4t7");
        processor.setStateInformation (lowerCase.getData(), static_cast<int> (lowerCase.getSize()));
        EXPECT_EQ (processor.inputParam->get(), 20.0f);

        auto overlong = blockWithAttributes ("Output=\"0.0\"");
        // This overwrites the stored length field at offset 4 with a length longer than the block,
        // which the reader cuts to the block.
        overlong.copyFrom ("\xff\xff\x00\x00", 4, 4);
        processor.setStateInformation (overlong.getData(), static_cast<int> (overlong.getSize()));
        EXPECT_EQ (processor.outputParam->get(), -20.0f);
    }

    TEST (State, AppliesAttributesInDocumentOrder)
    {
        Processor processor;
        const auto block = blockWithAttributes ("Bypass=\"1\" Input=\"1.0\" Deep=\"1\"");
        ChangeCounter counter (processor);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        // The notifications follow attribute order: Bypass (8), then Input (0), then Deep (2).
        EXPECT_EQ (counter.changed, (std::vector<int> { 8, 0, 2 }));
    }
} // namespace
} // namespace qb4t7

namespace qb4t7
{
namespace
{
    TEST (State, AnExponentPastAnIntReadsAsTheInfinityItMeans)
    {
        // Found by the state fuzzer: Input="0.300e020910010929" overflowed the framework's
        // number reader. The block is otherwise sound, so it loads, with Input at its top.
        const auto file = juce::File (qb4t7::paths::sourceDir).getChildFile ("tests/fuzz/corpus/state/found-exponent-past-an-int");
        juce::MemoryBlock block;
        // The corpus file must exist under the source directory; otherwise the test stops here.
        ASSERT_TRUE (file.loadFileAsData (block));

        Processor processor;
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        // A refused block would leave Input at its fresh -8.0 dB, so the top value shows that the
        // block was applied.
        EXPECT_EQ (texts (processor).at ("Input"), "20.0 dB");
        EXPECT_EQ (texts (processor).at ("Output"), "8.0 dB");
    }
} // namespace
} // namespace qb4t7
