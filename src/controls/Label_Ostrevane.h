// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qb4t7
{
/** The plug-in's label: centred text, editable by a single or a double click, asking
    touch devices for a decimal keyboard. Its drawing comes from the look-and-feel.
*/
class Label_Ostrevane : public juce::Label
{
public:
    /** Note the order: the text first, then the component name. */
    explicit Label_Ostrevane (const juce::String& labelText = {}, const juce::String& nameOfComponent = {});
    ~Label_Ostrevane() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Label_Ostrevane)
};
} // namespace qb4t7
