// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "UiHost.h"

#include "TolerantXErrors.h"

#include <lv2/atom/atom.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <thread>

namespace qb4t7::lv2test
{
// Keeps the last UI in lilv's list that is an X11 UI. If there is none, uri and binary stay empty
// and open() refuses. The display and parent window are set up whatever the plug-in offers.
UiHost::UiHost (LilvHost& hostToUse, HostedInstance& instanceToEdit, const UiFeatures& offered)
    : host (hostToUse), instance (instanceToEdit), which (offered)
{
    // The class node is freed only after the loop, because lilv_ui_is_a compares each UI against
    // it.
    auto* x11Class = lilv_new_uri (host.world(), LV2_UI__X11UI);
    auto* uis = lilv_plugin_get_uis (instance.plugin());

    LILV_FOREACH (uis, i, uis)
    {
        const auto* ui = lilv_uis_get (uis, i);

        if (! lilv_ui_is_a (ui, x11Class))
            continue;

        // Each matching UI overwrites uri and binary, so a bundle listing two X11 UIs ends with
        // the second.
        uri = lilv_node_as_uri (lilv_ui_get_uri (ui));

        // The parsed path is newly allocated, so it is copied into the string and then released
        // with lilv_free. A URI that does not parse as a file gives null and leaves binary
        // unchanged.
        if (auto* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr))
        {
            binary = path;
            lilv_free (path);
        }
    }

    lilv_uis_free (uis);
    lilv_node_free (x11Class);

    // As an embedding host's toolkit does, X errors are no reason to end the process: the
    // framework in the plug-in installs no handler of its own.
    test::installTolerantXErrorHandler();
    // A busy X server (the plug-in's previous windows going away) can refuse a connection
    // for a moment (EAGAIN): it is asked again, as a host started at that moment would be.
    for (int attempt = 0; attempt < 100 && xDisplay == nullptr; ++attempt)
    {
        // At most 100 tries with 99 pauses of 20 ms, so about two seconds before xDisplay stays
        // null and open() returns false.
        if (attempt > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

        xDisplay = XOpenDisplay (nullptr);
    }

    if (xDisplay != nullptr)
    {
        // The host's window: at the screen's origin, so window and screen coordinates agree.
        parentWindow = XCreateSimpleWindow (xDisplay, DefaultRootWindow (xDisplay), 0, 0, 400, 480, 0, 0, 0x202020);
        XMapWindow (xDisplay, parentWindow);
        // Syncing makes the parent exist and be mapped on the server before any UI is asked to
        // embed into it.
        XSync (xDisplay, False);
    }
}

UiHost::~UiHost()
{
    // The UI is cleaned up while its parent window and display still exist. The library is
    // unloaded last, since cleanup runs code inside it.
    close();

    if (xDisplay != nullptr)
    {
        XDestroyWindow (xDisplay, parentWindow);
        XCloseDisplay (xDisplay);
    }

    if (library != nullptr)
        dlclose (library);
}

bool UiHost::open()
{
    if (xDisplay == nullptr || binary.empty() || instance.get() == nullptr)
        return false;

    // The library and the found descriptor persist across close() and open(), so the lookup below
    // runs only on the first open.
    if (library == nullptr)
        library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);

    const auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (library != nullptr ? dlsym (library, "lv2ui_descriptor") : nullptr);

    // Asks the entry point for indices 0, 1, 2 and so on until it returns null, comparing each
    // descriptor's URI with the one found in the bundle.
    for (std::uint32_t i = 0; entry != nullptr && descriptor == nullptr; ++i)
    {
        const auto* d = entry (i);
        if (d == nullptr)
            break;
        if (uri == d->URI)
            descriptor = d;
    }

    if (descriptor == nullptr)
        return false;

    // These are members, not locals, so the pointers handed to the UI stay valid for as long as it
    // lives.
    touchData = { this, touchFunction };
    resizeData = { this, resizeFunction };

    featureData.clear();
    featureData.push_back ({ LV2_URID__map, host.map() });
    featureData.push_back ({ LV2_UI__idleInterface, nullptr });

    if (which.parent)
        featureData.push_back ({ LV2_UI__parent, reinterpret_cast<void*> (parentWindow) });
    if (which.touch)
        featureData.push_back ({ LV2_UI__touch, &touchData });
    if (which.resize)
        featureData.push_back ({ LV2_UI__resize, &resizeData });

    options.clear();
    // The option points at the member which.scaleFactor. The zero-key, null-value entry after it
    // terminates the list.
    if (which.scaleFactor > 0.0f)
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, host.urid (LV2_UI__scaleFactor), sizeof (float), host.urid (LV2_ATOM__Float), &which.scaleFactor });
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    // options.data() is taken only after the last push_back, so no later reallocation can move
    // what the UI holds.
    featureData.push_back ({ LV2_OPTIONS__options, options.data() });

    features.clear();
    for (const auto& f : featureData)
        features.push_back (&f);
    // LV2 reads features up to a null entry. The pointers stay valid because featureData is not
    // touched again until the next open().
    features.push_back (nullptr);

    LV2UI_Widget widgetPointer = nullptr;
    const auto* plugin = lilv_node_as_uri (lilv_plugin_get_uri (instance.plugin()));
    // Keeps the binary's directory with its trailing slash: "/x/y/ui.so" gives "/x/y/". A path
    // without a slash gives npos + 1 == 0, an empty bundle.
    const auto bundle = binary.substr (0, binary.find_last_of ('/') + 1);
    handle = descriptor->instantiate (descriptor, plugin, bundle.c_str(), writeFunction, this, &widgetPointer, features.data());

    if (handle == nullptr)
        return false;

    // An X11 UI returns its window id carried in the widget pointer.
    widgetWindow = static_cast<XWindow> (reinterpret_cast<std::uintptr_t> (widgetPointer));
    idleInterface = descriptor->extension_data != nullptr
                        ? static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface))
                        : nullptr;
    return true;
}

void UiHost::close()
{
    if (handle != nullptr)
        descriptor->cleanup (handle);

    handle = nullptr;
    // Zeroing the widget lets widget() report 0 once no UI is open.
    widgetWindow = 0;
}

void UiHost::pump (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    // The do-while calls idle at least once even for 0 ms. With the 5 ms pause, 100 ms gives about
    // 20 rounds.
    do
    {
        if (handle != nullptr && idleInterface != nullptr)
            idleInterface->idle (handle);

        XSync (xDisplay, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    } while (std::chrono::steady_clock::now() < end);
}

void UiHost::portEvent (std::uint32_t portIndex, float value)
{
    // The instance is updated first, so the UI is told the value the port now holds. Format 0
    // marks a plain float.
    instance.controlAt (portIndex) = value;

    if (handle != nullptr && descriptor->port_event != nullptr)
        descriptor->port_event (handle, portIndex, sizeof (float), 0, &value);
}

void UiHost::sendControlPorts()
{
    auto* controlClass = lilv_new_uri (host.world(), LV2_CORE__ControlPort);
    const auto numPorts = lilv_plugin_get_num_ports (instance.plugin());

    // Each call passes the address of the instance's own port value, and stops at once if the UI
    // is closed or has no port_event.
    for (std::uint32_t i = 0; i < numPorts && handle != nullptr && descriptor->port_event != nullptr; ++i)
        if (lilv_port_is_a (instance.plugin(), lilv_plugin_get_port_by_index (instance.plugin(), i), controlClass))
            descriptor->port_event (handle, i, sizeof (float), 0, &instance.controlAt (i));

    lilv_node_free (controlClass);
}

std::vector<std::uint32_t> UiHost::capture (int& width, int& height) const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (xDisplay, parentWindow, &attributes);
    width = attributes.width;
    height = attributes.height;

    std::vector<std::uint32_t> pixels;
    // The size comes from the parent, which resizeFunction may have changed. Pixels are read row
    // by row.
    auto* image = XGetImage (xDisplay, parentWindow, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    pixels.reserve (static_cast<size_t> (width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back (static_cast<std::uint32_t> (XGetPixel (image, x, y) & 0xffffff));

    XDestroyImage (image);
    return pixels;
}

bool UiHost::writePpm (const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height)
{
    std::ofstream file (path, std::ios::binary);
    file << "P6\n"
         << width << ' ' << height << "\n255\n";

    for (const auto p : pixels)
    {
        // Writes the high byte first, so 0x336699 goes out as 0x33, 0x66, 0x99. This matches P6's
        // RGB order.
        const char rgb[] = { static_cast<char> (p >> 16), static_cast<char> (p >> 8), static_cast<char> (p) };
        file.write (rgb, 3);
    }

    return static_cast<bool> (file);
}

void UiHost::pointerTo (int x, int y)
{
    // Screen -1 means the current screen. Because the parent sits at the origin, these are also
    // window coordinates.
    XTestFakeMotionEvent (xDisplay, -1, x, y, CurrentTime);
    XSync (xDisplay, False);
}

void UiHost::button (bool pressed)
{
    XTestFakeButtonEvent (xDisplay, 1, pressed ? True : False, CurrentTime);
    XSync (xDisplay, False);
}

void UiHost::writeFunction (void* controller, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    auto& self = *static_cast<UiHost*> (controller);

    // Only float control writes are recorded; atom and event transfers are dropped.
    if (format != 0 || size != sizeof (float))
        return;

    float value = 0.0f;
    // memcpy makes no assumption about the buffer's alignment.
    std::memcpy (&value, buffer, sizeof (float));
    // calls is shared with touches, so writes and touches can be ordered against each other.
    self.writes.push_back ({ port, value, self.calls++ });

    if (self.applyWrites)
        self.instance.controlAt (port) = value;
}

void UiHost::touchFunction (void* handle, std::uint32_t port, bool grabbed)
{
    auto& self = *static_cast<UiHost*> (handle);
    self.touches.push_back ({ port, grabbed, self.calls++ });
}

int UiHost::resizeFunction (void* handle, int width, int height)
{
    // As a host does: its window takes the size asked for.
    auto& self = *static_cast<UiHost*> (handle);
    self.requestedWidth = width;
    self.requestedHeight = height;
    // A zero or negative size is still recorded but leaves the window unchanged. Returning 0
    // reports success to the UI.
    if (width > 0 && height > 0)
        XResizeWindow (self.xDisplay, self.parentWindow, static_cast<unsigned> (width), static_cast<unsigned> (height));
    XSync (self.xDisplay, False);
    return 0;
}
} // namespace qb4t7::lv2test
