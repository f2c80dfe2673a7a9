// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "Program.h"

#include <memory>
#include <string>

struct _XDisplay;

namespace qb4t7::host
{
/** A desktop set to a scale, as a user's desktop at 2x is: an X server of its own (Xvfb, so the
    setting reaches no other test), an XSettings daemon that tells the scale as desktops'
    settings daemons do ("Gdk/WindowScalingFactor"), and the work area on the root window, which
    a window manager sets and without which the framework reads no display's scale at all.
    Everything ends with the object.
*/
class ScaledDesktop
{
public:
    ScaledDesktop (int scale, const juce::File& folder);
    ~ScaledDesktop();

    ScaledDesktop (const ScaledDesktop&) = delete;
    ScaledDesktop& operator= (const ScaledDesktop&) = delete;

    /** Whether the server runs and the daemon has taken its selection. */
    bool isReady() const noexcept { return ready; }

    /** The server's name, as DISPLAY holds it (":N"). */
    const std::string& displayName() const noexcept { return name; }

    /** What the server and the daemon wrote, for a failure's message. */
    std::string logs() const;

private:
    std::unique_ptr<Program> server, settingsDaemon;
    std::string name;
    _XDisplay* display = nullptr;
    bool ready = false;
};
} // namespace qb4t7::host
