// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SectionModes.h"

namespace qb4t7
{
namespace
{
    /** One literal tick of the cascade: the next states and the fed-back value. */
    struct Tick
    {
        SectionModes::Vector next;
        double w;
    };

    Tick cascade (const SectionModes::Vector& s, double p, double cy, double cLow, double cDe, double gDe, double cDc) noexcept
    {
        const auto low = s[0] + cLow * (p - s[0]);
        const auto u = cy - low;
        const auto de = s[1] + cDe * (u - s[1]);
        const auto v = u + gDe * (u - de);
        const auto dc = s[2] + cDc * (v - s[2]);
        return { { low, de, dc }, v - dc };
    }

    /** The unit lower-triangular X with X[j][k] = scale (j, k) * (the sum of m[j][i] X[i][k]
        over k <= i < j), column by column: with scale 1 / (m[k][k] - m[j][j]) the eigenvectors
        of a lower-triangular m, with scale -1 the inverse of a unit lower-triangular m.
    */
    template <typename Scale>
    SectionModes::Matrix unitLowerRecurrence (const SectionModes::Matrix& m, Scale&& scale) noexcept
    {
        SectionModes::Matrix x {};
        for (std::size_t k = 0; k < 3; ++k)
        {
            x[k][k] = 1.0;
            for (std::size_t j = k + 1; j < 3; ++j)
            {
                auto sum = 0.0;
                for (std::size_t i = k; i < j; ++i)
                    sum += m[j][i] * x[i][k];
                x[j][k] = sum * scale (j, k);
            }
        }
        return x;
    }
} // namespace

SectionModes::Vector SectionModes::apply (const Matrix& m, const Vector& v) noexcept
{
    Vector result {};
    for (std::size_t row = 0; row < 3; ++row)
        result[row] = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2];
    return result;
}

SectionModes SectionModes::of (double cLow, double cDe, double gDe, double cDc) noexcept
{
    // The system's matrices, read off the cascade itself: it is linear in (s, p, cy).
    const auto tick = [=] (const Vector& s, double p, double cy)
    { return cascade (s, p, cy, cLow, cDe, gDe, cDc); };

    Matrix a {};
    Vector c {};
    for (std::size_t j = 0; j < 3; ++j)
    {
        Vector unit {};
        unit[j] = 1.0;
        const auto column = tick (unit, 0.0, 0.0);
        for (std::size_t i = 0; i < 3; ++i)
            a[i][j] = column.next[i];
        c[j] = column.w;
    }

    const auto byP = tick ({}, 1.0, 0.0);
    const auto byCy = tick ({}, 0.0, 1.0);

    // Eigenvectors of the lower-triangular A, each with a one on the diagonal (so the matrix
    // of them, V, is unit lower triangular), and V's inverse by forward substitution.
    const auto v = unitLowerRecurrence (a, [&a] (std::size_t j, std::size_t k)
                                        { return 1.0 / (a[k][k] - a[j][j]); });
    const auto inverse = unitLowerRecurrence (v, [] (std::size_t, std::size_t)
                                              { return -1.0; });

    // Each mode scaled by its weight in w: every section feeds w, so no weight is zero.
    Vector weight {};
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 3; ++i)
            weight[k] += c[i] * v[i][k];

    SectionModes modes;
    const auto modeInputs = [&] (const Vector& column)
    {
        const auto z = apply (inverse, column);
        return Vector { weight[0] * z[0], weight[1] * z[1], weight[2] * z[2] };
    };

    for (std::size_t k = 0; k < 3; ++k)
    {
        modes.pole[k] = a[k][k];
        for (std::size_t i = 0; i < 3; ++i)
        {
            modes.toModes[k][i] = weight[k] * inverse[k][i];
            modes.toStates[i][k] = v[i][k] / weight[k];
        }
    }

    modes.fromP = modeInputs (byP.next);
    modes.fromCy = modeInputs (byCy.next);
    modes.directP = byP.w;
    modes.directCy = byCy.w;
    return modes;
}
} // namespace qb4t7
