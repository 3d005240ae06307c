// The quorvel program itself, started as a user would start it, under the
// tests' display: one instance per user, the first start, the settings kept
// from one run to the next, the end on the session's request.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/utils.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "support/TempDirTest.h"
#include "support/WaitLimits.h"

extern char** environ;

namespace quorvel::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kProgram = QUORVEL_PROGRAM;

pid_t Spawn(const std::vector<std::string>& arguments, int outputFd = -1)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// The exit code, or -1 when the process did not end in time or was killed.
int WaitForExit(pid_t pid)
{
    const auto deadline = Clock::now() + EventWaitLimit();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "process " << pid << " ended by signal " << WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// The id of the first visible window of the process whose title matches,
// once there is one; empty when none came in time. (Other tests may show
// their windows on the same display.) A search fails when a window goes
// while it runs (the splash screen), so it is tried again.
std::string WaitForWindow(pid_t pid, const std::string& titlePattern)
{
    const auto deadline = Clock::now() + EventWaitLimit();
    do {
        const std::string output = Output(
            {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", titlePattern});
        if (!output.empty())
            return output.substr(0, output.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    return {};
}

// The names in a folder, without "." and "..".
std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(listing);
    }
    return names;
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

    // The program's main window, once it is shown.
    static std::string MainWindow(pid_t pid) { return WaitForWindow(pid, "^Quorvel$"); }

    // Asks the program to end as the session's end does; its exit code.
    static int EndQuorvel(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        return WaitForExit(pid);
    }

    std::vector<pid_t> started;
};

// One instance per user, with or without XDG_RUNTIME_DIR: the lock lies in
// the program's private runtime folder, and nothing appears in the home
// folder.
TEST_F(QuorvelAppProcessTest, ASecondInstanceSaysSoAndEndsWithZeroLeavingTheFirst)
{
    const std::string home = Variable("HOME");
    const std::set<std::string> inHome = NamesIn(home);
    const std::string lockName = "quorvel-" + wxGetUserId().utf8_string();
    const struct {
        const char* what;
        bool withVariable;
        std::string runtimeFolder;
    } cases[] = {
        {"with XDG_RUNTIME_DIR", true, Variable("XDG_RUNTIME_DIR") + "/quorvel"},
        {"without XDG_RUNTIME_DIR", false, Variable("TMPDIR") + "/quorvel-" + std::to_string(::getuid())},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        if (!each.withVariable)
            ::unsetenv("XDG_RUNTIME_DIR");
        const pid_t first = StartQuorvel();
        ASSERT_GT(first, 0);
        ASSERT_FALSE(MainWindow(first).empty());
        EXPECT_EQ(ModeOf(each.runtimeFolder), S_IFDIR | 0700u);
        EXPECT_EQ(NamesIn(each.runtimeFolder), (std::set<std::string>{lockName, "requests.socket"}));
        EXPECT_EQ(ModeOf(each.runtimeFolder + "/requests.socket"), S_IFSOCK | 0600u);

        ExpectSecondInstanceRefused();
        EXPECT_TRUE(IsRunning(first));
        EXPECT_EQ(EndQuorvel(first), 0);
        EXPECT_EQ(NamesIn(home), inHome);
    }
}

// Where the runtime folder should be stands a link to another folder: the
// program runs without the single-instance check rather than make its lock
// through the link, or in the home folder.
TEST_F(QuorvelAppProcessTest, ARuntimeFolderThatIsALinkIsNotUsed)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string elsewhere = PathOf("elsewhere").utf8_string();
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::string place = Variable("TMPDIR") + "/quorvel-" + std::to_string(::getuid());
    ASSERT_EQ(::symlink(elsewhere.c_str(), place.c_str()), 0);
    const std::string home = Variable("HOME");
    const std::set<std::string> inHome = NamesIn(home);

    const pid_t program = StartQuorvel();
    ASSERT_GT(program, 0);
    ASSERT_FALSE(MainWindow(program).empty());
    EXPECT_TRUE(NamesIn(elsewhere).empty());
    EXPECT_EQ(NamesIn(home), inHome);
    EXPECT_EQ(EndQuorvel(program), 0);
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
    const std::string geometry = Output({"xdotool", "getwindowgeometry", window});
    EXPECT_NE(geometry.find("Position: 100,120"), std::string::npos) << geometry;
    EXPECT_EQ(EndQuorvel(second), 0);
}

TEST_F(QuorvelAppProcessTest, TheStartUpMarkerBringsBackTheDefaultsAndIsRemoved)
{
    ConfigManager* settings = Manager::Instance()->GetConfigManager();
    settings->LoadDefaults();
    settings->SetBool("AskJobDelete", false);
    settings->SetBool("ShowSplashScreen", false);
    ASSERT_TRUE(SettingsFileParser::SaveSettings());
    const wxString marker = WriteFile("launch.qvl", "");

    const pid_t program = StartQuorvel();
    ASSERT_GT(program, 0);
    ASSERT_FALSE(MainWindow(program).empty());
    EXPECT_FALSE(wxFileExists(marker));
    ASSERT_EQ(EndQuorvel(program), 0);

    SettingsFileParser::LoadSettings();
    bool ask = false;
    EXPECT_TRUE(settings->GetBool("AskJobDelete", ask));
    EXPECT_TRUE(ask);
    bool splash = false;
    EXPECT_TRUE(settings->GetBool("ShowSplashScreen", splash));
    EXPECT_TRUE(splash);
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

}  // namespace
}  // namespace quorvel::test
