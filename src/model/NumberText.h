// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <string_view>

namespace qb4t7
{
/** The leading decimal number of a text, read as the framework reads numbers, with no
    framework code: leading white space (ASCII) skipped, an optional sign, digits with at most
    one full stop whatever the locale, an optional exponent. At most 18 significant digits are
    read (the rest only count towards the exponent), and the result is the nearest double to
    them. Text without a number reads as 0, and so does "nan"; "inf" and exponents too large
    for a double read as infinities, for the caller's range to clamp. An exponent of any
    length is safe: it saturates instead of overflowing.
*/
double leadingNumber (std::string_view text) noexcept;
} // namespace qb4t7
