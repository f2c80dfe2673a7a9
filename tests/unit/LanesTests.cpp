// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
//
// The lanes compute, lane by lane, what the scalar code computes: the square roots and the
// rounding to float by the processor's instructions, the portable versions (which targets
// without them build) lane by lane with the library, and every one bit for bit the scalar
// result.
#include "dsp/FastMath.h"
#include "dsp/Lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace qb4t7
{
namespace
{
    template <typename T>
    bool sameBits (T a, T b)
    {
        return std::memcmp (&a, &b, sizeof (T)) == 0;
    }

    /** Ordinary values over many magnitudes, and every kind of special one. */
    std::vector<double> awkwardValues()
    {
        constexpr auto inf = std::numeric_limits<double>::infinity();
        std::vector<double> values { 0.0, -0.0, 1.0, -1.0, 0.5, 3.0e38, 3.5e38, 1.0e-40, -1.0e-46, 4.9e-324, 2.2e-308, 1.0e308, inf, -inf, std::numeric_limits<double>::quiet_NaN() };
        std::mt19937 random (11);
        std::uniform_real_distribution<double> exponent (-60.0, 60.0);
        std::uniform_real_distribution<double> mantissa (-1.0, 1.0);
        for (int i = 0; i < 2000; ++i)
            values.push_back (mantissa (random) * std::pow (2.0, exponent (random)));
        return values;
    }

    TEST (Lanes, SquareRootsAndRoundingMatchTheScalarCodeBitForBit)
    {
        const auto values = awkwardValues();

        for (size_t i = 0; i + 1 < values.size(); ++i)
        {
            const auto a = values[i], b = values[i + 1];
            const auto d = lanes::pair (a, b);
            const auto f = lanes::pair (static_cast<float> (a), static_cast<float> (b));

            const auto roots = lanes::sqrt (d);
            const auto portableRoots = lanes::portable::sqrt (d);
            const auto floatRoots = lanes::sqrt (f);
            const auto portableFloatRoots = lanes::portable::sqrt (f);
            const auto narrowed = lanes::narrow<float> (d);
            const auto portableNarrowed = lanes::portable::narrow (d);
            const auto rounded = lanes::rounded<float> (d);

            for (int lane = 0; lane < 2; ++lane)
            {
                const auto x = lane == 0 ? a : b;
                const auto xf = static_cast<float> (x);
                SCOPED_TRACE (x);
                ASSERT_TRUE (sameBits (roots[lane], std::sqrt (x)));
                ASSERT_TRUE (sameBits (portableRoots[lane], std::sqrt (x)));
                ASSERT_TRUE (sameBits (floatRoots[lane], std::sqrt (xf)));
                ASSERT_TRUE (sameBits (portableFloatRoots[lane], std::sqrt (xf)));
                ASSERT_TRUE (sameBits (narrowed[lane], xf));
                ASSERT_TRUE (sameBits (portableNarrowed[lane], xf));
                ASSERT_TRUE (sameBits (rounded[lane], lanes::rounded<float> (x)));
                ASSERT_TRUE (sameBits (lanes::rounded<float> (x), static_cast<double> (xf)));
                ASSERT_TRUE (sameBits (lanes::widen (f)[lane], static_cast<double> (xf)));
                ASSERT_TRUE (sameBits (lanes::sqrt (x), std::sqrt (x)));
            }

            // A float register's unused lanes stay zero through a narrowing.
            ASSERT_EQ (narrowed[2], 0.0f);
            ASSERT_EQ (narrowed[3], 0.0f);
        }
    }

    TEST (Lanes, FrexpOfTwoLanesIsTheLibrarysForNormalNumbers)
    {
        for (const auto v : awkwardValues())
        {
            if (! fastmath::isNormal (v))
                continue;

            int expected = 0;
            const auto mantissa = std::frexp (v, &expected);
            lanes::Doubles exponent {};
            const auto parts = fastmath::frexpNormal (lanes::pair (v, -v), exponent);

            ASSERT_EQ (parts[0], mantissa) << v;
            ASSERT_EQ (parts[1], -mantissa) << v;
            ASSERT_EQ (exponent[0], expected) << v;
            ASSERT_EQ (exponent[1], expected) << v;
        }
    }
} // namespace
} // namespace qb4t7
