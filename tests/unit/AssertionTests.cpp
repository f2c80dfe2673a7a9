// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// Before any framework header: the build defines the assertion hook on the command line only
// when failed assertions are fatal (a Debug build with QB4T7_FATAL_ASSERTIONS).
#ifdef JUCE_LOG_CURRENT_ASSERTION
constexpr bool assertionsAreFatal = true;
#else
constexpr bool assertionsAreFatal = false;
#endif

#include "ExpectedAssertions.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace qb4t7
{
namespace
{
    // The sanitizer stage counts on this: were the hook missing, every assertion would only
    // be printed and the stage would pass whatever the tests trip.
    TEST (FrameworkAssertions, AnUnexpectedOneStopsTheTestAndAnExpectedOneIsOnlyPrinted)
    {
        if (! assertionsAreFatal)
            GTEST_SKIP() << "failed assertions are fatal only in the Debug sanitizer build";

        // Named, because the hook's commas cannot pass through the death-test macro.
        const auto failAnAssertion = []
        { jassertfalse; };
        GTEST_FLAG_SET (death_test_style, "threadsafe");
        EXPECT_DEATH (failAnAssertion(), "JUCE Assertion failure in AssertionTests.cpp");

        {
            const test::ExpectedAssertions onPurpose;
            jassertfalse;
        }

        EXPECT_EQ (std::getenv (test::ExpectedAssertions::variable), nullptr) << "the permission ends with its scope";
    }
} // namespace
} // namespace qb4t7
