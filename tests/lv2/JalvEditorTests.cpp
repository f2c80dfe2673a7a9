// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The editor in a real GTK host: jalv.gtk3 embeds X11 UIs through its toolkit's plug-in UI
// library (suil), on a JACK dummy server of the test's own.
#include "ScreenProbe.h"
#include "SnapshotComparison.h"
#include "SourcePaths.h"
#include "TolerantXErrors.h"
#include "UiHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(QB4T7_JALV_GTK) && defined(QB4T7_JACKD)
namespace
{
/** A program the test starts, with its own environment and its output in a log file; ended
    (and waited for) when the object goes.
*/
class Child
{
public:
    Child (const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const std::string& logPath)
    {
        // Everything the child needs is built before the fork: after it, only exec.
        std::vector<char*> argv, envp;
        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (const auto& e : environment)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        pid = fork();

        if (pid == 0)
        {
            const auto log = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2 (log, STDOUT_FILENO);
            dup2 (log, STDERR_FILENO);
            execve (argv[0], argv.data(), envp.data());
            _exit (127);
        }
    }

    ~Child()
    {
        if (pid <= 0)
            return;

        kill (pid, SIGTERM);

        for (int i = 0; i < 50; ++i)
        {
            if (waitpid (pid, nullptr, WNOHANG) == pid)
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    bool isRunning() const { return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0; }

    Child (const Child&) = delete;
    Child& operator= (const Child&) = delete;

private:
    pid_t pid = -1;
};

std::string fileText (const std::string& path)
{
    std::ifstream file (path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace
#endif

#if defined(QB4T7_JALV_GTK) && defined(QB4T7_JACKD)
namespace
{
/** jalv's GTK host on a JACK dummy server of the test's own, with the bundle under test on
    its path and nothing of the user's.
*/
class JalvSession
{
public:
    /** gdkScale: the desktop's scale as GTK reads it (GDK_SCALE), 0 for none. */
    explicit JalvSession (int gdkScale = 0)
        : scratch (std::filesystem::temp_directory_path() / ("qb4t7-jalv-editor-" + std::to_string (getpid())))
    {
        std::filesystem::create_directories (scratch);

        const auto* display = std::getenv ("DISPLAY");
        environment = {
            "HOME=" + scratch.string(),
            "DISPLAY=" + std::string (display != nullptr ? display : ""),
            "JACK_DEFAULT_SERVER=qb4t7-jalv-editor-" + std::to_string (getpid()),
            "LV2_PATH=" + std::filesystem::path (qb4t7::paths::lv2Bundle).parent_path().string(),
            "PATH=/usr/bin:/bin",
        };

        if (gdkScale > 0)
            environment.push_back ("GDK_SCALE=" + std::to_string (gdkScale));

        // The X server's cookie (xvfb-run writes one), so jalv may connect as the test does.
        if (const auto* cookie = std::getenv ("XAUTHORITY"))
            environment.push_back ("XAUTHORITY=" + std::string (cookie));

        jackd = std::make_unique<Child> (std::vector<std::string> { QB4T7_JACKD, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512" },
                                         environment,
                                         (scratch / "jackd.log").string());
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    }

    ~JalvSession()
    {
        jackd.reset();
        std::filesystem::remove_all (scratch);
    }

    /** jalv.gtk3 showing the plug-in with its own editor. */
    std::unique_ptr<Child> open (const std::string& uri) const
    {
        return std::make_unique<Child> (std::vector<std::string> { QB4T7_JALV_GTK, uri }, environment, logPath());
    }

    std::string logPath() const { return (scratch / "jalv.log").string(); }

private:
    std::filesystem::path scratch;
    std::vector<std::string> environment;
    std::unique_ptr<Child> jackd;
};
} // namespace
#endif

TEST (Lv2EditorInJalv, TheMonoAndTheStereoPluginShowTheirPanelInTheHostsWindow)
{
#if ! defined(QB4T7_JALV_GTK) || ! defined(QB4T7_JACKD)
    GTEST_SKIP() << "jalv.gtk3 or jackd is not installed, or this is a sanitizer build (jalv would load an instrumented plug-in)";
#else
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the editor tests need an X server (xvfb-run)";
    const JalvSession session;

    qb4t7::test::installTolerantXErrorHandler();
    qb4t7::test::ScreenProbe screen;
    ASSERT_TRUE (screen.isOpen());

    const std::string stereoUri = QB4T7_LV2_URI;

    for (const auto& [title, uri] : { std::pair { std::string ("QB4T7 Stereo"), stereoUri }, std::pair { std::string ("QB4T7 Mono"), stereoUri + "/mono" } })
    {
        SCOPED_TRACE (title);
        const auto logPath = session.logPath();
        const auto jalv = session.open (uri);

        // The deepest window of the panel's size inside the host's window.
        const auto findPanel = [&screen, &title = title]
        { return screen.windowOfSize (title, qb4t7::test::panelWidth, qb4t7::test::panelHeight); };

        auto panel = findPanel();
        for (int i = 0; i < 200 && panel.isEmpty() && jalv->isRunning(); ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            panel = findPanel();
        }

        ASSERT_FALSE (panel.isEmpty()) << "jalv.gtk3 showed no panel; its output:\n"
                                       << fileText (logPath);
        EXPECT_NE (fileText (logPath).find ("UI:           " + stereoUri + "#editor"), std::string::npos) << fileText (logPath);

        // Painted through the host's idle calls: the panel's artwork, not an empty window.
        size_t colours = 0;
        for (int i = 0; i < 50 && colours <= 500; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            const auto pixels = screen.capture (findPanel());
            colours = std::set<std::uint32_t> (pixels.begin(), pixels.end()).size();
        }

        EXPECT_GT (colours, 500u);
        EXPECT_TRUE (jalv->isRunning()) << fileText (logPath);
    }
#endif
}

TEST (Lv2EditorInJalv, EveryTooltipShowsWholeAndPaddedInsideThePanelOnHovering)
{
#if ! defined(QB4T7_JALV_GTK) || ! defined(QB4T7_JACKD)
    GTEST_SKIP() << "jalv.gtk3 or jackd is not installed, or this is a sanitizer build (jalv would load an instrumented plug-in)";
#else
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the editor tests need an X server (xvfb-run)";
    const JalvSession session;
    qb4t7::test::installTolerantXErrorHandler();
    qb4t7::test::ScreenProbe screen;
    ASSERT_TRUE (screen.isOpen());

    const auto jalv = session.open (QB4T7_LV2_URI);
    const auto sleep = [] (int ms)
    { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); };

    // Where the panel shows once the host has laid out its window around it.
    const auto panel = qb4t7::test::settledWindow (
        screen, [&screen]
        { return screen.windowOfSize ("QB4T7 Stereo", qb4t7::test::panelWidth, qb4t7::test::panelHeight); },
        sleep);
    ASSERT_FALSE (panel.isEmpty()) << fileText (session.logPath());

    // Only the pointer moves: nothing is clicked, so the host keeps the keyboard focus.
    const auto shown = qb4t7::test::hoverAndReadTooltips (screen, panel, sleep);

    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ (qb4t7::test::tooltipFaults (shown[i], panel.width, panel.height), "") << qb4t7::test::controlsWithTooltips()[i].name;

    EXPECT_TRUE (jalv->isRunning()) << fileText (session.logPath());
#endif
}

TEST (Lv2EditorInJalv, OnADesktopAtTwiceTheScaleThePanelFillsItsWindowSharp)
{
#if ! defined(QB4T7_JALV_GTK) || ! defined(QB4T7_JACKD)
    GTEST_SKIP() << "jalv.gtk3 or jackd is not installed, or this is a sanitizer build (jalv would load an instrumented plug-in)";
#else
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the editor tests need an X server (xvfb-run)";
    // jalv gives its UI no scale of its own: GTK scales the window it embeds the editor in by
    // GDK_SCALE, and the panel fills it at that scale.
    const JalvSession session (2);
    qb4t7::test::installTolerantXErrorHandler();
    qb4t7::test::ScreenProbe screen;
    ASSERT_TRUE (screen.isOpen());

    const auto jalv = session.open (QB4T7_LV2_URI);
    const auto sleep = [] (int ms)
    { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); };

    constexpr int width = 2 * qb4t7::test::panelWidth;
    constexpr int height = 2 * qb4t7::test::panelHeight;
    const auto panel = qb4t7::test::settledWindow (
        screen, [&screen]
        { return screen.windowOfSize ("QB4T7 Stereo", width, height); },
        sleep);
    ASSERT_FALSE (panel.isEmpty()) << "no window of " << width << " x " << height << "; jalv's output:\n"
                                   << fileText (session.logPath());

    // The pointer away from the panel, so no tooltip shows.
    screen.movePointer (screen.screenArea().right() - 1, screen.screenArea().bottom() - 1);
    sleep (1500);

    const auto shown = screen.capture (panel);
    qb4t7::lv2test::UiHost::writePpm ("jalv-editor-scale-2.ppm", shown, panel.width, panel.height);
    const auto comparison = qb4t7::test::compareWithSnapshot (shown, panel.width, panel.height, 2.0f);
    EXPECT_TRUE (comparison.matches()) << comparison.error << "; " << comparison.close << " of " << comparison.compared
                                       << " pixels close, mean difference " << comparison.meanDifference;
    EXPECT_TRUE (jalv->isRunning()) << fileText (session.logPath());
#endif
}
