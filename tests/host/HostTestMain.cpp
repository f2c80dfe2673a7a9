// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The host-level tests run on the message thread, as a DAW creates plug-ins, negotiates
// buses, loads state and opens editors there.
#include "HostFixture.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto result = RUN_ALL_TESTS();
    qb4t7::host::HostFixture::shutDownSharedHost();
    return result;
}
