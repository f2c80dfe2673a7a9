// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace qb4t7::lv2
{
/** The data the host passed with a feature, looked up by its URI, or null when the host did
    not pass it (the list may itself be null).
*/
template <typename Data = void>
const Data* findFeature (const LV2_Feature* const* features, const char* uri) noexcept
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return static_cast<const Data*> ((*f)->data);

    return nullptr;
}
} // namespace qb4t7::lv2
