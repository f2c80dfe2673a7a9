// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "look/TooltipLook.h"

namespace qb4t7
{
/** The editor's tooltip window: a child of the editor, drawn and placed by TooltipLook so
    that every text shows whole inside the panel, and shown whenever the pointer rests on a
    control.

    The framework shows tooltips only while its process holds the keyboard focus. A plug-in's
    panel sits inside its host's window, and on Linux the host keeps the focus until the user
    clicks into the panel (jalv never hands it over otherwise), so no tooltip would show on
    hovering; the pointer resting on a control is what counts here.
*/
class PanelTooltipWindow : public juce::TooltipWindow
{
public:
    PanelTooltipWindow (juce::Component& parentToShowIn, int delayMs);
    ~PanelTooltipWindow() override;

    juce::String getTipFor (juce::Component& component) override;

private:
    TooltipLook look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelTooltipWindow)
};
} // namespace qb4t7
