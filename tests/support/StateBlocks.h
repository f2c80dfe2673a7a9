// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string>
#include <vector>

namespace qb4t7
{
/** Every state block the tests hand the plug-in, valid or not: the named cases (unit tests,
    the fuzzers' seed corpus), and seeded random ones (the soak, the concurrency test).
    It frames blocks by hand, so it knows nothing of the plug-in's own reader or writer.
*/
class StateBlocks
{
public:
    /** The text of a fresh instance's block. */
    static const char* const freshDocument;

    /** A parameter by ID, with the grid its legal normalised values lie on (k / steps). */
    struct Grid
    {
        const char* id;
        int steps;
    };

    /** The nine parameters, in the plug-in's creation order. */
    static const std::array<Grid, 9> grids;

    using Values = std::array<float, 9>;

    /** "VC2!", the text's length, the text and a zero byte, as the framework frames it. */
    static juce::MemoryBlock frame (const juce::String& text);

    /** The same around bytes that need not be valid UTF-8. */
    static juce::MemoryBlock frameBytes (const std::string& text);

    /** The framed document of one empty root element with the given attributes text. */
    static juce::MemoryBlock withAttributes (const juce::String& attributes, const juce::String& tag = "OstrevaneQB4T7");

    /** Overwrites the stored length (the 32 bits after the magic). */
    static void setStoredLength (juce::MemoryBlock& block, juce::uint32 length);

    /** A block of the given size or up to four bytes more: the given attributes last, after
        as many unknown attributes as fill the rest.
    */
    static juce::MemoryBlock padded (int size, const juce::String& lastAttributes);

    struct Named
    {
        std::string name;
        juce::MemoryBlock block;
    };

    /** Blocks that must change nothing at all, each named for what is wrong with it: the
        unreadable ones, and well-formed ones that hold nothing of this plug-in's (another
        root tag, no attributes, only unknown attribute names).
    */
    static std::vector<Named> refusedCases();

    /** Blocks that are not well-formed state blocks at all (the reader refuses them). */
    static std::vector<Named> unreadableCases();

    /** Blocks that load, with values or a layout out of the ordinary. */
    static std::vector<Named> readableCases();

    /** The blocks the state fuzzer found breaking the framework's XML reader (regression-*
        files of the seed corpus): all refused.
    */
    static const std::vector<juce::MemoryBlock>& fuzzerRegressions();

    /** Values on every parameter's grid. */
    static Values randomValues (juce::Random& random);

    /** A well-formed block with the given normalised values. */
    static juce::MemoryBlock valid (const Values& values);

    /** A block that must be refused whole: wrong magic, no length, too short, not XML,
        another root tag, random bytes, nothing, an oversized one, or one of the named
        refused cases and fuzzer findings.
    */
    static juce::MemoryBlock refused (juce::Random& random, const juce::MemoryBlock& validBlock);

    /** Anything a damaged preset or another host may hand over: a refused block, the block
        cut or bit-flipped or scrambled anywhere, a stored length past its end, or (setting
        valuesOnly) a readable document with values out of range or not numbers at all.
    */
    static juce::MemoryBlock damaged (juce::Random& random, const juce::MemoryBlock& validBlock, bool& valuesOnly);
};
} // namespace qb4t7
