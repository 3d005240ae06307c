// The quorvel program itself, started as a user would start it, under the
// tests' display: one instance per user, the first start, the settings kept
// from one run to the next, the end on the session's request.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/utils.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "Spawn.h"
#include "WindowManagerDisplay.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "gui/ResourcePaths.h"
#include "platform/FileManagerIntegration.h"
#include "platform/SessionAutostart.h"
#include "support/ChildProcess.h"
#include "support/ExchangeJobs.h"
#include "support/FolderNames.h"
#include "support/TempDirTest.h"
#include "support/WaitLimits.h"

namespace quorvel::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kProgram = QUORVEL_PROGRAM;

// The exit code, or -1 when the process did not end in time or was killed.
int WaitForExit(pid_t pid)
{
    const int status = WaitForChild(pid, EventWaitLimit());
    if (status != -1 && WIFSIGNALED(status))
        ADD_FAILURE() << "process " << pid << " ended by signal " << WTERMSIG(status);
    return ExitCodeOf(status);
}

bool IsRunning(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Runs a command to its end; its standard output, or nothing when it failed.
std::string Output(const std::vector<std::string>& arguments, bool* succeeded = nullptr)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = Spawn(arguments, pipeFds[1]);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, n);
    ::close(pipeFds[0]);
    const bool ok = pid > 0 && WaitForExit(pid) == 0;
    if (succeeded)
        *succeeded = ok;
    return ok ? output : std::string();
}

// The ids of the visible windows of the process whose titles match.
std::vector<std::string> WindowsOf(pid_t pid, const std::string& titlePattern)
{
    std::vector<std::string> windows;
    const std::string output =
        Output({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", titlePattern});
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        windows.push_back(output.substr(start, end - start));
    return windows;
}

// The id of the first visible window of the process whose title matches,
// once there is one; empty when none came in time. (Other tests may show
// their windows on the same display.) A search fails when a window goes
// while it runs (the splash screen), so it is tried again.
std::string WaitForWindow(pid_t pid, const std::string& titlePattern)
{
    const auto deadline = Clock::now() + EventWaitLimit();
    do {
        const std::vector<std::string> windows = WindowsOf(pid, titlePattern);
        if (!windows.empty())
            return windows.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    return {};
}

// Waits until `holds` is true, within the limit for an event.
bool WaitUntil(const std::function<bool()>& holds)
{
    const auto deadline = Clock::now() + EventWaitLimit();
    while (!holds()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string TitleOf(const std::string& window)
{
    std::string title = Output({"xdotool", "getwindowname", window});
    if (!title.empty() && title.back() == '\n')
        title.pop_back();
    return title;
}

// The top-level window that has the display's keyboard focus.
std::string FocusedWindow()
{
    std::string window = Output({"xdotool", "getwindowfocus"});
    if (!window.empty() && window.back() == '\n')
        window.pop_back();
    return window;
}

// Whether the program's main thread sleeps waiting for events, with nothing
// left to do until one comes: what the program queued for when it is idle
// has been done by then. Seen a few times in a row, as a thread that only
// looks for events without waiting passes through the same call.
bool WaitsForEvents(pid_t pid)
{
    const std::string thread = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    for (int look = 0; look < 3; ++look) {
        if (look > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream stat(thread + "/stat");
        std::ifstream call(thread + "/syscall");
        // The name in the stat line is in parentheses and may hold spaces;
        // the state follows it.
        std::string name, number;
        char state = 0;
        std::getline(stat, name, ')');
        stat >> state;
        if (!(call >> number) || number == "running")
            return false;
        const long callNumber = std::strtol(number.c_str(), nullptr, 10);
        const bool polls = callNumber == SYS_ppoll
#ifdef SYS_poll
                           || callNumber == SYS_poll
#endif
            ;
        if (state != 'S' || !polls)
            return false;
    }
    return true;
}

// Asks the window to close, as a window manager's close button does.
bool AskToClose(const std::string& window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

// Whether a window manager runs on the display: it announces itself on the
// root window.
bool WindowManagerRuns(Display* display)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const bool announced = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &left, &data) == Success &&
                           count == 1;
    if (data)
        XFree(data);
    return announced;
}

// Where the top-left corner of the window's frame lies on the screen, as
// the user sees it and as the program saves it. Under a window manager
// that is the corner of the decorations around the window, known once the
// manager has framed it (nothing before); on a display without one, the
// window's own corner. (xdotool's getwindowgeometry gives neither under a
// window manager: it counts the window's place in its frame twice.)
std::optional<wxPoint> FramePositionOf(const std::string& window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    std::optional<wxPoint> position;
    const Window id = std::stoul(window);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    // Left, right, top and bottom; none without a window manager.
    long sides[4] = {0, 0, 0, 0};
    const bool framed =
        XGetWindowProperty(display, id, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &left, &data) ==
            Success &&
        count == 4;
    if (framed)
        std::copy_n(reinterpret_cast<const long*>(data), 4, sides);
    int x = 0;
    int y = 0;
    Window child = 0;
    if ((framed || !WindowManagerRuns(display)) &&
        XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        position = wxPoint(x - static_cast<int>(sides[0]), y - static_cast<int>(sides[2]));
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return position;
}

// The frame's position once it is `expected`; else the last one seen when
// the limit for an event has passed. A window manager may frame and place
// a window a while after the program shows it.
std::optional<wxPoint> FramePositionOnceAt(const std::string& window, const wxPoint& expected)
{
    const auto deadline = Clock::now() + EventWaitLimit();
    std::optional<wxPoint> frame;
    while ((frame = FramePositionOf(window)) != expected && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return frame;
}

// The size of the inside of the window, decorations left out; nothing when
// it is no window.
std::optional<wxSize> InsideSizeOf(const std::string& window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    XWindowAttributes attributes{};
    std::optional<wxSize> size;
    if (XGetWindowAttributes(display, std::stoul(window), &attributes) != 0)
        size = wxSize(attributes.width, attributes.height);
    XCloseDisplay(display);
    return size;
}

// The running copies of the program whose home is this test's.
std::vector<pid_t> RunningQuorvels()
{
    std::vector<pid_t> found;
    const std::string home = "HOME=" + Variable("HOME");
    for (const std::string& name : NamesIn("/proc")) {
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        if (std::filesystem::read_symlink("/proc/" + name + "/exe", error) != kProgram)
            continue;
        std::ifstream environment("/proc/" + name + "/environ", std::ios::binary);
        for (std::string entry; std::getline(environment, entry, '\0');) {
            if (entry == home)
                found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// The running copies of the program once no more than one is left: a copy
// that handed its request over to another may still be ending.
std::vector<pid_t> RunningQuorvelsOnceOneIsLeft()
{
    const auto deadline = Clock::now() + EventWaitLimit();
    std::vector<pid_t> running = RunningQuorvels();
    while (running.size() > 1 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        running = RunningQuorvels();
    }
    return running;
}

class QuorvelAppProcessTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GDK_BACKEND", "x11", 1);
#ifdef QUORVEL_SANITIZER_FOLDER
        // The program of a sanitizer build runs with the tests' settings:
        // the toolkit's caches are not reported as leaks.
        ::setenv("LSAN_OPTIONS", "suppressions=" QUORVEL_SANITIZER_FOLDER "/lsan.supp:print_suppressions=0", 0);
        ::setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 0);
#endif
        // Started from the test's own folder, where no start-up marker lies.
        ASSERT_EQ(::chdir(Root().utf8_str()), 0);
    }
    void TearDown() override
    {
        for (pid_t pid : started) {
            if (IsRunning(pid)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
        // Copies started by the request client are not this process's
        // children.
        for (pid_t pid : RunningQuorvels())
            ::kill(pid, SIGKILL);
        TempDirTest::TearDown();
    }

    pid_t StartQuorvel(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> command = {kProgram};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const pid_t pid = Spawn(command);
        if (pid > 0)
            started.push_back(pid);
        return pid;
    }

    // The program's main window, once it is shown.
    static std::string MainWindow(pid_t pid) { return WaitForWindow(pid, "^Quorvel$"); }

    // Settings saved where the program reads them, two of them not as their
    // defaults are.
    static void SaveSettingsThatAreNotTheDefaults()
    {
        ConfigManager* settings = Manager::Instance()->GetConfigManager();
        settings->LoadDefaults();
        settings->SetBool("AskJobDelete", false);
        settings->SetBool("ShowSplashScreen", false);
        ASSERT_TRUE(SettingsFileParser::SaveSettings());
    }

    // The folder the process works in.
    static std::string WorkingFolderOf(pid_t pid)
    {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error).string();
    }

    // Asks the program to end as the session's end does; its exit code.
    static int EndQuorvel(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        return WaitForExit(pid);
    }

    std::vector<pid_t> started;
};

// Where the default temporary folder would be stands a link: from the start
// on the program keeps its work folders in its cache folder, which it says
// among its notifications, never in a box.
TEST_F(QuorvelAppProcessTest, ADefaultTemporaryFolderThatIsALinkIsPassedOverFromTheStartWithoutABox)
{
    const std::string elsewhere = PathOf("elsewhere").utf8_string();
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::string place = Variable("TMPDIR") + "/QuorvelTemp-" + std::to_string(::getuid());
    ASSERT_EQ(::symlink(elsewhere.c_str(), place.c_str()), 0);

    const pid_t program = StartQuorvel();
    ASSERT_GT(program, 0);
    ASSERT_FALSE(MainWindow(program).empty());
    EXPECT_TRUE(WindowsOf(program, "^Error").empty()) << "said as a notification, never in a box";
    EXPECT_EQ(ModeOf(Variable("XDG_CACHE_HOME") + "/quorvel/tmp"), S_IFDIR | 0700u) << "found at start";
    EXPECT_EQ(ModeOf(place) & S_IFMT, static_cast<mode_t>(S_IFLNK));
    EXPECT_TRUE(NamesIn(elsewhere).empty());
    EXPECT_EQ(EndQuorvel(program), 0);
}

// The program was moved (an upgrade into another folder) while both boxes
// were ticked: at start its autostart entry and its file manager actions,
// which named the old place, are rewritten for the program as it now lies,
// without a box.
TEST_F(QuorvelAppProcessTest, AfterAMoveTheStartRewritesTheEntriesOfTheTickedBoxesForTheProgramWhereItLies)
{
    const wxString oldPlace = PathOf("old place/");
    quorvel::test::WriteBytes(oldPlace + "quorvel-request", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((oldPlace + "quorvel-request").fn_str(), 0755), 0);
    const wxString programFolder = wxFileName(wxString::FromUTF8(kProgram)).GetPath() + "/";
    wxString error;
    ASSERT_TRUE(platform::InstallFileManagerActions({programFolder + "filemanager", oldPlace + "quorvel-request"},
                                                    error))
        << error;
    ASSERT_TRUE(platform::WriteSessionAutostartEntry(oldPlace + "quorvel", error)) << error;
    ASSERT_EQ(::rename(oldPlace.Left(oldPlace.length() - 1).fn_str(), PathOf("moved away").fn_str()), 0);
    ConfigManager* settings = Manager::Instance()->GetConfigManager();
    settings->LoadDefaults();
    settings->SetBool("ShowSplashScreen", false);
    settings->SetBool("AutoStartMinimized", true);
    settings->SetBool("IntegrateIntoWindowsExplorer", true);
    ASSERT_TRUE(SettingsFileParser::SaveSettings());

    const pid_t program = StartQuorvel();
    ASSERT_GT(program, 0);
    ASSERT_FALSE(MainWindow(program).empty());
    EXPECT_TRUE(WindowsOf(program, "^Error").empty()) << "nothing is said in a box";
    EXPECT_EQ(EndQuorvel(program), 0);

    EXPECT_EQ(ReadBytes(platform::SessionAutostartEntryPath()),
              platform::SessionAutostartEntry(wxString::FromUTF8(kProgram)).utf8_string());
    const std::string script =
        ReadBytes(wxString::FromUTF8(Variable("XDG_DATA_HOME")) + "/nautilus/scripts/Create Quorvel Backup Job");
    EXPECT_NE(script.find(platform::ShellQuoted(programFolder + "quorvel-request").utf8_string()), std::string::npos)
        << script;
    EXPECT_TRUE(platform::FileManagerActionsInstalled());
}

TEST_F(QuorvelAppProcessTest, AFirstStartShowsTheWindowAndTheSettingsComeBackInTheNextRun)
{
    // No settings file, and no notification area under the tests' display.
    const pid_t first = StartQuorvel();
    ASSERT_GT(first, 0);
    ASSERT_FALSE(MainWindow(first).empty());
    ASSERT_EQ(EndQuorvel(first), 0);

    // The program left its settings, the window's among them, where it reads
    // them (and where this test reads them too).
    ASSERT_TRUE(wxFileExists(SettingsFileParser::SettingsFilePath()));
    SettingsFileParser::LoadSettings();
    ConfigManager* settings = Manager::Instance()->GetConfigManager();
    int32_t width = 0;
    EXPECT_TRUE(settings->GetInt("WindowSizeX", width));
    EXPECT_GT(width, 0);
    settings->SetInt("WindowPosX", 100);
    settings->SetInt("WindowPosY", 120);
    settings->SetBool("ShowSplashScreen", false);
    ASSERT_TRUE(SettingsFileParser::SaveSettings());

    // Hidden at start by "/minimize", without the splash screen, the window
    // is shown all the same: without the icon nothing could bring it back.
    const pid_t second = StartQuorvel({"/minimize"});
    ASSERT_GT(second, 0);
    const std::string window = MainWindow(second);
    ASSERT_FALSE(window.empty());
    const std::optional<wxPoint> frame = FramePositionOnceAt(window, wxPoint(100, 120));
    // Where the window manager, if there is one, shows it: its frame is
    // placed, decorations included, as the window was saved.
    ASSERT_TRUE(frame) << "the window manager framed no window";
    EXPECT_EQ(*frame, wxPoint(100, 120)) << frame->x << "," << frame->y;
    EXPECT_EQ(EndQuorvel(second), 0);
}

// A restore holds every archive of a backup chain open at once, and a
// chain may hold thousands: the program raises its soft limit of open
// files to the hard one at start, whatever soft limit it was started with.
TEST_F(QuorvelAppProcessTest, TheProgramRaisesItsLimitOfOpenFilesToTheHardOne)
{
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    ASSERT_GT(own.rlim_max, rlim_t(256)) << "a hard limit above the one the program is started with";
    const pid_t pid = Spawn({"prlimit", "--nofile=256:" + std::to_string(own.rlim_max), kProgram});
    ASSERT_GT(pid, 0);
    started.push_back(pid);
    ASSERT_FALSE(MainWindow(pid).empty());
    rlimit limit{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, own.rlim_max);
    EXPECT_EQ(limit.rlim_max, own.rlim_max);
    EXPECT_EQ(EndQuorvel(pid), 0);
}

// The session's end comes as SIGTERM, SIGHUP (the terminal closed) or SIGINT:
// each ends the program as its window's end does, the window's size and
// the settings saved, exit code 0.
TEST_F(QuorvelAppProcessTest, EachOfTheSessionsSignalsEndsTheProgramSavingItsSettings)
{
    const struct {
        const char* name;
        int signal;
    } signals[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto& each : signals) {
        SCOPED_TRACE(each.name);
        const std::string settingsFile = SettingsFileParser::SettingsFilePath().utf8_string();
        ::unlink(settingsFile.c_str());
        const pid_t program = StartQuorvel();
        ASSERT_GT(program, 0);
        ASSERT_FALSE(MainWindow(program).empty());
        ::kill(program, each.signal);
        EXPECT_EQ(WaitForExit(program), 0);
        EXPECT_NE(ReadBytes(wxString::FromUTF8(settingsFile)).find("WindowSizeX"), std::string::npos) << "the settings were not saved";
    }
}

// A window manager places a window as it appears, wherever the program
// asked for it before: the main window comes back where it was saved (the
// top-left corner of its frame), run after run, and whole on the screen.
TEST_F(QuorvelAppProcessTest, UnderAWindowManagerTheWindowComesBackWhereItWasSavedWholeOnTheScreen)
{
    if (RanUnderWindowManager())
        return;
    constexpr int kWidth = 898;
    constexpr int kHeight = 398;
    const struct {
        wxPoint saved;
        wxPoint shown;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{100, 50}, {100, 50}},
        {{1000, 700}, {kWindowManagerScreenWidth - kWidth, kWindowManagerScreenHeight - kHeight}},
    };
    ConfigManager* settings = Manager::Instance()->GetConfigManager();
    for (const auto& each : cases) {
        SCOPED_TRACE(wxString::Format("saved at %d,%d", each.saved.x, each.saved.y));
        settings->LoadDefaults();
        settings->SetBool("ShowSplashScreen", false);
        settings->SetInt("WindowPosX", each.saved.x);
        settings->SetInt("WindowPosY", each.saved.y);
        settings->SetInt("WindowSizeX", kWidth);
        settings->SetInt("WindowSizeY", kHeight);
        ASSERT_TRUE(SettingsFileParser::SaveSettings());

        const pid_t program = StartQuorvel();
        ASSERT_GT(program, 0);
        const std::string window = MainWindow(program);
        ASSERT_FALSE(window.empty());
        const std::optional<wxPoint> frame = FramePositionOnceAt(window, each.shown);
        ASSERT_TRUE(frame) << "the window manager framed no window";
        ASSERT_EQ(*frame, each.shown) << frame->x << "," << frame->y;
        ASSERT_EQ(EndQuorvel(program), 0);

        SettingsFileParser::LoadSettings();
        int32_t x = -1;
        int32_t y = -1;
        EXPECT_TRUE(settings->GetInt("WindowPosX", x));
        EXPECT_TRUE(settings->GetInt("WindowPosY", y));
        EXPECT_EQ(wxPoint(x, y), each.shown) << x << "," << y << ": saved where it was";
    }
}

// The start-up marker beside the program's executable, where only its
// installation could put it: a copy of the program in a folder of the
// test's own, with the marker beside it.
TEST_F(QuorvelAppProcessTest, TheStartUpMarkerBringsBackTheDefaultsAndIsRemoved)
{
    SaveSettingsThatAreNotTheDefaults();
    const std::string installed = PathOf("installed/quorvel").utf8_string();
    ASSERT_TRUE(std::filesystem::create_directories(PathOf("installed").utf8_string()));
    std::error_code linked;
    std::filesystem::create_hard_link(kProgram, installed, linked);
    if (linked) {
        ASSERT_TRUE(std::filesystem::copy_file(kProgram, installed));
    }
    const wxString marker = WriteFile("installed/launch.qvl", "");

    const pid_t program = Spawn({installed});
    ASSERT_GT(program, 0);
    started.push_back(program);
    ASSERT_FALSE(MainWindow(program).empty());
    EXPECT_FALSE(wxFileExists(marker));
    ASSERT_EQ(EndQuorvel(program), 0);

    SettingsFileParser::LoadSettings();
    ConfigManager* settings = Manager::Instance()->GetConfigManager();
    bool ask = false;
    EXPECT_TRUE(settings->GetBool("AskJobDelete", ask));
    EXPECT_TRUE(ask);
    bool splash = false;
    EXPECT_TRUE(settings->GetBool("ShowSplashScreen", splash));
    EXPECT_TRUE(splash);
}

// The program never works in the folder it was started in (a file manager's,
// on a medium to be unmounted, or shared with other users): a path given
// relative to it is made full first, then the program works in the home
// folder, and a start-up marker in that folder is neither taken nor
// removed. So whether started directly or by the file manager's client.
TEST_F(QuorvelAppProcessTest, TheProgramLeavesTheFolderItWasStartedInAndTakesNoMarkerFromIt)
{
    SaveSettingsThatAreNotTheDefaults();
    const std::string shown = PathOf("shown").utf8_string();
    ASSERT_TRUE(std::filesystem::create_directories(shown + "/Projects"));
    const wxString marker = WriteFile("shown/launch.qvl", "");
    ASSERT_EQ(::chdir(shown.c_str()), 0);
    const std::string home = Variable("HOME");
    // Nor is one taken from the folder it works in.
    const wxString markerAtHome = wxString::FromUTF8(home + "/launch.qvl");
    WriteBytes(markerAtHome, "");

    // Started directly, then ended to see the settings it saves.
    const pid_t direct = StartQuorvel({"/createbackupjob", "Projects"});
    ASSERT_GT(direct, 0);
    const std::string editor = WaitForWindow(direct, "^New Job: \"Projects\"$");
    ASSERT_FALSE(editor.empty());
    EXPECT_EQ(WorkingFolderOf(direct), home);
    EXPECT_TRUE(wxFileExists(marker));
    EXPECT_TRUE(wxFileExists(markerAtHome));
    EXPECT_TRUE(AskToClose(editor));
    EXPECT_EQ(EndQuorvel(direct), 0);
    SettingsFileParser::LoadSettings();
    bool ask = true;
    EXPECT_TRUE(Manager::Instance()->GetConfigManager()->GetBool("AskJobDelete", ask));
    EXPECT_FALSE(ask) << "the settings were not reset";

    // Started by the client run in that folder.
    ::setenv("QUORVEL_PROGRAM", kProgram.c_str(), 1);
    EXPECT_EQ(WaitForExit(Spawn({QUORVEL_REQUEST_PROGRAM, "/createbackupjob", "Projects"})), 0);
    const std::vector<pid_t> running = RunningQuorvelsOnceOneIsLeft();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_FALSE(WaitForWindow(running.front(), "^New Job: \"Projects\"$").empty());
    EXPECT_EQ(WorkingFolderOf(running.front()), home);
    EXPECT_TRUE(wxFileExists(marker));
    EXPECT_TRUE(wxFileExists(markerAtHome));
}

// The bytes of a path on the command line are taken as UTF-8 under any
// locale, in a first start with a request and in a second one that hands
// its request over.
TEST_F(QuorvelAppProcessTest, UnderALocaleThatIsNotUtf8ThePathOnTheCommandLineIsTakenAsItsBytes)
{
    const std::string firstName = "caf\xc3\xa9";
    const std::string secondName = "\xc3\xa9t\xc3\xa9";
    for (const std::string& name : {firstName, secondName})
        ASSERT_TRUE(std::filesystem::create_directories(PathOf(wxString::FromUTF8(name)).utf8_string()));
    const auto startInTheCLocale = [this](const std::string& name) {
        ::setenv("LC_ALL", "C", 1);
        const pid_t pid = StartQuorvel({"/createbackupjob", name});
        ::unsetenv("LC_ALL");
        return pid;
    };

    const pid_t first = startInTheCLocale(firstName);
    ASSERT_GT(first, 0);
    const std::string editor = WaitForWindow(first, "^New Job: \"" + firstName + "\"$");
    ASSERT_FALSE(editor.empty());
    // The next request is served once this editor is closed.
    EXPECT_TRUE(AskToClose(editor));

    const pid_t second = startInTheCLocale(secondName);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second), 0);
    EXPECT_FALSE(WaitForWindow(first, "^New Job: \"" + secondName + "\"$").empty());
}

// A folder sent by the file manager's client opens the job editor of the
// running program; so also after a run that was killed left its socket.
TEST_F(QuorvelAppProcessTest, AFolderSentByTheClientOpensTheJobEditorOfTheRunningProgram)
{
    const std::string folder = PathOf("Projects").utf8_string();
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const pid_t killed = StartQuorvel();
    ASSERT_GT(killed, 0);
    ASSERT_FALSE(MainWindow(killed).empty());
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    ASSERT_EQ(ModeOf(Variable("XDG_RUNTIME_DIR") + "/quorvel/requests.socket") & S_IFMT, S_IFSOCK)
        << "the killed run left its socket";

    const pid_t program = StartQuorvel();
    ASSERT_GT(program, 0);
    ASSERT_FALSE(MainWindow(program).empty());
    bool sent = false;
    Output({QUORVEL_REQUEST_PROGRAM, "/createbackupjob", folder}, &sent);
    ASSERT_TRUE(sent);
    const std::string editor = WaitForWindow(program, "^New Job: \"Projects\"$");
    EXPECT_FALSE(editor.empty());
    // The program, its editor open, ends with the test.
}

// Clients wait for the program to listen only so long: it listens before it
// builds its main window, which takes a while on a loaded machine. The
// program reads no picture of its own before it builds that window.
TEST_F(QuorvelAppProcessTest, TheProgramListensForRequestsBeforeItBuildsItsMainWindow)
{
    const std::string pictures = PathOf("resources").utf8_string();
    std::filesystem::copy(ResourceFolder().utf8_string(), pictures, std::filesystem::copy_options::recursive);
    // Listed before they are watched: the listing opens them too.
    std::vector<std::string> folders = {pictures};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pictures)) {
        if (entry.is_directory())
            folders.push_back(entry.path());
    }
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const std::string& folder : folders)
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
    const std::string built = Variable(kResourceFolderVariable);
    ::setenv(kResourceFolderVariable, pictures.c_str(), 1);
    const pid_t program = StartQuorvel();
    ::setenv(kResourceFolderVariable, built.c_str(), 1);
    ASSERT_GT(program, 0);

    pollfd firstPictureRead{watch, POLLIN, 0};
    const bool read = ::poll(&firstPictureRead, 1, static_cast<int>(EventWaitLimit().count())) == 1;
    const mode_t socketMode = ModeOf(Variable("XDG_RUNTIME_DIR") + "/quorvel/requests.socket");
    ::close(watch);
    ASSERT_TRUE(read);
    EXPECT_EQ(socketMode & S_IFMT, S_IFSOCK) << "listening once the main window's first picture was read";
    ASSERT_FALSE(MainWindow(program).empty());
    EXPECT_EQ(EndQuorvel(program), 0);
}

// A second start with a request (a path relative to the folder it was
// started in) hands it to the running program and ends without a word.
TEST_F(QuorvelAppProcessTest, ASecondStartWithARequestHandsItOverAndEndsWithoutAMessage)
{
    ASSERT_EQ(::mkdir(PathOf("Projects").utf8_str(), 0700), 0);
    const pid_t program = StartQuorvel();
    ASSERT_GT(program, 0);
    ASSERT_FALSE(MainWindow(program).empty());

    const pid_t second = StartQuorvel({"/createbackupjob", "Projects"});
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second), 0);
    EXPECT_FALSE(WaitForWindow(program, "^New Job: \"Projects\"$").empty());
    EXPECT_TRUE(WindowsOf(program, "^Error").empty());
}

// Requests from the file manager while Quorvel is not running, two at once
// and two one after the other: one copy of the program is left running,
// and it serves all four (each opens the job editor in turn).
TEST_F(QuorvelAppProcessTest, FourClientsWhileQuorvelIsNotRunningLeaveOneQuorvelThatServesThemAll)
{
    ::setenv("QUORVEL_PROGRAM", kProgram.c_str(), 1);
    const std::vector<std::string> folders = {"Alpha", "Beta", "Gamma", "Delta"};
    for (const std::string& folder : folders)
        ASSERT_EQ(::mkdir(PathOf(folder).utf8_str(), 0700), 0);
    const auto request = [this](const std::string& folder) {
        return Spawn({QUORVEL_REQUEST_PROGRAM, "/createbackupjob", PathOf(folder).utf8_string()});
    };

    const pid_t together[] = {request(folders[0]), request(folders[1])};
    for (const pid_t client : together)
        EXPECT_EQ(WaitForExit(client), 0);
    EXPECT_EQ(WaitForExit(request(folders[2])), 0);
    EXPECT_EQ(WaitForExit(request(folders[3])), 0);

    const std::vector<pid_t> running = RunningQuorvelsOnceOneIsLeft();
    ASSERT_EQ(running.size(), 1u);
    const pid_t program = running.front();
    std::set<std::string> served;
    const auto deadline = Clock::now() + EventWaitLimit() * 4;
    while (served.size() < folders.size() && Clock::now() < deadline) {
        for (const std::string& editor : WindowsOf(program, "^New Job: ")) {
            const std::string title = TitleOf(editor);
            if (!title.empty() && served.insert(title).second) {
                EXPECT_TRUE(AskToClose(editor));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(served, (std::set<std::string>{"New Job: \"Alpha\"", "New Job: \"Beta\"", "New Job: \"Gamma\"",
                                             "New Job: \"Delta\""}));
    EXPECT_EQ(RunningQuorvels(), running);
    EXPECT_TRUE(WindowsOf(program, "^Error").empty());
}

// The windows of these tests are clicked and typed on: the suite runs while
// no other test runs.
class QuorvelAppProcessKeyboard : public QuorvelAppProcessTest {
protected:
    // Starts a second instance, which must say that one runs and end with
    // exit code 0.
    void ExpectSecondInstanceRefused()
    {
        const pid_t second = StartQuorvel();
        ASSERT_GT(second, 0);
        const std::string message = WaitForWindow(second, "^Error: Quorvel cannot proceed\\.\\.\\.$");
        ASSERT_FALSE(message.empty());
        bool pressed = false;
        Output({"xdotool", "windowfocus", "--sync", message, "key", "--clearmodifiers", "Return"}, &pressed);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(WaitForExit(second), 0);
    }

    // Selects the first job of the main window's list with a click, and
    // presses `keys` in the main window.
    static bool ClickFirstJobAndPress(const std::string& window, const std::string& keys)
    {
        bool done = false;
        // Where the first row lies once the window has this size.
        Output({"xdotool", "windowmove", "--sync", window, "0", "0", "windowsize", "--sync", window, "1100", "620",
                "windowfocus", "--sync", window, "mousemove", "--window", window, "330", "107", "click", "1", "key",
                "--clearmodifiers", keys},
               &done);
        return done;
    }

    // The job "Photos" saved with a source of `files` files of random bytes
    // (which do not compress): 400 are enough that its backup, on one
    // processor, is still running a while after its first files are logged.
    void SaveJobWithRandomFiles(int files)
    {
        ConfigManager* settings = Manager::Instance()->GetConfigManager();
        settings->LoadDefaults();
        settings->SetBool("ShowSplashScreen", false);
        settings->SetBool("AskBackupCreate", false);
        settings->SetBool("AskBackupRestore", false);
        ASSERT_TRUE(SettingsFileParser::SaveSettings());
        Job job = PlainJob("Photos", PathOf("backups"));
        job.SetSource(PathOf("source"));
        ASSERT_TRUE(std::filesystem::create_directories(PathOf("backups").utf8_string()));
        std::ifstream random("/dev/urandom", std::ios::binary);
        std::string bytes(256 * 1024, '\0');
        for (int file = 0; file < files; ++file) {
            ASSERT_TRUE(random.read(bytes.data(), bytes.size()));
            WriteFile(wxString::Format("source/file-%03d.bin", file), bytes);
        }
        ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));
    }
};

// One instance per user, with or without XDG_RUNTIME_DIR: the lock lies in
// the program's data folder, the socket in its private runtime folder, which
// the program leaves empty when it ends; nothing appears in the home folder.
TEST_F(QuorvelAppProcessKeyboard, ASecondInstanceSaysSoAndEndsWithZeroLeavingTheFirst)
{
    const std::string home = Variable("HOME");
    const std::set<std::string> inHome = NamesIn(home);
    const struct {
        const char* what;
        bool withVariable;
        std::string runtimeFolder;
    } cases[] = {
        {"with XDG_RUNTIME_DIR", true, Variable("XDG_RUNTIME_DIR") + "/quorvel"},
        {"without XDG_RUNTIME_DIR", false, Variable("XDG_CACHE_HOME") + "/quorvel/run"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        if (!each.withVariable)
            ::unsetenv("XDG_RUNTIME_DIR");
        const pid_t first = StartQuorvel();
        ASSERT_GT(first, 0);
        ASSERT_FALSE(MainWindow(first).empty());
        EXPECT_EQ(ModeOf(each.runtimeFolder), S_IFDIR | 0700u);
        EXPECT_EQ(NamesIn(each.runtimeFolder), std::set<std::string>{"requests.socket"});
        EXPECT_EQ(ModeOf(each.runtimeFolder + "/requests.socket"), S_IFSOCK | 0600u);
        EXPECT_EQ(ModeOf(Variable("XDG_DATA_HOME") + "/Quorvel/instance.lock"), S_IFREG | 0600u);

        ExpectSecondInstanceRefused();
        EXPECT_TRUE(IsRunning(first));
        EXPECT_EQ(EndQuorvel(first), 0);
        EXPECT_TRUE(NamesIn(each.runtimeFolder).empty()) << "the socket goes with the program";
        EXPECT_EQ(NamesIn(home), inHome);
    }
}

// Where the runtime folder should be stands a link to another folder: the
// program runs without its listener rather than listen through the link,
// and a second start is still refused.
TEST_F(QuorvelAppProcessKeyboard, ARuntimeFolderThatIsALinkIsNotUsedAndOneInstanceStillRuns)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string elsewhere = PathOf("elsewhere").utf8_string();
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::string own = Variable("XDG_CACHE_HOME") + "/quorvel";
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (own + "/run").c_str()), 0);
    const std::string home = Variable("HOME");
    const std::set<std::string> inHome = NamesIn(home);

    const pid_t program = StartQuorvel();
    ASSERT_GT(program, 0);
    ASSERT_FALSE(MainWindow(program).empty());
    EXPECT_TRUE(WindowsOf(program, "^Error").empty()) << "said as a notification, never in a box";
    ExpectSecondInstanceRefused();
    EXPECT_TRUE(NamesIn(elsewhere).empty());
    EXPECT_EQ(NamesIn(home), inHome);
    EXPECT_EQ(EndQuorvel(program), 0);
}

// A past operations window has no parent: the program ends all the same
// when the session ends it and after File > Exit (its accelerator), and
// no window of it is left behind to keep it running.
TEST_F(QuorvelAppProcessKeyboard, TheProgramEndsWithAPastOperationsWindowOpen)
{
    ASSERT_TRUE(SettingsFileParser::SaveJobFile(PlainJob("Photos", PathOf("backups"))));
    const struct {
        const char* how;
        bool bySignal;
    } ends[] = {{"the session's end", true}, {"File > Exit", false}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.how);
        const pid_t program = StartQuorvel();
        ASSERT_GT(program, 0);
        const std::string window = MainWindow(program);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(ClickFirstJobAndPress(window, "ctrl+l"));
        const std::string logs = WaitForWindow(program, "^Logs: \"Photos\"$");
        ASSERT_FALSE(logs.empty());
        // The window asks for the keyboard as it opens: the keys below are
        // pressed once it has it, not taken from the main window by it.
        ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == logs; }));
        // And once it has done all it does as it opens: a request for the
        // keyboard still queued would be made as of the key below and take
        // the keyboard back from the main window before that key's second half.
        ASSERT_TRUE(WaitUntil([&] { return WaitsForEvents(program); }));

        if (end.bySignal) {
            EXPECT_EQ(EndQuorvel(program), 0);
            continue;
        }
        bool pressed = false;
        Output({"xdotool", "windowfocus", "--sync", window, "key", "--clearmodifiers", "alt+F4"}, &pressed);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(WaitForExit(program), 0);
    }
}

// The files named `prefix`* in the folder, by name.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& name : NamesIn(folder)) {
        if (name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(folder + "/" + name);
    }
    return found;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A backup cut off by the program's end (SIGKILL, as when the machine goes
// off) is found at the next start: its log gets a last line saying so, the
// job's past operations list it as Failed, a notification says so and the
// job shows Failed (its row is in the Failed view).
TEST_F(QuorvelAppProcessKeyboard, ABackupCutOffByAKillIsToldAtTheNextStartAndItsJobShowsFailed)
{
    ASSERT_NO_FATAL_FAILURE(SaveJobWithRandomFiles(400));
    const std::string running = Variable("XDG_DATA_HOME") + "/Quorvel/Running";

    const pid_t killed = Spawn({"taskset", "-c", "0", kProgram});
    ASSERT_GT(killed, 0);
    started.push_back(killed);
    const std::string window = MainWindow(killed);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(ClickFirstJobAndPress(window, "ctrl+f"));
    // The backup runs: its marker is there and its log on disk names files
    // of the source already.
    std::string log;
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& marker : FilesStartingWith(running, "")) {
            const std::string text = ReadWhole(marker);
            const size_t at = text.find("Log=\"");
            if (at != std::string::npos)
                log = text.substr(at + 5, text.find('"', at + 5) - at - 5);
        }
        return !log.empty() && ReadWhole(log).find("file-") != std::string::npos;
    }));
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    ASSERT_EQ(FilesStartingWith(running, "").size(), 1u) << "the backup ended before the program was killed";
    const std::string logged = ReadWhole(log);

    const pid_t program = StartQuorvel();
    ASSERT_GT(program, 0);
    const std::string restarted = MainWindow(program);
    ASSERT_FALSE(restarted.empty());
    // The kill may land while a line is half written: that line is ended
    // first, so that the last line stands on a line of its own.
    const bool cutInALine = !logged.empty() && logged.back() != '\n';
    const std::string cutOffLine =
        std::string(cutInALine ? "\r\n" : "") + "Quorvel ended before this operation finished.\r\n";
    EXPECT_TRUE(WaitUntil([&] { return FilesStartingWith(running, "").empty(); }));
    const std::string ended = ReadWhole(log);
    EXPECT_TRUE(ended == logged + cutOffLine)
        << "the lines logged until the end, and the line; it ends: " << ended.substr(ended.size() - 200);
    const std::string index = ReadWhole(Variable("XDG_DATA_HOME") + "/Quorvel/Logs/Photos/recent.qvr");
    EXPECT_NE(index.find("Execution=\"Full Backup Creation\""), std::string::npos) << index;
    EXPECT_NE(index.find("Status=\"Failed\""), std::string::npos) << index;
    EXPECT_NE(index.find("File=\"" + log + "\""), std::string::npos) << index;

    // The Failed view lists the job: a click on its row and Ctrl+L open the
    // job's past operations. A click that came before the view was filled
    // selects no row, and Ctrl+L opens the notifications instead: the click
    // is made again.
    // Clicks at x, y in the window, then presses `keys` (when given).
    const auto click = [](const std::string& on, int x, int y, const std::string& keys = "") {
        std::vector<std::string> command = {"xdotool", "windowfocus", "--sync", on, "mousemove", "--window", on,
                                            std::to_string(x), std::to_string(y), "click", "1"};
        if (!keys.empty())
            command.insert(command.end(), {"key", "--clearmodifiers", keys});
        bool done = false;
        Output(command, &done);
        return done;
    };
    // Placed as ClickFirstJobAndPress places it, for the places below.
    ASSERT_TRUE(ClickFirstJobAndPress(restarted, "Escape"));
    ASSERT_TRUE(click(restarted, 87, 129)) << "the Failed view";
    std::string pastOperations;
    EXPECT_TRUE(WaitUntil([&] {
        if (!click(restarted, 330, 107, "ctrl+l"))
            return false;
        const std::string opened = WaitForWindow(program, "^(Logs: \"Photos\"|Notifications)$");
        if (TitleOf(opened) == "Logs: \"Photos\"")
            pastOperations = opened;
        else if (!opened.empty())
            AskToClose(opened);
        return !pastOperations.empty();
    })) << "the job is not in the Failed view";
    EXPECT_TRUE(pastOperations.empty() || AskToClose(pastOperations));

    // The notification, as the notifications window exports it. The
    // Running view lists no job, so no row is selected.
    ASSERT_TRUE(click(restarted, 87, 152, "ctrl+l")) << "the Running view";
    std::string notifications;
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& each : WindowsOf(program, "^Notifications$")) {
            if (TitleOf(each) == "Notifications")
                notifications = each;
        }
        return !notifications.empty();
    }));
    // Export stands at the window's bottom, right of its middle. The window
    // has its size with its decorations, which a window manager takes from
    // its inside: the button is found from the inside's bottom edge, once
    // the window is framed and laid out.
    ASSERT_TRUE(WaitUntil([&] { return FramePositionOf(notifications).has_value(); }));
    ASSERT_TRUE(WaitUntil([&] { return WaitsForEvents(program); }));
    const std::optional<wxSize> inside = InsideSizeOf(notifications);
    ASSERT_TRUE(inside);
    ASSERT_TRUE(click(notifications, inside->x / 2 + 47, inside->y - 23)) << "Export";
    const std::string chooser = WaitForWindow(program, "^Save Quorvel notifications file$");
    ASSERT_FALSE(chooser.empty());
    Output({"xdotool", "windowfocus", "--sync", chooser, "key", "--clearmodifiers", "Return"});
    const std::string exported = WaitForWindow(program, "^Quorvel Notifications Export$");
    ASSERT_FALSE(exported.empty());
    Output({"xdotool", "windowfocus", "--sync", exported, "key", "--clearmodifiers", "Return"});
    const std::vector<std::string> files = FilesStartingWith(Variable("HOME"), "QuorvelNotifications-");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(ReadWhole(files[0]).find(
                  "Full Backup Creation of \"Photos\" did not finish: Quorvel ended before it was done."),
              std::string::npos)
        << ReadWhole(files[0]);
    EXPECT_EQ(EndQuorvel(program), 0);
}

// The markers of the operations running, with the log each names.
std::vector<std::string> RunningLogs()
{
    std::vector<std::string> logs;
    for (const std::string& marker : FilesStartingWith(Variable("XDG_DATA_HOME") + "/Quorvel/Running", "")) {
        const std::string text = ReadWhole(marker);
        const size_t at = text.find("Log=\"");
        logs.push_back(at == std::string::npos ? std::string() : text.substr(at + 5, text.find('"', at + 5) - at - 5));
    }
    return logs;
}

// The session's end while a backup runs: the backup is cancelled as the
// user's Cancel cancels it (recorded Canceled among the job's past
// operations, its marker gone, its unfinished archive removed) and the
// program ends, exit code 0, without the refusal a user's close meets.
TEST_F(QuorvelAppProcessKeyboard, TheSessionsEndDuringABackupCancelsItAndEnds)
{
    SaveJobWithRandomFiles(400);
    const pid_t program = Spawn({"taskset", "-c", "0", kProgram});
    ASSERT_GT(program, 0);
    started.push_back(program);
    const std::string window = MainWindow(program);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(ClickFirstJobAndPress(window, "ctrl+f"));
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> logs = RunningLogs();
        return logs.size() == 1 && ReadWhole(logs[0]).find("file-") != std::string::npos;
    }));

    ::kill(program, SIGTERM);
    EXPECT_EQ(WaitForExit(program), 0);
    EXPECT_TRUE(RunningLogs().empty()) << "the backup is still marked running";
    const std::string index = ReadWhole(Variable("XDG_DATA_HOME") + "/Quorvel/Logs/Photos/recent.qvr");
    EXPECT_NE(index.find("Status=\"Canceled\""), std::string::npos) << index;
    // The job's folders stay, as after the user's Cancel; no file is left.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf("backups").utf8_string())) {
        if (!entry.is_directory())
            files.push_back(entry.path().string());
    }
    EXPECT_TRUE(files.empty()) << "left: " << testing::PrintToString(files);
}

// The session's end while Restore Most Recent asks where to restore: the
// folder chooser is answered Cancel, the restore ends Canceled (no marker
// left for the next start to tell as cut off) and the program ends.
TEST_F(QuorvelAppProcessKeyboard, TheSessionsEndAtTheRestoresFolderChooserEndsTheProgramWithoutAMarker)
{
    SaveJobWithRandomFiles(2);
    const pid_t program = StartQuorvel();
    ASSERT_GT(program, 0);
    const std::string window = MainWindow(program);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(ClickFirstJobAndPress(window, "ctrl+f"));
    ASSERT_TRUE(WaitUntil([&] { return !NamesIn(PathOf("backups").utf8_string()).empty(); }));
    ASSERT_TRUE(WaitUntil([&] { return RunningLogs().empty(); })) << "the backup did not end";

    bool pressed = false;
    Output({"xdotool", "windowfocus", "--sync", window, "key", "--clearmodifiers", "ctrl+alt+m"}, &pressed);
    ASSERT_TRUE(pressed);
    ASSERT_FALSE(WaitForWindow(program, "^Select a destination for the restore:$").empty());
    ASSERT_EQ(RunningLogs().size(), 1u) << "the restore is marked running while it asks";

    ::kill(program, SIGTERM);
    EXPECT_EQ(WaitForExit(program), 0);
    EXPECT_TRUE(RunningLogs().empty()) << "the restore is still marked running";
}

// The session's end while Delete Backup's check of the later backups waits
// in the open of one of them (a medium that no longer answers, held by
// tests/helpers/HoldOpen.cpp for longer than the test waits): the check is
// left behind, and the program ends all the same, its settings saved, the
// backup kept and nothing marked running.
TEST_F(QuorvelAppProcessKeyboard, TheSessionsEndDuringDeletesCheckHeldInAnOpenEndsTheProgram)
{
    SaveJobWithRandomFiles(2);
    const std::string backups = PathOf("backups/Quorvel/Photos").utf8_string();
    const auto archives = [&](const char* prefix) { return FilesStartingWith(backups, prefix); };
    // Each backup made in a run of its own, from the window as it first
    // shows (the first job's row where ClickFirstJobAndPress clicks).
    const struct {
        const char* keys;
        const char* prefix;
    } backupsMade[] = {{"ctrl+f", "_f"}, {"ctrl+i", "_i"}};
    for (const auto& made : backupsMade) {
        WriteFile(wxString("source/") + made.prefix + ".txt", made.keys);
        const pid_t maker = StartQuorvel();
        ASSERT_GT(maker, 0);
        const std::string window = MainWindow(maker);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(WaitUntil([&] { return WaitsForEvents(maker); }));
        ASSERT_TRUE(ClickFirstJobAndPress(window, made.keys));
        ASSERT_TRUE(WaitUntil([&] { return archives(made.prefix).size() == 1 && RunningLogs().empty(); }))
            << made.keys;
        ASSERT_EQ(EndQuorvel(maker), 0);
    }
    const std::string full = archives("_f").at(0);
    const std::string incremental = archives("_i").at(0);
    const std::string armed = PathOf("hold-armed").utf8_string();
    const std::string record = PathOf("hold.txt").utf8_string();

    ::setenv("LD_PRELOAD", QUORVEL_HOLD_OPEN, 1);
    ::setenv("QUORVEL_TEST_HELD_NAME", incremental.substr(incremental.rfind('/') + 1).c_str(), 1);
    ::setenv("QUORVEL_TEST_HOLD_ARMED", armed.c_str(), 1);
    ::setenv("QUORVEL_TEST_HOLD_RECORD", record.c_str(), 1);
    ::setenv("QUORVEL_TEST_WAIT_SECONDS",
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(EventWaitLimit()).count() * 2).c_str(),
             1);
    const pid_t program = StartQuorvel();
    for (const char* variable : {"LD_PRELOAD", "QUORVEL_TEST_HELD_NAME", "QUORVEL_TEST_HOLD_ARMED",
                                 "QUORVEL_TEST_HOLD_RECORD", "QUORVEL_TEST_WAIT_SECONDS"})
        ::unsetenv(variable);
    ASSERT_GT(program, 0);
    const std::string window = MainWindow(program);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitUntil([&] { return WaitsForEvents(program); }));
    WriteFile("hold-armed", "");
    // The full backup, the first row of the backups list, which Tab reaches
    // from the jobs list; Return answers the question's Yes.
    ASSERT_TRUE(ClickFirstJobAndPress(window, "Tab"));
    bool pressed = false;
    Output({"xdotool", "key", "--clearmodifiers", "Home", "Delete"}, &pressed);
    ASSERT_TRUE(pressed);
    const std::string question = WaitForWindow(program, "^Confirm Action:$");
    ASSERT_FALSE(question.empty());
    Output({"xdotool", "windowfocus", "--sync", question, "key", "--clearmodifiers", "Return"});
    ASSERT_TRUE(WaitUntil([&] { return ReadWhole(record) == "held\n"; })) << "the check was not held";

    const std::string settingsFile = SettingsFileParser::SettingsFilePath().utf8_string();
    ASSERT_EQ(::unlink(settingsFile.c_str()), 0);
    ::kill(program, SIGTERM);
    EXPECT_EQ(WaitForExit(program), 0);
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(settingsFile))) << "the settings were not saved";
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(full))) << "deleted without an answer";
    EXPECT_TRUE(RunningLogs().empty());
}

// The program may end while a count of a job's source still walks it. The
// count, held in a folder of the source until the program's end has begun,
// then let go while that end waits for it (tests/helpers/CountAtExit.cpp),
// never reaches the application object, which goes soon after; the
// program ends as on any session's end.
TEST_F(QuorvelAppProcessTest, TheProgramEndsWhileItCountsASourceAndTheCountNeverReachesItsApplication)
{
    ConfigManager* settings = Manager::Instance()->GetConfigManager();
    settings->LoadDefaults();
    settings->SetBool("ShowSplashScreen", false);
    ASSERT_TRUE(SettingsFileParser::SaveSettings());
    Job job = PlainJob("Counted", PathOf("backups"));
    job.SetSource(PathOf("source"));
    WriteFile("source/a.txt", "a");
    WriteFile("source/held/b.txt", "b");
    ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));
    const std::string record = PathOf("count.txt").utf8_string();

    ::setenv("LD_PRELOAD", QUORVEL_COUNT_AT_EXIT, 1);
    ::setenv("QUORVEL_TEST_HELD_FOLDER", PathOf("source/held").utf8_str(), 1);
    ::setenv("QUORVEL_TEST_COUNT_RECORD", record.c_str(), 1);
    ::setenv("QUORVEL_TEST_WAIT_SECONDS",
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(EventWaitLimit()).count()).c_str(), 1);
    const pid_t program = StartQuorvel();
    for (const char* variable :
         {"LD_PRELOAD", "QUORVEL_TEST_HELD_FOLDER", "QUORVEL_TEST_COUNT_RECORD", "QUORVEL_TEST_WAIT_SECONDS"})
        ::unsetenv(variable);
    ASSERT_GT(program, 0);
    ASSERT_FALSE(MainWindow(program).empty());
    ASSERT_TRUE(WaitUntil([&] { return ReadWhole(record) == "held\n"; })) << ReadWhole(record);

    EXPECT_EQ(EndQuorvel(program), 0);
    EXPECT_EQ(ReadWhole(record), "held\nending\n") << "the count reached the application as it went away";
}

}  // namespace
}  // namespace quorvel::test
