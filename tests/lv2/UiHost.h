// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "LilvHost.h"

#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <string>
#include <vector>

struct _XDisplay;

namespace qb4t7::lv2test
{
/** Which features an embedding host offers its UI; the test decides. */
struct UiFeatures
{
    bool parent = true;
    bool touch = true;
    bool resize = true;
    float scaleFactor = 0.0f; // the host's ui:scaleFactor in its options; 0: no option
};

/** The host's side of a plug-in's X11 UI: a parent window on the X server, the features an
    embedding host hands over (never the instance itself: the UI reaches it through its ports),
    and a record of what the UI sent back (port writes, touches, its size).
*/
class UiHost
{
public:
    /** An X window, as Xlib numbers it (kept out of this header with Xlib's macros). */
    using XWindow = unsigned long;

    UiHost (LilvHost& host, HostedInstance& instance, const UiFeatures& which = UiFeatures {});
    ~UiHost();

    /** The UI's URI and binary as the bundle names them for the instance's plug-in, or empty. */
    std::string uiUri() const { return uri; }
    std::string binaryPath() const { return binary; }

    /** Instantiates the UI into the parent window; false when it refuses. */
    bool open();
    void close();
    bool isOpen() const noexcept { return handle != nullptr; }

    /** Calls the UI's idle for about this long, as a host's timer would. */
    void pump (int milliseconds);

    /** Tells the UI that the host moved a control port. */
    void portEvent (std::uint32_t portIndex, float value);

    /** Tells the UI what every control port reads, the plug-in's output ports included, as a
        host does after runs and after restoring a session.
    */
    void sendControlPorts();

    /** The window the UI put into the parent (the widget it returned). */
    XWindow widget() const noexcept { return widgetWindow; }
    XWindow parent() const noexcept { return parentWindow; }
    _XDisplay* display() const noexcept { return xDisplay; }

    /** What the parent window shows, as rows of 0xRRGGBB. */
    std::vector<std::uint32_t> capture (int& width, int& height) const;
    static bool writePpm (const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height);

    /** A user's pointer on the parent window: press, move, release, in window coordinates. */
    void pointerTo (int x, int y);
    void button (bool pressed);

    /** What the UI sent, each numbered in the order it came. */
    struct Write
    {
        std::uint32_t port;
        float value;
        int order;
    };

    struct Touch
    {
        std::uint32_t port;
        bool grabbed;
        int order;
    };

    std::vector<Write> writes;
    std::vector<Touch> touches;
    int calls = 0;
    int requestedWidth = 0;
    int requestedHeight = 0;

    /** When set, the host applies each port write to the instance's port, as a host does. */
    bool applyWrites = true;

private:
    static void writeFunction (void* controller, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    static void touchFunction (void* handle, std::uint32_t port, bool grabbed);
    static int resizeFunction (void* handle, int width, int height);

    LilvHost& host;
    HostedInstance& instance;
    UiFeatures which;
    std::string uri, binary;

    _XDisplay* xDisplay = nullptr;
    XWindow parentWindow = 0;
    XWindow widgetWindow = 0;

    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;

    LV2UI_Touch touchData {};
    LV2UI_Resize resizeData {};
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureData;
    std::vector<const LV2_Feature*> features;
};
} // namespace qb4t7::lv2test
