// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// The flush-to-zero mode on the architecture the tests were built for (scripts/cross-test.sh
// runs them on the others, under the emulator): the mode's own bit on x86, ARM64 and 32-bit
// ARM, where turning it on flushes a denormal result and a denormal operand to zero and turning
// it off brings them back; and where there is no such mode (the x87), it never reads as on.
#include "EngineHarness.h"
#include "dsp/FlushToZero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qb4t7
{
namespace
{
    /** The mode as the test found it, restored after it: it belongs to the test's thread. */
    struct ModeRestorer
    {
        ~ModeRestorer()
        {
            if (wasOn)
                FlushToZero::turnOn();
            else
                FlushToZero::turnOff();
        }

        const bool wasOn = FlushToZero::isOn();
    };

    template <typename T>
    struct Denormals
    {
        // volatile: computed when the test runs, in the mode it sets, not by the compiler.
        static T halfOfSmallest()
        {
            volatile T smallest = std::numeric_limits<T>::min();
            volatile T half = T (0.5);
            return smallest * half;
        }

        static T denormalTimesOne()
        {
            volatile T denormal = std::numeric_limits<T>::denorm_min() * T (4);
            volatile T one = T (1);
            return denormal * one;
        }
    };

    template <typename T>
    void expectFlushing (bool on)
    {
        SCOPED_TRACE (on ? "on" : "off");
        const auto result = Denormals<T>::halfOfSmallest();
        const auto operand = Denormals<T>::denormalTimesOne();

        if (on)
        {
            EXPECT_EQ (result, T (0));
            EXPECT_EQ (operand, T (0));
        }
        else
        {
            EXPECT_EQ (std::fpclassify (result), FP_SUBNORMAL);
            EXPECT_EQ (std::fpclassify (operand), FP_SUBNORMAL);
        }
    }

    TEST (FlushToZero, TurningTheModeOnFlushesDenormalResultsAndOperandsAndOffKeepsThem)
    {
        const ModeRestorer restorer;

        FlushToZero::turnOff();
        EXPECT_FALSE (FlushToZero::isOn());
        expectFlushing<float> (false);
        expectFlushing<double> (false);

        FlushToZero::turnOn();

        if (! FlushToZero::supported)
        {
            // The x87 keeps denormals whatever is asked, and the mode says so.
            EXPECT_FALSE (FlushToZero::isOn());
            return;
        }

        EXPECT_TRUE (FlushToZero::isOn());
        expectFlushing<float> (true);
        expectFlushing<double> (true);

        FlushToZero::turnOff();
        EXPECT_FALSE (FlushToZero::isOn());
        expectFlushing<float> (false);
    }

    TEST (FlushToZero, TheEngineTurnsTheModeOnInTheThreadThatProcesses)
    {
        const ModeRestorer restorer;
        FlushToZero::turnOff();

        test::EngineHarness harness (2);
        auto audio = test::noise (2, 512, 0.5, 3);
        harness.run (audio, 512);

        EXPECT_EQ (FlushToZero::isOn(), FlushToZero::supported);
    }
} // namespace
} // namespace qb4t7
