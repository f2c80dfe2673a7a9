// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "ParameterTable.h"

#include <vector>

/** The plug-in's saved state, with no framework code: the nine parameters' normalised values
    as attributes of one XML element in the framework's XML-in-binary block (StateBlock). Every
    format writes and reads its state here, so the VST3, the Standalone and the LV2 save the
    same bytes for the same values and read a block alike.
*/
namespace qb4t7::SavedState
{
/** The root element's tag. */
inline constexpr const char* tag = "OstrevaneQB4T7";

/** The block for these legal plain values: Input, Output, Mix and MeterType as normalised
    values, then Deep, Relaxed, DualMono, Negative and Bypass as 0 or 1 (a fresh instance's
    block is 212 bytes).
*/
std::vector<char> write (const Parameters::PlainValues& values);

/** One value a block sets: a parameter and its normalised value, clamped into 0 to 1 (text
    that is not a number, or reads as NaN, counts as 0).
*/
struct Setting
{
    Parameters::Index parameter;
    float normalised;
};

/** What a block sets, in the order its attributes stand, each parameter at most once (a
    repeated name counts the first time). The block is read tolerantly: an unreadable block or
    one whose root has another tag (letter case aside) sets nothing, an attribute that is not
    a parameter ID (letter case counts) is ignored, and a parameter without one keeps its value.
*/
std::vector<Setting> read (const void* data, int sizeInBytes);

/** The legal plain value a parameter takes from a setting: a switch is on from 0.5, the
    others take the nearest legal value of their range.
*/
float plainValueOf (const Setting& setting) noexcept;
} // namespace qb4t7::SavedState
