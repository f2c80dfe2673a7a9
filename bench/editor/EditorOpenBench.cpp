// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// How long a host takes to show a plug-in's own editor, and what the editor costs it, measured
// from outside as a user sees it: on the X server, the time until the window's pixels are
// those it settles on. Run it through scripts/bench-editor.sh, which starts the X server and
// JACK, alternates the plug-ins and prints the table.
//
//   qb4t7_editor_bench launch PROGRAM [ARGUMENTS...]
//       starts a host (jalv.gtk3 with a plug-in, a Standalone app, ...) and prints
//       "shown_ms rss_kib idle_cpu_percent": from the start of the host to the first picture of
//       its window that is the settled one; the host's resident memory once settled; the share
//       of one core the host then takes over a few idle seconds.
//   qb4t7_editor_bench reopen PLUGIN_URI
//       is itself the host of the plug-in's X11 editor: loads the editor's library, shows the
//       editor, closes it and unloads the library (as Ardour does between openings), then does
//       it all again, and prints "first_ms second_ms unloaded" (unloaded: 1 when the library
//       really left the process in between).
#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

/** The pictures a window showed, each kept when it differed from the one before. */
class WindowWatch
{
public:
    explicit WindowWatch (Display* d) : display (d) {}

    /** Takes one picture; false if the window shows nothing yet. */
    bool look (Window window, Clock::time_point start)
    {
        XWindowAttributes attributes {};
        if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;

        // Only what lies on the screen can be read (a tall window of generic controls reaches
        // past its bottom).
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &left, &top, &child);
        const auto width = std::min (attributes.width, DisplayWidth (display, DefaultScreen (display)) - std::max (0, left));
        const auto height = std::min (attributes.height, DisplayHeight (display, DefaultScreen (display)) - std::max (0, top));

        if (width <= 0 || height <= 0)
            return false;

        auto* image = XGetImage (display, window, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap);

        if (image == nullptr)
            return false;

        // Read straight from the image's rows where they are 32-bit pixels (the watcher shares
        // the machine with the host it times, so it keeps its own work small).
        Picture picture { millisecondsSince (start), width, height, {} };
        picture.pixels.resize (static_cast<size_t> (width) * static_cast<size_t> (height));
        for (int y = 0; y < height; ++y)
        {
            auto* const row = picture.pixels.data() + static_cast<size_t> (y) * static_cast<size_t> (width);

            if (image->bits_per_pixel == 32)
                std::memcpy (row, image->data + static_cast<std::ptrdiff_t> (y) * image->bytes_per_line, static_cast<size_t> (width) * 4);
            else
                for (int x = 0; x < width; ++x)
                    row[x] = static_cast<std::uint32_t> (XGetPixel (image, x, y));

            for (int x = 0; x < width; ++x)
                row[x] &= 0xffffffu;
        }
        XDestroyImage (image);

        if (pictures.empty() || ! same (pictures.back(), picture, 1.0))
        {
            pictures.push_back (std::move (picture));
            lastChange = Clock::now();
        }

        return true;
    }

    /** The picture stayed as it is for this long, and shows more than a plain fill. */
    bool settled (int milliseconds) const
    {
        if (pictures.empty() || millisecondsSince (lastChange) < milliseconds)
            return false;

        const auto& p = pictures.back().pixels;
        for (const auto pixel : p)
            if (pixel != p.front())
                return true;
        return false;
    }

    /** When the window first showed (within a little) what it settled on; -1 if never. */
    double shownAt() const
    {
        for (const auto& picture : pictures)
            if (same (picture, pictures.back(), 0.995))
                return picture.milliseconds;
        return -1.0;
    }

private:
    struct Picture
    {
        double milliseconds;
        int width, height;
        std::vector<std::uint32_t> pixels;
    };

    static bool same (const Picture& a, const Picture& b, double share)
    {
        if (a.width != b.width || a.height != b.height)
            return false;

        size_t equal = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            equal += a.pixels[i] == b.pixels[i] ? 1u : 0u;

        return static_cast<double> (equal) >= share * static_cast<double> (a.pixels.size());
    }

    Display* display;
    std::vector<Picture> pictures;
    Clock::time_point lastChange = Clock::now();
};

constexpr int pollMs = 8;
constexpr int settleMs = 2500;
constexpr int timeoutMs = 30000;
constexpr int idleMs = 3000;

/** The largest viewable top-level window of a process (its _NET_WM_PID). */
Window windowOf (Display* display, pid_t pid)
{
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window best = 0;
    long bestArea = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    for (unsigned i = 0; i < count; ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;

        if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success && data != nullptr)
        {
            const auto owner = static_cast<pid_t> (*reinterpret_cast<unsigned long*> (data));
            XFree (data);
            XWindowAttributes attributes {};

            if (owner == pid && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            {
                const long area = static_cast<long> (attributes.width) * attributes.height;
                if (area > bestArea)
                {
                    best = children[i];
                    bestArea = area;
                }
            }
        }
    }

    if (children != nullptr)
        XFree (children);

    return best;
}

long residentKib (pid_t pid)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

/** User and system time of a process, in seconds. */
double cpuSeconds (pid_t pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    std::istringstream fields (text.substr (text.rfind (')') + 2));
    std::string field;
    double ticks = 0.0;

    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod (field);

    return ticks / static_cast<double> (sysconf (_SC_CLK_TCK));
}

int launch (char** command)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }

    const auto start = Clock::now();
    const auto pid = fork();

    if (pid == 0)
    {
        // The host's own talk stays out of the figures.
        if (const auto quiet = open ("/dev/null", O_WRONLY); quiet >= 0)
        {
            dup2 (quiet, STDOUT_FILENO);
            dup2 (quiet, STDERR_FILENO);
        }
        execvp (command[0], command);
        _exit (127);
    }

    WindowWatch watch (display);

    while (! watch.settled (settleMs) && millisecondsSince (start) < timeoutMs && waitpid (pid, nullptr, WNOHANG) == 0)
    {
        watch.look (windowOf (display, pid), start);
        std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));
    }

    const auto shown = watch.shownAt();
    const auto rss = residentKib (pid);
    const auto cpuBefore = cpuSeconds (pid);
    std::this_thread::sleep_for (std::chrono::milliseconds (idleMs));
    const auto idleCpu = (cpuSeconds (pid) - cpuBefore) / (idleMs / 1000.0) * 100.0;

    kill (pid, SIGTERM);
    for (int i = 0; i < 100 && waitpid (pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    XCloseDisplay (display);

    std::printf ("%.1f %ld %.2f\n", shown, rss, idleCpu);
    return shown < 0 ? 1 : 0;
}

//==============================================================================
struct UiHost
{
    std::map<std::string, LV2_URID> urids;
    Display* display = nullptr;
    Window parent = 0;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UiHost*> (handle)->urids;
        return ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1)).first->second;
    }

    static int resize (LV2UI_Feature_Handle handle, int width, int height)
    {
        auto* host = static_cast<UiHost*> (handle);
        XResizeWindow (host->display, host->parent, static_cast<unsigned> (width), static_cast<unsigned> (height));
        return 0;
    }

    static void write (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

    /** Loads the library, shows the editor until it settles, closes it and unloads the
        library; the time from loading to showing, or -1. unloaded: whether it left.
    */
    double openOnce (const std::string& binary, const std::string& bundle, const std::string& pluginUri, const std::string& uiUri, bool& unloaded)
    {
        const auto start = Clock::now();
        auto* library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (library != nullptr ? dlsym (library, "lv2ui_descriptor") : nullptr);
        const LV2UI_Descriptor* descriptor = nullptr;

        for (uint32_t i = 0; entry != nullptr && descriptor == nullptr; ++i)
        {
            const auto* d = entry (i);
            if (d == nullptr)
                break;
            if (uiUri == d->URI)
                descriptor = d;
        }

        if (descriptor == nullptr)
            return -1.0;

        LV2_URID_Map uridMap { this, map };
        LV2UI_Resize resizeFeature { this, resize };
        float sampleRate = 48000.0f;
        const LV2_Options_Option options[] = {
            { LV2_OPTIONS_INSTANCE, 0, map (this, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), map (this, "http://lv2plug.in/ns/ext/atom#Float"), &sampleRate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature features[] = {
            { LV2_URID__map, &uridMap },
            { LV2_UI__parent, reinterpret_cast<void*> (parent) },
            { LV2_UI__resize, &resizeFeature },
            { LV2_UI__idleInterface, nullptr },
            { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) },
        };
        const LV2_Feature* featureList[] = { &features[0], &features[1], &features[2], &features[3], &features[4], nullptr };

        LV2UI_Widget widget = nullptr;
        auto* handle = descriptor->instantiate (descriptor, pluginUri.c_str(), bundle.c_str(), write, this, &widget, featureList);

        if (handle == nullptr)
            return -1.0;

        const auto* idle = descriptor->extension_data != nullptr ? static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface)) : nullptr;
        const auto shownWindow = widget != nullptr ? static_cast<Window> (reinterpret_cast<std::uintptr_t> (widget)) : parent;
        WindowWatch watch (display);

        while (! watch.settled (settleMs) && millisecondsSince (start) < timeoutMs)
        {
            if (idle != nullptr)
                idle->idle (handle);
            XSync (display, False);
            watch.look (shownWindow, start);
            std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));
        }

        descriptor->cleanup (handle);
        XSync (display, False);
        dlclose (library);

        auto* still = dlopen (binary.c_str(), RTLD_NOW | RTLD_NOLOAD);
        unloaded = still == nullptr;
        if (still != nullptr)
            dlclose (still);

        return watch.shownAt();
    }
};

int reopen (const char* pluginUri)
{
    auto* world = lilv_world_new();
    lilv_world_load_all (world);
    auto* uriNode = lilv_new_uri (world, pluginUri);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    auto* x11Class = lilv_new_uri (world, LV2_UI__X11UI);
    std::string uiUri, binary, bundle;

    if (plugin != nullptr)
    {
        auto* uis = lilv_plugin_get_uis (plugin);
        LILV_FOREACH (uis, i, uis)
        {
            const auto* ui = lilv_uis_get (uis, i);
            if (! lilv_ui_is_a (ui, x11Class))
                continue;
            uiUri = lilv_node_as_uri (lilv_ui_get_uri (ui));
            if (auto* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr))
            {
                binary = path;
                lilv_free (path);
            }
            if (auto* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr))
            {
                bundle = path;
                lilv_free (path);
            }
        }
        lilv_uis_free (uis);
    }

    if (binary.empty())
    {
        std::fprintf (stderr, "%s has no X11 editor\n", pluginUri);
        return 1;
    }

    // A GTK host such as Ardour has GLib, Pango and cairo loaded for good; editors that draw
    // with them (darc's) count on it: unloaded with the editor, GLib's type registry would keep
    // names that pointed into the unloaded library.
    dlopen ("libpangocairo-1.0.so.0", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

    UiHost host;
    host.display = XOpenDisplay (nullptr);
    if (host.display == nullptr)
        return 1;
    XSetErrorHandler (ignoreXErrors);
    host.parent = XCreateSimpleWindow (host.display, DefaultRootWindow (host.display), 0, 0, 400, 480, 0, 0, 0x202020);
    XMapWindow (host.display, host.parent);
    XSync (host.display, False);

    bool firstUnloaded = false, secondUnloaded = false;
    const auto first = host.openOnce (binary, bundle, pluginUri, uiUri, firstUnloaded);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto second = host.openOnce (binary, bundle, pluginUri, uiUri, secondUnloaded);

    std::printf ("%.1f %.1f %d\n", first, second, firstUnloaded ? 1 : 0);
    XDestroyWindow (host.display, host.parent);
    XCloseDisplay (host.display);
    lilv_node_free (x11Class);
    lilv_node_free (uriNode);
    lilv_world_free (world);
    return first < 0 || second < 0 ? 1 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 3 && std::strcmp (argv[1], "launch") == 0)
    {
        signal (SIGPIPE, SIG_IGN);
        XSetErrorHandler (ignoreXErrors);
        return launch (argv + 2);
    }

    if (argc == 3 && std::strcmp (argv[1], "reopen") == 0)
        return reopen (argv[2]);

    std::fprintf (stderr, "usage: qb4t7_editor_bench launch PROGRAM [ARGUMENTS...]\n"
                          "       qb4t7_editor_bench reopen PLUGIN_URI\n");
    return 2;
}
