// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

namespace qb4t7::test
{
/** Xlib's default error handler ends the process. JUCE installs a tolerant one only for its
    own applications, and a plug-in's copy of JUCE installs none, so a host has to: an X
    request that fails (e.g. a window-manager property asked of Xvfb, which runs no window
    manager) must not end the session. Does nothing where there is no X11.
*/
void installTolerantXErrorHandler();
} // namespace qb4t7::test
