// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_core/juce_core.h>

namespace qb4t7::host
{
/** The plug-in formats the test host can load. */
enum class PluginFormatKind
{
    vst3,
    lv2
};

/** The name JUCE's format classes report, e.g. "VST3" or "LV2". */
juce::String formatName (PluginFormatKind kind);
} // namespace qb4t7::host
