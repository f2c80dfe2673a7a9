// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "StateBlocks.h"
#include "SourcePaths.h"

#include <cstring>
#include <iterator>

namespace qb4t7
{
// Input and Output hold the nearest floats to 0.3 and 0.7, printed at double precision. The space
// after the declaration matches the declaration used below.
const char* const StateBlocks::freshDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                               "<OstrevaneQB4T7 Input=\"0.300000011920929\" Output=\"0.699999988079071\" "
                                               "Mix=\"1.0\" MeterType=\"1.0\" Deep=\"0.0\" Relaxed=\"0.0\" DualMono=\"0.0\" "
                                               "Negative=\"0.0\" Bypass=\"0.0\"/>";

// With steps 400, Input's legal values are k / 400, so 0.3 is k = 120. A parameter with steps 1
// takes only 0 or 1.
const std::array<StateBlocks::Grid, 9> StateBlocks::grids { {
    { "Input", 400 },
    { "Output", 400 },
    { "Deep", 1 },
    { "Relaxed", 1 },
    { "DualMono", 1 },
    { "Negative", 1 },
    { "Mix", 1000 },
    { "MeterType", 1 },
    { "Bypass", 1 },
} };

namespace
{
    // The same declaration text as freshDocument's, trailing space included.
    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    // One past the largest block the plug-in reads at all (64 KiB).
    constexpr int oversized = 64 * 1024 + 1;
} // namespace

juce::MemoryBlock StateBlocks::frame (const juce::String& text)
{
    // The stored length counts UTF-8 bytes, not characters: "é" adds 2.
    return frameBytes (text.toStdString());
}

juce::MemoryBlock StateBlocks::frameBytes (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    // OutputStream::writeInt writes little-endian. The length leaves out the zero byte written
    // after the text, so "<a/>" gives a 13-byte block with stored length 4.
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock StateBlocks::withAttributes (const juce::String& attributes, const juce::String& tag)
{
    return frame (declaration + "<" + tag + " " + attributes + "/>");
}

void StateBlocks::setStoredLength (juce::MemoryBlock& block, juce::uint32 length)
{
    // The length is stored little-endian whatever the machine's order, as writeInt stores it. The
    // block needs at least the 8 header bytes.
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
    std::memcpy (juce::addBytesToPointer (block.getData(), 4), &littleEndian, sizeof (littleEndian));
}

juce::MemoryBlock StateBlocks::padded (int size, const juce::String& lastAttributes)
{
    const auto frameAndTags = static_cast<int> (withAttributes (lastAttributes).getSize());
    const juce::String filler = "x=\"\" "; // an unknown attribute
    // Each filler adds 5 bytes, and this rounds up. With a bare block of 77 bytes and size 100,
    // count = (100 - 77 + 4) / 5 = 5, which gives 102 bytes. When size is below the bare block, no
    // filler is added and the block stays larger than size.
    const auto count = juce::jmax (0, (size - frameAndTags + filler.length() - 1) / filler.length());
    return withAttributes (juce::String::repeatedString (filler, count) + lastAttributes);
}

std::vector<StateBlocks::Named> StateBlocks::refusedCases()
{
    // The unreadable cases come first, then the well-formed ones that carry nothing of this
    // plug-in's.
    auto cases = unreadableCases();

    for (auto& c : std::vector<Named> {
             { "another-root-tag", withAttributes ("Input=\"1.0\"", "SomeOtherPlugin") },
             { "root-tag-with-prefix", withAttributes ("Input=\"1.0\"", "XOstrevaneQB4T7") },
             { "root-without-attributes", withAttributes ("") },
             { "attribute-names-in-other-case", withAttributes ("input=\"1.0\" BYPASS=\"1.0\" mix=\"0.0\"") },
             { "unknown-attributes", withAttributes ("Gain=\"1.0\" Threshold=\"0.0\"") },
         })
        cases.push_back (std::move (c));

    return cases;
}

std::vector<StateBlocks::Named> StateBlocks::unreadableCases()
{
    auto eightBytes = withAttributes ("Input=\"1.0\"");
    // This keeps only the magic and the length, with no text after them.
    eightBytes.setSize (8);
    auto wrongMagic = withAttributes ("Input=\"1.0\"");
    static_cast<char*> (wrongMagic.getData())[2] = '3';
    auto zeroLength = withAttributes ("Input=\"1.0\"");
    // The stored length is written over an otherwise intact block.
    setStoredLength (zeroLength, 0);
    auto negativeLength = withAttributes ("Input=\"1.0\"");
    // Read as a signed 32-bit length, this is -1.
    setStoredLength (negativeLength, 0xffffffffu);
    auto cutInDeclaration = withAttributes ("Input=\"1.0\" Output=\"1.0\"");
    // The 8 header bytes plus 22 bytes of text end inside the 39-character declaration.
    cutInDeclaration.setSize (30);
    auto lengthOverTheLimit = withAttributes ("Input=\"1.0\"");
    // The block itself stays small, but its stored length claims 64 KiB + 1.
    setStoredLength (lengthOverTheLimit, static_cast<juce::uint32> (oversized));

    // frameBytes puts the non-UTF-8 bytes of the last cases into the block as written.
    return {
        { "eight-bytes", eightBytes },
        { "wrong-magic", wrongMagic },
        { "zero-length", zeroLength },
        { "negative-length", negativeLength },
        { "text-cut-in-declaration", cutInDeclaration },
        { "stored-length-over-the-limit", lengthOverTheLimit },
        { "block-over-the-limit", padded (oversized, "Input=\"1.0\"") },
        { "not-xml", frame ("this is not xml at all") },
        { "unterminated-element", frame ("<OstrevaneQB4T7 Input=\"1.0\"") },
        { "entities-and-comments", frame (declaration + "<!-- c --><OstrevaneQB4T7 Input=\"&#48;.5\" Mix=\"&amp;\"/>") },
        { "comment-inside-the-root", frame (declaration + "<OstrevaneQB4T7 Input=\"1.0\"><!-- c --></OstrevaneQB4T7>") },
        { "cdata-inside-the-root", frame (declaration + "<OstrevaneQB4T7 Input=\"1.0\"><![CDATA[x]]></OstrevaneQB4T7>") },
        { "document-type", frame (declaration + "<!DOCTYPE x><OstrevaneQB4T7 Input=\"1.0\"/>") },
        { "second-declaration", frame (declaration + declaration + "<OstrevaneQB4T7 Input=\"1.0\"/>") },
        { "unknown-entity", withAttributes ("Input=\"&one;\"") },
        { "reference-without-semicolon", withAttributes ("Input=\"&amp 1\"") },
        { "character-reference-to-zero", withAttributes ("Input=\"&#0;1\"") },
        { "character-reference-past-unicode", withAttributes ("Input=\"&#x110000;\"") },
        { "empty-character-reference", withAttributes ("Input=\"&#x;1\"") },
        { "unquoted-value", withAttributes ("Input=1.0 Output=\"0.0\"") },
        { "less-than-in-a-value", withAttributes ("Input=\"<1\"") },
        { "attribute-without-value", withAttributes ("Input Output=\"0.0\"") },
        { "closing-tag-of-another-element", frame (declaration + "<OstrevaneQB4T7 Input=\"1.0\"><a></b></OstrevaneQB4T7>") },
        { "text-after-the-root", frame (declaration + "<OstrevaneQB4T7 Input=\"1.0\"/> x") },
        { "second-root", frame (declaration + "<OstrevaneQB4T7 Input=\"1.0\"/><OstrevaneQB4T7 Output=\"1.0\"/>") },
        { "invalid-utf8-in-a-value", frameBytes (declaration.toStdString() + "<OstrevaneQB4T7 Input=\"1.0\" X=\"\xc3\x28\"/>") },
        { "overlong-utf8-in-a-value", frameBytes (declaration.toStdString() + "<OstrevaneQB4T7 Input=\"1.0\" X=\"\xc0\xae\"/>") },
        { "regression-entity-read-as-elements-overruns-the-text", frame (declaration + "<OstrevaneQB4T7 Input=\"1.0\">&<X>&#x;</OstrevaneQB4T7>") },
    };
}

std::vector<StateBlocks::Named> StateBlocks::readableCases()
{
    auto longerThanTheBlock = withAttributes ("Output=\"0.0\"");
    // 65535 is past this block's end but still under the 64 KiB limit.
    setStoredLength (longerThanTheBlock, 0xffff);

    return {
        { "fresh", frame (freshDocument) },
        { "length-longer-than-block", longerThanTheBlock },
        { "root-tag-lower-case", withAttributes ("Input=\"1.0\"", "ostrevaneqb4t7") },
        { "only-input", withAttributes ("Input=\"0.5\"") },
        { "values-out-of-range", withAttributes ("Input=\"1.7\" Output=\"-3\" Mix=\"1e999\" MeterType=\"7\" Bypass=\"0.5\"") },
        { "values-not-numbers", withAttributes ("Input=\"abc\" Output=\"\" Mix=\"nan\" MeterType=\"-inf\" Deep=\"inf\" Negative=\"1e999\"") },
        { "values-between-steps", withAttributes ("Input=\"0.51234\" Output=\"0.123456\" Mix=\"0.3751\" MeterType=\"0.49\" Bypass=\"0.49\"") },
        { "repeated-attribute", withAttributes ("Mix=\"0.5\" Mix=\"0.1\"") },
        { "document-order", withAttributes ("Bypass=\"1\" Input=\"1.0\" Deep=\"1\"") },
        { "child-element", frame (declaration + "<OstrevaneQB4T7 Input=\"1.0\"><Child/></OstrevaneQB4T7>") },
        { "exponent-past-an-int", withAttributes ("Input=\"0.5e4294967296\" Output=\"5e-77777777777\"") },
        { "references", withAttributes ("Input=\"&#48;.5\" Output=\"0&#x2E;75\" Gain=\"&amp;&lt;&gt;&quot;&apos;&AMP;\"") },
        { "single-quotes-and-spaces", frame ("\r\n <?xml version='1.0'?>\n<OstrevaneQB4T7\tInput = '0.5'\nOutput='0.25' ></OstrevaneQB4T7 >\n") },
        { "without-declaration", frame ("<OstrevaneQB4T7 Input=\"0.5\"/>") },
        { "text-and-children", frame (declaration + "<OstrevaneQB4T7 Input=\"0.5\">a &amp; b<c d='1'><e/>f</c></OstrevaneQB4T7>") },
        { "characters-beyond-ascii", withAttributes (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9=\"\xe2\x82\xac\" Input=\"0.5\"")) },
    };
}

const std::vector<juce::MemoryBlock>& StateBlocks::fuzzerRegressions()
{
    // The corpus is read once, on the first call, and shared by every later call. Files that fail
    // to load are left out, and a missing folder gives an empty list.
    static const auto blocks = []
    {
        std::vector<juce::MemoryBlock> result;
        const auto corpus = juce::File (qb4t7::paths::sourceDir).getChildFile ("tests/fuzz/corpus/state");

        // Only files directly in the folder are searched, not those in subfolders.
        for (const auto& file : corpus.findChildFiles (juce::File::findFiles, false, "regression-*"))
        {
            juce::MemoryBlock block;

            if (file.loadFileAsData (block))
                result.push_back (block);
        }

        return result;
    }();

    return blocks;
}

StateBlocks::Values StateBlocks::randomValues (juce::Random& random)
{
    Values values {};

    for (size_t i = 0; i < grids.size(); ++i)
        values[i] = static_cast<float> (random.nextInt (grids[i].steps + 1)) / static_cast<float> (grids[i].steps);

    return values;
}

juce::MemoryBlock StateBlocks::valid (const Values& values)
{
    juce::XmlElement xml ("OstrevaneQB4T7");

    for (size_t i = 0; i < grids.size(); ++i)
        xml.setAttribute (grids[i].id, static_cast<double> (values[i]));

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::MemoryBlock StateBlocks::refused (juce::Random& random, const juce::MemoryBlock& validBlock)
{
    // Cases 0 and 1 change this copy, so validBlock needs at least 8 bytes.
    auto block = validBlock;
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    // Case 8 falls to default and returns an empty block.
    switch (random.nextInt (9))
    {
        case 0: // wrong magic
            // The mask lies in 1 to 255, so the chosen magic byte always changes.
            bytes[random.nextInt (4)] ^= static_cast<juce::uint8> (1 + random.nextInt (255));
            return block;
        case 1: // stored length 0 or negative
            // The second choice sets the top bit, so the length reads as negative.
            setStoredLength (block, random.nextBool() ? 0u : 0x80000000u + static_cast<juce::uint32> (random.nextInt (1000)));
            return block;
        case 2: // no more than the header
            // This gives 0 to 8 bytes: at most the magic and the length.
            block.setSize (static_cast<size_t> (random.nextInt (9)));
            return block;
        case 3: // header, then bytes that are not XML
        {
            juce::MemoryOutputStream out;
            out.write ("VC2!", 4);
            const auto length = 1 + random.nextInt (300);
            out.writeInt (length);
            // The text never starts with '<', so it cannot begin an element.
            out.writeByte ('x');

            for (int i = 1; i < length; ++i)
                out.writeByte (static_cast<char> (random.nextInt (256)));

            out.writeByte (0);
            return out.getMemoryBlock();
        }
        case 4: // a well-formed document of another plug-in
        {
            juce::XmlElement xml (random.nextBool() ? "OstrevaneQB4T8" : "PluginState");

            for (const auto& grid : grids)
                xml.setAttribute (grid.id, random.nextDouble());

            juce::MemoryBlock other;
            juce::AudioProcessor::copyXmlToBinary (xml, other);
            return other;
        }
        case 5: // random bytes
        {
            juce::MemoryBlock noise (static_cast<size_t> (1 + random.nextInt (400)));
            random.fillBitsRandomly (noise.getData(), noise.getSize());
            // 'X' in the first byte rules out the "VC2!" magic.
            static_cast<char*> (noise.getData())[0] = 'X';
            return noise;
        }
        case 6: // a block the state fuzzer found breaking the XML reader
        {
            const auto& found = fuzzerRegressions();
            // An empty corpus yields an empty block, which must be refused as well.
            return found.empty() ? juce::MemoryBlock() : found[static_cast<size_t> (random.nextInt (static_cast<int> (found.size())))];
        }
        case 7: // one of the named cases
        {
            // All the named cases are rebuilt on each pick.
            const auto cases = refusedCases();
            return cases[static_cast<size_t> (random.nextInt (static_cast<int> (cases.size())))].block;
        }
        default: // empty
            return {};
    }
}

juce::MemoryBlock StateBlocks::damaged (juce::Random& random, const juce::MemoryBlock& validBlock, bool& valuesOnly)
{
    // Reset first, so that every case but the readable one leaves valuesOnly false.
    valuesOnly = false;

    // Cases 5 and 6 both fall to default, so about two draws in seven give a readable document.
    switch (random.nextInt (7))
    {
        case 0:
            return refused (random, validBlock);
        case 1: // cut anywhere
        {
            auto block = validBlock;
            // The new size lies in [0, size - 1], so the block always loses its end. validBlock
            // must not be empty.
            block.setSize (static_cast<size_t> (random.nextInt (static_cast<int> (validBlock.getSize()))));
            return block;
        }
        case 2: // a few bits flipped
        {
            auto block = validBlock;
            auto* bytes = static_cast<juce::uint8*> (block.getData());

            // One to eight flips. The same bit may be flipped twice, which leaves that byte
            // unchanged.
            for (int flips = 1 + random.nextInt (8); --flips >= 0;)
                bytes[random.nextInt (static_cast<int> (block.getSize()))] ^= static_cast<juce::uint8> (1 << random.nextInt (8));

            return block;
        }
        case 3: // the frame kept, about one byte in eight of the text scrambled
        {
            auto block = validBlock;

            // Starting at byte 8 keeps the magic and the length, and the trailing zero byte may be
            // scrambled too. A replaced byte can equal the old one.
            for (size_t i = 8; i < block.getSize(); ++i)
                if (random.nextInt (8) == 0)
                    block[i] = static_cast<char> (random.nextInt (256));

            return block;
        }
        case 4: // a stored length far past the end
        {
            auto block = validBlock;
            // This stays below 0x80000000, so the length is positive but far past the end.
            setStoredLength (block, 0x7fffffffu - static_cast<juce::uint32> (random.nextInt (1000)));
            return block;
        }
        default: // a readable document with hostile values, some attributes missing
        {
            valuesOnly = true;
            const char* const texts[] = { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "-1", "2", "1e30", "-1e30", "1e-320", "abc", "", "0x10", "0.5e", "  0.25", "99999999999999999999" };
            // The lower-case tag is one that readableCases shows still loads.
            juce::XmlElement xml (random.nextBool() ? "OstrevaneQB4T7" : "ostrevaneqb4t7");

            for (const auto& grid : grids)
            {
                // Each attribute is missing one time in four. Of the rest, half get hostile text
                // and half a random value in [0, 1).
                if (random.nextInt (4) == 0)
                    continue;

                if (random.nextBool())
                    xml.setAttribute (grid.id, texts[random.nextInt (static_cast<int> (std::size (texts)))]);
                else
                    xml.setAttribute (grid.id, random.nextDouble());
            }

            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (xml, block);
            return block;
        }
    }
}
} // namespace qb4t7
