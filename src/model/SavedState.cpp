// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "SavedState.h"

#include "NumberText.h"
#include "StateBlock.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace qb4t7::SavedState
{
namespace
{
    using namespace Parameters;

    /** The attributes' order in a block: not the parameters' own order. */
    constexpr std::array<Index, count> attributeOrder { input, output, mix, meterType, deep, relaxed, dualMono, negative, bypass };

    // Letter case is folded for ASCII letters only. This is used just for the root tag, because
    // attribute names must match exactly.
    bool equalsIgnoringCase (std::string_view a, std::string_view b) noexcept
    {
        const auto lower = [] (char c)
        { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };
        return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [&] (char x, char y)
                                                   { return lower (x) == lower (y); });
    }

    // A saved text is read as a number and kept within 0 to 1. For example, "1.7" gives 1, "-2"
    // gives 0, and text with no number gives 0.
    float normalisedFromText (const std::string& text) noexcept
    {
        const auto value = static_cast<float> (leadingNumber (text));
        return std::isnan (value) ? 0.0f : clampTo0To1 (value);
    }
} // namespace

std::vector<char> write (const PlainValues& values)
{
    std::vector<std::pair<std::string_view, double>> attributes;

    for (const auto index : attributeOrder)
    {
        const auto& d = definitions[index];
        // Switches are written as exactly 0 or 1 by isOn, not through normalisedOf. Other values
        // are normalised over their range: Input at -8 writes (-8 + 20) / 40 = 0.3, and Mix at 100
        // writes 1.
        const auto normalised = d.kind == Kind::toggle ? (isOn (values[index]) ? 1.0f : 0.0f) : normalisedOf (d, values[index]);
        attributes.emplace_back (d.id, static_cast<double> (normalised));
    }

    return StateBlock::write (tag, attributes);
}

std::vector<Setting> read (const void* data, int sizeInBytes)
{
    const auto root = StateBlock::read (data, sizeInBytes);

    if (! root.has_value() || ! equalsIgnoringCase (root->tag, tag))
        return {};

    std::vector<Setting> settings;
    std::array<bool, count> seen {};

    // seen stops a repeated attribute name from counting twice, so only the first one counts.
    // Settings come out in the block's attribute order, not the parameters' order.
    for (const auto& attribute : root->attributes)
    {
        for (const auto index : attributeOrder)
        {
            if (seen[index] || attribute.name != definitions[index].id)
                continue;

            seen[index] = true;
            settings.push_back ({ index, normalisedFromText (attribute.value) });
        }
    }

    return settings;
}

float plainValueOf (const Setting& setting) noexcept
{
    const auto& d = definitions[setting.parameter];

    // A switch is on from a normalised 0.5 up.
    if (d.kind == Kind::toggle)
        return isOn (setting.normalised) ? 1.0f : 0.0f;

    // The value from the normalised form is passed through plainFromHost, so it lands where a
    // host-set value would. For example, Mix at 0.333 gives 33.3, and MeterType at 0.6 gives index
    // 1.
    return plainFromHost (d, plainOfNormalised (d, setting.normalised));
}
} // namespace qb4t7::SavedState
