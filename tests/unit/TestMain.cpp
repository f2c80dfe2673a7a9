// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "TolerantXErrors.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// One JUCE runtime (message manager, desktop) for the whole test process: the editor and
// look-and-feel tests need it, and it costs the engine tests nothing.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // Some editor tests put a window on screen (under Xvfb, which runs no window manager).
    qb4t7::test::installTolerantXErrorHandler();
    return RUN_ALL_TESTS();
}
