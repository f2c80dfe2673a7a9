// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The state block's reader and writer on their own; StateTests.cpp applies blocks to the
// processor.
#include "StateBlocks.h"
#include "model/StateBlock.h"

#include <gtest/gtest.h>

namespace qb4t7
{
namespace
{
    using Attributes = std::vector<StateBlock::Attribute>;

    // Wraps StateBlock::read for a whole MemoryBlock; read takes an int size, so the block's size
    // is narrowed here.
    std::optional<StateBlock::Root> readBlock (const juce::MemoryBlock& block)
    {
        return StateBlock::read (block.getData(), static_cast<int> (block.getSize()));
    }

    // Copies raw bytes into a MemoryBlock, so the writer's output compares with EXPECT_EQ against
    // framework blocks.
    juce::MemoryBlock memoryBlockOf (const std::vector<char>& bytes) { return { bytes.data(), bytes.size() }; }

    /** The framework's own writer: an element with double attributes, framed as XML in binary. */
    juce::MemoryBlock frameworkBlock (const std::vector<std::pair<std::string_view, double>>& attributes)
    {
        // The reference block uses the same root tag that the tests pass to StateBlock::write, so
        // the two blocks can match byte for byte.
        juce::XmlElement xml ("OstrevaneQB4T7");
        for (const auto& [name, value] : attributes)
            xml.setAttribute (juce::String (std::string (name)), value);

        juce::MemoryBlock block;
        // copyXmlToBinary is the framework's own framing of the XML text; StateBlock::write must
        // reproduce it exactly.
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    TEST (StateBlock, WritesTheFrameworksBlockAndReadsItBack)
    {
        // The writer takes doubles and writes whole numbers with a trailing ".0". Input is written
        // with 15 significant digits.
        const auto block = memoryBlockOf (StateBlock::write ("OstrevaneQB4T7", { { "Input", 0.300000011920929 }, { "Mix", 1.0 }, { "Deep", 0.0 } }));

        const auto expected = StateBlocks::withAttributes (R"(Input="0.300000011920929" Mix="1.0" Deep="0.0")");
        EXPECT_EQ (block, expected) << block.toString();

        // Reading back yields the tag and the attribute values as text, not numbers, in document
        // order.
        const auto root = readBlock (block);
        ASSERT_TRUE (root.has_value());
        EXPECT_EQ (root->tag, "OstrevaneQB4T7");
        EXPECT_EQ (root->attributes, (Attributes { { "Input", "0.300000011920929" }, { "Mix", "1.0" }, { "Deep", "0.0" } }));
    }

    // Each value goes through both writers, and the blocks must be equal, so any difference in
    // number formatting shows up.
    TEST (StateBlock, WritesEveryValueAStateCanHoldAsTheFrameworkDoes)
    {
        // Every legal normalised value of every parameter (the grids of 400 and 1000 steps, and
        // 0 and 1), widened from single precision as the state takes them, then values of every
        // decade the writer distinguishes.
        std::vector<double> values;
        for (const auto& grid : StateBlocks::grids)
            for (int k = 0; k <= grid.steps; ++k)
                values.push_back (static_cast<double> (static_cast<float> (k) / static_cast<float> (grid.steps)));

        // A fixed seed keeps the random values the same on every run.
        juce::Random random (42);
        for (const auto decade : { 1.0e-5, 1.0e-4, 1.0e-3, 1.0e-2, 0.1, 1.0, 10.0, 1.0e2, 1.0e3, 1.0e4, 1.0e5 })
            for (int i = 0; i < 200; ++i)
                values.push_back (decade * (1.0 + 9.0 * random.nextDouble()) * (i % 2 == 0 ? 1.0 : -1.0));

        for (const auto value : values)
            ASSERT_EQ (memoryBlockOf (StateBlock::write ("OstrevaneQB4T7", { { "Input", value } })), frameworkBlock ({ { "Input", value } }))
                << juce::String (value, 20);
    }

    TEST (StateBlock, RefusesWhatIsNotAWellFormedBlock)
    {
        auto cases = StateBlocks::unreadableCases();

        for (const auto& block : StateBlocks::fuzzerRegressions())
            cases.push_back ({ "found by the fuzzer", block });

        for (const auto& c : cases)
            EXPECT_FALSE (readBlock (c.block).has_value()) << c.name;

        // A null pointer with a nonzero size, and a negative size, are both refused before any
        // byte is read.
        EXPECT_FALSE (StateBlock::read (nullptr, 100).has_value());
        EXPECT_FALSE (StateBlock::read (StateBlocks::freshDocument, -1).has_value());
    }

    TEST (StateBlock, ReadsTheRootsAttributesInOrderWithReferencesReplaced)
    {
        // Every readable case must parse; the named cases below also check exactly what was read.
        for (const auto& c : StateBlocks::readableCases())
            EXPECT_TRUE (readBlock (c.block).has_value()) << c.name;

        struct Case
        {
            const char* name;
            const char* tag;
            Attributes attributes;
        };

        // The expected values show that references are replaced, that both copies of a repeated
        // attribute are kept in order, that the tag keeps its letter case, that UTF-8 bytes pass
        // through unchanged, and that text and child elements add no attributes.
        const Case cases[] = {
            { "references", "OstrevaneQB4T7", { { "Input", "0.5" }, { "Output", "0.75" }, { "Gain", "&<>\"'&" } } },
            { "single-quotes-and-spaces", "OstrevaneQB4T7", { { "Input", "0.5" }, { "Output", "0.25" } } },
            { "text-and-children", "OstrevaneQB4T7", { { "Input", "0.5" } } },
            { "repeated-attribute", "OstrevaneQB4T7", { { "Mix", "0.5" }, { "Mix", "0.1" } } },
            { "root-tag-lower-case", "ostrevaneqb4t7", { { "Input", "1.0" } } },
            { "characters-beyond-ascii", "OstrevaneQB4T7", { { "\xc3\xa9t\xc3\xa9", "\xe2\x82\xac" }, { "Input", "0.5" } } },
        };

        const auto readable = StateBlocks::readableCases();

        for (const auto& c : cases)
        {
            const auto found = std::find_if (readable.begin(), readable.end(), [&] (const auto& r)
                                             { return r.name == c.name; });
            // A case name missing from readableCases fails here instead of being skipped silently.
            ASSERT_NE (found, readable.end()) << c.name;

            const auto root = readBlock (found->block);
            ASSERT_TRUE (root.has_value()) << c.name;
            EXPECT_EQ (root->tag, c.tag) << c.name;
            EXPECT_EQ (root->attributes, c.attributes) << c.name;
        }
    }

    TEST (StateBlock, ReadsUpTo64KiBAndTheTextUpToItsZeroByte)
    {
        const auto limit = StateBlock::largestSize;
        ASSERT_EQ (limit, 64 * 1024);

        // A block of exactly the limit: unknown attributes, then Input with zeros to fit.
        const auto bare = static_cast<int> (StateBlocks::withAttributes (R"(Input="1.0")").getSize());
        // Each "x=\"\" " adds 5 bytes, and the remainder is made up with zeros after "1.0", which
        // leave the value unchanged. For example, if limit − bare were 65343, that gives 13068
        // copies and 3 zeros, so the size is bare + 65340 + 3 = limit.
        const auto atLimit = StateBlocks::withAttributes (juce::String::repeatedString ("x=\"\" ", (limit - bare) / 5)
                                                          + "Input=\"1.0" + juce::String::repeatedString ("0", (limit - bare) % 5) + "\"");
        ASSERT_EQ (atLimit.getSize(), static_cast<size_t> (limit));

        const auto root = readBlock (atLimit);
        ASSERT_TRUE (root.has_value());
        EXPECT_EQ (root->attributes.back().name, "Input");

        auto overLimit = atLimit;
        // One extra byte makes the block limit + 1 bytes, which is refused.
        overLimit.append ("", 1);
        EXPECT_FALSE (readBlock (overLimit).has_value());

        // The stored length: the limit itself is read (and cut to the block), one more is not.
        auto small = StateBlocks::withAttributes (R"(Input="1.0")");
        // Only the stored length field changes; the block stays small, so a stored length of up to
        // the limit is cut to the block.
        StateBlocks::setStoredLength (small, static_cast<juce::uint32> (limit));
        EXPECT_TRUE (readBlock (small).has_value());
        StateBlocks::setStoredLength (small, static_cast<juce::uint32> (limit + 1));
        EXPECT_FALSE (readBlock (small).has_value());

        // A zero byte ends the text; what follows it is not read.
        const juce::String text = R"(<OstrevaneQB4T7 Input="1.0"/>)";
        juce::MemoryBlock withZero;
        withZero.append ("VC2!", 4);
        // The stored length covers the text plus the zero byte and the five '<' after it; the
        // reader stops at the zero.
        const auto length = static_cast<int> (text.getNumBytesAsUTF8()) + 6;
        // This copies the int's four bytes in the machine's native byte order.
        withZero.append (&length, 4);
        withZero.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        withZero.append ("\0<<<<<", 6);
        const auto cut = readBlock (withZero);
        ASSERT_TRUE (cut.has_value());
        EXPECT_EQ (cut->attributes, (Attributes { { "Input", "1.0" } }));
    }
} // namespace
} // namespace qb4t7
