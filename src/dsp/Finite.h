// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

namespace qb4t7
{
/** True when every value is finite. A finite value times zero is a zero, an infinite or NaN
    one is NaN, and a sum keeps a NaN: one comparison for all the values and no branch between
    them (the engine checks its whole state after every block, however short).
*/
template <typename... Values>
[[gnu::always_inline]] inline bool allFinite (Values... values) noexcept
{
    return ((values * 0.0) + ...) == 0.0;
}
} // namespace qb4t7
