// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// Arbitrary bytes handed to setStateInformation, as a host hands back whatever its project
// file holds. Whatever the bytes, every parameter stays legal, a block whose frame is broken
// changes nothing, and the state the plug-in then writes loads back to the same values, into
// itself and into a second instance.
#include "FuzzChecks.h"
#include "processor/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI runtime;
    qb4t7::Processor processor;
    qb4t7::Processor secondInstance;
};

Fixture& fixture()
{
    // Made once and kept for the whole run: the parameters carry over from one input to the
    // next, as they do in a host that loads one preset after another. Released at exit, so the
    // framework's leak detector finds nothing left over.
    static const auto f = std::make_unique<Fixture>();
    return *f;
}

/** The frame every loadable block has: more than 8 bytes, the magic, a positive length. */
bool hasLoadableFrame (const std::uint8_t* data, size_t size)
{
    return size > 8 && std::memcmp (data, "VC2!", 4) == 0
           && static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (data + 4)) > 0;
}

void checkWrittenFrame (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    const auto size = block.getSize();

    if (size < 9 || std::memcmp (bytes, "VC2!", 4) != 0)
        qb4t7::fuzz::fail ("the written state has no frame");

    if (juce::ByteOrder::littleEndianInt (bytes + 4) != static_cast<juce::uint32> (size - 9))
        qb4t7::fuzz::fail ("the written state's length is not its size minus 9");

    if (bytes[size - 1] != 0)
        qb4t7::fuzz::fail ("the written state does not end with a zero byte");
}
} // namespace

// libFuzzer's entry point, called once per input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using namespace qb4t7::fuzz;

    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return 0;

    auto& f = fixture();
    const auto before = normalisedValues (f.processor);

    f.processor.setStateInformation (data, static_cast<int> (size));
    checkParametersAreLegal (f.processor);

    const auto loaded = normalisedValues (f.processor);

    if (! hasLoadableFrame (data, size) && loaded != before)
        fail ("a block without a loadable frame changed the state");

    juce::MemoryBlock written;
    f.processor.getStateInformation (written);
    checkWrittenFrame (written);

    f.secondInstance.setStateInformation (written.getData(), static_cast<int> (written.getSize()));
    checkParametersAreLegal (f.secondInstance);

    if (normalisedValues (f.secondInstance) != loaded)
        fail ("the written state loads into a second instance as other values");

    f.processor.setStateInformation (written.getData(), static_cast<int> (written.getSize()));

    if (normalisedValues (f.processor) != loaded)
        fail ("the written state changes the instance that wrote it");

    return 0;
}
