// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// Writes the fuzzers' seed corpus: the state blocks of the tests' one generator (the fresh
// block, every named refused and readable case), and texts a user types into a value field.
// Run again after changing the cases, and commit the files:
//   cmake --build build --target qb4t7_write_corpus && build/tests/fuzz/qb4t7_write_corpus
// The regression-* and found-* files are inputs the fuzzers found that once crashed or hung
// the plug-in (regression-* are refused, found-* load); they are kept byte for byte, and
// only written here when a named case carries the same name.
#include "SourcePaths.h"
#include "StateBlocks.h"

#include <cstring>
#include <iostream>
#include <string>

namespace
{
// Blocks larger than this stay out of the corpus: libFuzzer sizes every input it makes up
// after the largest seed, and a 64 KiB seed would slow the whole search.
constexpr size_t largestSeed = 4096;

const std::pair<const char*, const char*> labelTexts[] = {
    { "decibels", "-3.5 dB" },
    { "plain", "12" },
    { "too-large", "50" },
    { "too-small", "-50" },
    { "decimal-comma", "0,5" },
    { "not-a-number", "abc" },
    { "empty", "" },
    { "nan", "nan" },
    { "infinity", "-inf" },
    { "exponent", "1e30" },
    { "huge-exponent", "1e999999999" },
    { "exponent-past-an-int", "0,5e4294967296" },
    { "whole-number-past-an-int", "-2147483648" },
    { "minus-zero", "-0" },
    { "percent", "37.5 %" },
    { "spaces", "  7.25  " },
    { "leading-plus", "+4.4" },
};

bool write (const juce::File& file, const void* data, size_t size)
{
    // The framework deletes a file it is asked to replace with nothing.
    const auto written = size > 0 ? file.replaceWithData (data, size) : (file.deleteFile() && file.create().wasOk());

    if (written)
        return true;

    std::cerr << "cannot write " << file.getFullPathName() << "\n";
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    const auto corpus = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File (qb4t7::paths::sourceDir).getChildFile ("tests/fuzz/corpus");
    const auto stateFolder = corpus.getChildFile ("state");
    const auto labelFolder = corpus.getChildFile ("label");

    if (! stateFolder.createDirectory() || ! labelFolder.createDirectory())
        return 1;

    auto cases = qb4t7::StateBlocks::refusedCases();

    for (auto& c : qb4t7::StateBlocks::readableCases())
        cases.push_back (std::move (c));

    for (const auto& c : cases)
        if (c.block.getSize() <= largestSeed && ! write (stateFolder.getChildFile (c.name), c.block.getData(), c.block.getSize()))
            return 1;

    for (const auto& [name, text] : labelTexts)
        if (! write (labelFolder.getChildFile (name), text, std::strlen (text)))
            return 1;

    const auto manyDigits = "0." + std::string (200, '3');

    if (! write (labelFolder.getChildFile ("many-digits"), manyDigits.data(), manyDigits.size()))
        return 1;

    return 0;
}
