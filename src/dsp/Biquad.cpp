// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Biquad.h"

#include <cmath>

namespace qb4t7
{
void Biquad::designLowPass (double cornerHz, double sampleRate) noexcept
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double ln2 = 0.6931471805599453;

    const auto w = (twoPi * cornerHz) / sampleRate;
    const auto sinW = std::sin (w);
    const auto cosW = std::cos (w);
    // With two octaves, the bandwidth form's (ln 2 / 2) · bandwidth · w / sin w factor reduces to
    // ln 2 · w / sin w.
    const auto alpha = sinW * std::sinh (ln2 * w / sinW);
    const auto a0 = 1.0 + alpha;

    // Every coefficient is divided by a0, so tick runs with a0 taken as 1.
    b0 = ((1.0 - cosW) / 2.0) / a0;
    b1 = (1.0 - cosW) / a0;
    b2 = b0;
    a1 = -2.0 * cosW / a0;
    a2 = (1.0 - alpha) / a0;
}

void Biquad::reset() noexcept
{
    // Only the sample history is cleared; the coefficients stay.
    x1 = x2 = y1 = y2 = 0.0;
}

} // namespace qb4t7
