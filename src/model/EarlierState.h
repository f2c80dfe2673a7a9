// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <string_view>
#include <vector>

namespace qb4t7::EarlierState
{
/** The state block as the framework's own LV2 wrapper, which earlier builds used, stored it:
    the framework's base64 text, "SIZE.CHARACTERS" (its own alphabet, ".A-Za-z0-9+", six bits
    a character, least significant bit first), ending at the first zero byte. A text that is
    not of that form, or announces no bytes or more than any state block holds, gives an
    empty block, which changes nothing; characters outside the alphabet are skipped as the
    framework skips them.
*/
std::vector<char> decode (std::string_view text);
} // namespace qb4t7::EarlierState
