// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PluginFormatKind.h"

namespace qb4t7::host
{
juce::String formatName (const PluginFormatKind kind)
{
    switch (kind)
    {
        case PluginFormatKind::vst3:
            return "VST3";
        case PluginFormatKind::lv2:
            return "LV2";
    }

    return {};
}
} // namespace qb4t7::host
