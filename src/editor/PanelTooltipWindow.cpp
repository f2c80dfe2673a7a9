// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PanelTooltipWindow.h"

namespace qb4t7
{
PanelTooltipWindow::PanelTooltipWindow (juce::Component& parentToShowIn, int delayMs)
    : juce::TooltipWindow (&parentToShowIn, delayMs)
{
    setLookAndFeel (&look);
}

PanelTooltipWindow::~PanelTooltipWindow()
{
    // The look goes before the window it draws.
    setLookAndFeel (nullptr);
}

juce::String PanelTooltipWindow::getTipFor (juce::Component& component)
{
    // As the framework decides, but for the focus: none while a button is held (a drag or a
    // click in progress) or while a modal component (an open value field) blocks the control.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || component.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    if (auto* const client = dynamic_cast<juce::TooltipClient*> (&component))
        return client->getTooltip();

    return {};
}
} // namespace qb4t7
