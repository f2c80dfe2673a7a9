// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Label_Ostrevane.h"

namespace qb4t7
{
Label_Ostrevane::Label_Ostrevane (const juce::String& labelText, const juce::String& nameOfComponent)
    : juce::Label (nameOfComponent, labelText)
{
    setJustificationType (juce::Justification::centred);
    setEditable (true, true, false);
    setKeyboardType (juce::TextInputTarget::decimalKeyboard);
}

Label_Ostrevane::~Label_Ostrevane() = default;
} // namespace qb4t7
