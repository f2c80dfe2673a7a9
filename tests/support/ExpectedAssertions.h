// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <cstdlib>

namespace qb4t7::test
{
/** For a test that trips the framework's assertions on purpose (a host's NaN written to a
    parameter, a hostile host's over-long block): while one of these lives, a failed
    assertion in a Debug build configured with QB4T7_FATAL_ASSERTIONS is still printed but
    does not abort the process. Any other failed assertion aborts, so the test that trips it
    fails. The switch is an environment variable because the plug-ins the host tests load
    carry their own copy of the framework: it is the one thing both sides of the process see.
*/
class ExpectedAssertions
{
public:
    ExpectedAssertions() { setenv (variable, "1", 1); }
    ~ExpectedAssertions() { unsetenv (variable); }

    ExpectedAssertions (const ExpectedAssertions&) = delete;
    ExpectedAssertions& operator= (const ExpectedAssertions&) = delete;

    static constexpr const char* variable = "QB4T7_EXPECTED_ASSERTIONS";
};
} // namespace qb4t7::test
