// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ScaledDesktop.h"

#include <csignal>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qb4t7::host
{
namespace
{
    // The same size goes to Xvfb's -screen option and to the work area below.
    constexpr int screenWidth = 1920, screenHeight = 1200;
    constexpr int startMs = 30000; // generous for a loaded 2-core machine

    /** The display number the server wrote (-displayfd), once it has. */
    std::string writtenDisplay (const juce::String& log)
    {
        // Program sends the server's standard output and error to one log; with -displayfd 1 the
        // number arrives there as a line of digits alone, so "99" gives ":99".
        for (const auto& line : juce::StringArray::fromLines (log))
            if (line.isNotEmpty() && line.containsOnly ("0123456789"))
                return ":" + line.toStdString();

        return {};
    }
} // namespace

ScaledDesktop::ScaledDesktop (int scale, const juce::File& folder)
{
    server = std::make_unique<Program> (std::vector<std::string> { "Xvfb", "-displayfd", "1", "-screen", "0", std::to_string (screenWidth) + "x" + std::to_string (screenHeight) + "x24", "-nolisten", "tcp", "-noreset" },
                                        std::vector<std::string> {},
                                        folder.getChildFile ("xvfb.log"));

    // Polls every 100 ms until the display opens, 30 s (300 polls) pass, or the server exits.
    for (auto waited = 0; display == nullptr && waited < startMs && server->isRunning(); waited += 100)
    {
        juce::Thread::sleep (100);
        name = writtenDisplay (server->output());
        if (! name.empty())
            display = XOpenDisplay (name.c_str());
    }

    // Without a connection, ready stays false; the destructor still stops the server.
    if (display == nullptr)
        return;

    // What a window manager puts on the root window: the area its panels leave free.
    const auto root = DefaultRootWindow (display);
    // Xlib takes format-32 property data as an array of long: x, y, width and height.
    const long workArea[] = { 0, 0, screenWidth, screenHeight };
    XChangeProperty (display, root, XInternAtom (display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (workArea), 4);
    XSync (display, False);

    const auto config = folder.getChildFile ("xsettingsd.conf");
    config.replaceWithText ("Gdk/WindowScalingFactor " + juce::String (scale) + "\n");
    // DISPLAY is replaced so the daemon serves this server, not the one the tests run under.
    settingsDaemon = std::make_unique<Program> (std::vector<std::string> { "xsettingsd", "-c", config.getFullPathName().toStdString() },
                                                std::vector<std::string> { "DISPLAY=" + name },
                                                folder.getChildFile ("xsettingsd.log"));

    const auto selection = XInternAtom (display, "_XSETTINGS_S0", False);
    // Ready only once some client owns the screen-0 settings selection, which the daemon takes
    // when it serves.
    for (auto waited = 0; ! ready && waited < startMs && settingsDaemon->isRunning(); waited += 100)
    {
        juce::Thread::sleep (100);
        ready = XGetSelectionOwner (display, selection) != 0;
    }
}

ScaledDesktop::~ScaledDesktop()
{
    // The daemon is stopped while the server still runs, and the connection is closed before
    // SIGTERM, so the server ends with no clients; Program's destructor kills it if 10 s pass.
    settingsDaemon.reset();

    if (display != nullptr)
        XCloseDisplay (display);

    if (server != nullptr)
    {
        server->signal (SIGTERM);
        server->waitForExit (10000);
    }
}

std::string ScaledDesktop::logs() const
{
    std::string text = "Xvfb wrote:\n" + (server != nullptr ? server->output().toStdString() : std::string());
    if (settingsDaemon != nullptr)
        text += "\nxsettingsd wrote:\n" + settingsDaemon->output().toStdString();
    return text;
}
} // namespace qb4t7::host
