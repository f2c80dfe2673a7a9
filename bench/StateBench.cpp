// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// The cost of loading the worst state blocks the plug-in still reads (up to 64 KiB), through
// setStateInformation as a host calls it on its message thread. A real block is 212 bytes.
// Run: build/bench/qb4t7_bench --benchmark_filter=state/
#include "StateBlocks.h"
#include "processor/Processor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr size_t largest = 64 * 1024;

/** The root element with its middle repeated to fill the largest block the plug-in reads. */
juce::MemoryBlock filled (const std::string& start, const std::string& repeated, const std::string& end)
{
    std::string text = start;

    while (text.size() + repeated.size() + end.size() + 9 <= largest)
        text += repeated;

    return qb4t7::StateBlocks::frameBytes (text + end);
}

const std::string root = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OstrevaneQB4T7 ";

void stateLoadCost (benchmark::State& state, const juce::MemoryBlock& block)
{
    qb4t7::Processor processor;

    for (auto _ : state)
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    state.counters["bytes"] = static_cast<double> (block.getSize());
}

void realBlock (benchmark::State& state)
{
    qb4t7::Processor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    stateLoadCost (state, block);
}

void unknownAttributes (benchmark::State& state) { stateLoadCost (state, filled (root, "x=\"\" ", "Input=\"1.0\"/>")); }
void repeatedParameter (benchmark::State& state) { stateLoadCost (state, filled (root, "Input=\"1\" ", "/>")); }
void entities (benchmark::State& state) { stateLoadCost (state, filled (root + "x=\"", "&amp;", "\" Input=\"1.0\"/>")); }
void characterReferences (benchmark::State& state) { stateLoadCost (state, filled (root + "Input=\"", "&#48;", "\"/>")); }
void longNumber (benchmark::State& state) { stateLoadCost (state, filled (root + "Input=\"0.", "3", "\"/>")); }
void longExponents (benchmark::State& state) { stateLoadCost (state, filled (root + "Input=\"0.5", "e0000000001", "\"/>")); }
void nestedElements (benchmark::State& state)
{
    std::string opening, closing;

    while (root.size() + 12 + 17 + 9 + opening.size() + closing.size() + 7 <= largest)
    {
        opening += "<a>";
        closing += "</a>";
    }

    stateLoadCost (state, qb4t7::StateBlocks::frameBytes (root + "Input=\"1.0\">" + opening + closing + "</OstrevaneQB4T7>"));
}
} // namespace

BENCHMARK (realBlock)->Name ("state/real block (212 bytes)");
BENCHMARK (unknownAttributes)->Name ("state/64 KiB of unknown attributes");
BENCHMARK (repeatedParameter)->Name ("state/64 KiB of one parameter repeated");
BENCHMARK (entities)->Name ("state/64 KiB of &amp; in one value");
BENCHMARK (characterReferences)->Name ("state/64 KiB of character references in a parameter");
BENCHMARK (longNumber)->Name ("state/a parameter of 64 KiB of digits");
BENCHMARK (longExponents)->Name ("state/a parameter of 64 KiB of long exponents");
BENCHMARK (nestedElements)->Name ("state/64 KiB of nested elements");
