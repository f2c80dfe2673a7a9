// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <array>
#include <cstddef>

namespace qb4t7
{
/** The three linear sections after the saturation stage's feedback clipper (the 500 Hz
    low-pass, the de-emphasis shelf and the DC blocker) as one linear system, driven by the
    clipped feedback product p and the clipped main signal cy:

        s' = A s + b p + e cy,    w = c s + directP p + directCy cy

    with s the three section states before the sample and w the stage's fed-back value. A is
    lower triangular with the three poles on its diagonal, all different, so the system falls
    apart into three first-order modes. Each is scaled to reach w with weight one:

        z_k' = pole_k z_k + fromP_k p + fromCy_k cy,    w = z_1 + z_2 + z_3 + directP p + directCy cy

    Once p is known a sample costs one product and one sum per mode, where the cascade costs a
    dozen steps in a row. Few steps then wait on the stage's feedback chain, and the processor
    can run far more of the rest of the engine beside it. The modes are the cascade's linear
    functions of the input summed in another order: in double precision the fed-back value and
    the states agree with the cascade's to about 1e-14 of the signal.
*/
struct SectionModes
{
    using Vector = std::array<double, 3>;
    using Matrix = std::array<Vector, 3>;

    Vector pole {}, fromP {}, fromCy {};
    double directP = 0.0, directCy = 0.0;
    Matrix toModes {}; // z = toModes s
    Matrix toStates {}; // s = toStates z

    /** The modes of the sections with these coefficients (each a section's smoothing
        coefficient, gain the de-emphasis shelf's amount).
    */
    static SectionModes of (double lowPassCoef, double deEmphasisCoef, double deEmphasisGain, double dcBlockerCoef) noexcept;

    static Vector apply (const Matrix& m, const Vector& v) noexcept;
};
} // namespace qb4t7
