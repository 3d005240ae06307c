#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <wx/filefn.h>

#include <unistd.h>

#include "platform/OpenFileLimit.h"
#include "platform/ProcessStart.h"
#include "support/EnvironmentScope.h"
#include "support/EventLoop.h"
#include "support/FolderNames.h"
#include "support/StartingOpenFileLimit.h"
#include "support/StoppedCalls.h"
#include "support/TempDirTest.h"

namespace {

class ProcessStartTest : public quorvel::test::TempDirTest {};

}  // namespace

// The names reach the program as they are: none of them is read by a shell,
// so only files with exactly these names appear and nothing else runs.
TEST_F(ProcessStartTest, EachArgumentReachesTheProgramAsItIs)
{
    const wxString folder = PathOf("made");
    ASSERT_TRUE(wxMkdir(folder));
    const std::set<std::string> names = {
        "two words", "x; touch pwned", "$(touch pwned)", "`touch pwned`", "it's", "say \"hi\"", "back\\slash",
        "a && touch pwned", "a | tee pwned", "$HOME", "*", "~", "tab\there", "new\nline", "-qvsource",
    };
    std::vector<wxString> arguments{"touch", "--"};
    for (const std::string& name : names)
        arguments.push_back(folder + "/" + wxString::FromUTF8(name));
    wxString why;
    ASSERT_TRUE(platform::StartProcess(arguments, &why)) << why;
    const auto made = [&folder] { return quorvel::test::NamesIn(folder.utf8_string()); };
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return made().size() >= names.size(); },
                                                 std::chrono::seconds(30)));
    EXPECT_EQ(made(), names);
}

TEST_F(ProcessStartTest, AProgramThatCannotBeStartedIsReported)
{
    for (const std::vector<wxString>& arguments :
         {std::vector<wxString>{PathOf("no-such-program")}, std::vector<wxString>{"no-such-program-anywhere", "x"},
          std::vector<wxString>{}, std::vector<wxString>{""}}) {
        wxString why;
        EXPECT_FALSE(platform::StartProcess(arguments, &why));
        EXPECT_FALSE(why.empty());
    }
}

// The program reads nothing, holds none of this process's files but its
// output, leads a session of its own and works in the folder named.
TEST_F(ProcessStartTest, TheProgramGetsNoInputNoOtherFilesASessionOfItsOwnAndItsFolder)
{
    const wxString folder = PathOf("work here");
    ASSERT_TRUE(wxMkdir(folder));
    // Left open to children on purpose: a start must not hand it over. Above
    // the descriptors the start itself places in the child.
    const int opened = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(opened, 0);
    const int held = ::fcntl(opened, F_DUPFD, 64);
    ::close(opened);
    ASSERT_GE(held, 64);
    const wxString reported = PathOf("reported.txt");
    const std::string script =
        "{ readlink /proc/$$/fd/0; [ -e /proc/$$/fd/" + std::to_string(held) +
        " ] && echo held || echo free; [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && echo leader; pwd; }"
        " > \"$1.new\" && mv \"$1.new\" \"$1\"";
    wxString why;
    const bool started = platform::StartProcess({"sh", "-c", script, "sh", reported}, &why, folder);
    ::close(held);
    ASSERT_TRUE(started) << why;
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return wxFileExists(reported); }));
    EXPECT_EQ(quorvel::test::ReadBytes(reported), "/dev/null\nfree\nleader\n" + folder.utf8_string() + "\n");
}

// The program raises its soft limit of open files for its archives; a
// program it starts gets the limit it was started with, whichever way it is
// started: one that waits on its files with select() breaks above 1024.
TEST_F(ProcessStartTest, AProgramStartsWithTheOpenFileLimitThisProcessWasStartedWith)
{
    if (quorvel::test::RanWithLowOpenFileLimit())
        return;
    platform::RaiseOpenFileLimit();
    rlimit raised{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &raised), 0);
    ASSERT_GT(raised.rlim_cur, quorvel::test::kLowOpenFileLimit) << "the limit was raised";

    const std::string expected = std::to_string(quorvel::test::kLowOpenFileLimit) + "\n";
    for (const bool waited : {false, true}) {
        SCOPED_TRACE(waited ? "told of its end" : "reaped in the background");
        const wxString reported = PathOf(waited ? "waited.txt" : "background.txt");
        const std::vector<wxString> arguments{"sh", "-c", "ulimit -Sn > \"$1.new\" && mv \"$1.new\" \"$1\"", "sh",
                                              reported};
        std::atomic<int> status{-1};
        wxString why;
        const bool started = waited ? platform::StartProcess(arguments, [&status](int ended) { status = ended; }, &why)
                                    : platform::StartProcess(arguments, &why);
        ASSERT_TRUE(started) << why;
        ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return wxFileExists(reported); }));
        EXPECT_EQ(quorvel::test::ReadBytes(reported), expected);
        if (waited) {
            ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return status.load() != -1; }));
            EXPECT_TRUE(WIFEXITED(status.load()) && WEXITSTATUS(status.load()) == 0) << status.load();
        }
    }
    rlimit after{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, raised.rlim_cur) << "this process keeps its raised limit";
}

namespace {

// The line of /proc/<pid>/status that starts with `field` ("SigBlk:"), its
// value; empty when there is none.
std::string StatusField(const std::string& status, const std::string& field)
{
    const size_t start = status.find("\n" + field);
    if (start == std::string::npos)
        return std::string();
    const size_t value = status.find_first_not_of(" \t", start + 1 + field.size());
    return status.substr(value, status.find('\n', value) - value);
}

}  // namespace

// A program started directly (a pre- or post-backup command) gets the signals
// as a new program expects them: none blocked, though this process blocks
// them all while it starts it, and SIGPIPE not ignored.
TEST_F(ProcessStartTest, TheProgramStartsWithNoSignalBlockedAndSigpipeNotIgnored)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    const wxString copied = PathOf("status.txt");
    std::atomic<int> status{-1};
    wxString why;
    const bool started =
        platform::StartProcess({"cp", "/proc/self/status", copied}, [&status](int ended) { status = ended; }, &why);
    ::sigaction(SIGPIPE, &before, nullptr);
    ASSERT_TRUE(started) << why;
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return status.load() != -1; }));
    ASSERT_TRUE(WIFEXITED(status.load()) && WEXITSTATUS(status.load()) == 0) << status.load();

    const std::string text = quorvel::test::ReadBytes(copied);
    EXPECT_EQ(StatusField(text, "SigBlk:"), "0000000000000000") << text;
    const std::string ignored = StatusField(text, "SigIgn:");
    ASSERT_FALSE(ignored.empty()) << text;
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << ignored;
}

// A program that may not be run: a start by its path, or by a name the path
// finds only such a file for, fails saying so; a search goes on past it to a
// program of that name that may be run, as a shell's does.
TEST_F(ProcessStartTest, AProgramThatMayNotBeRunIsReportedSoAndTheSearchGoesOnPastIt)
{
    const wxString notRunnable = WriteFile("first/tool", "#!/bin/sh\n: > \"$1\"\n");
    ASSERT_EQ(::chmod(notRunnable.fn_str(), 0644), 0);
    const wxString runnable = WriteFile("second/tool", "#!/bin/sh\n: > \"$1\"\n");
    ASSERT_EQ(::chmod(runnable.fn_str(), 0755), 0);
    const wxString ran = PathOf("ran");

    const struct {
        const char* what;
        wxString path;
        wxString program;
        bool started;
    } cases[] = {
        {"named by its path", PathOf("second"), notRunnable, false},
        {"the only one on the path", PathOf("first"), "tool", false},
        {"one that may be run further on", PathOf("first") + ":" + PathOf("second"), "tool", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const quorvel::test::EnvironmentScope path("PATH", c.path);
        std::atomic<int> status{-1};
        wxString why;
        const bool started = platform::StartProcess({c.program, ran}, [&status](int ended) { status = ended; }, &why);
        if (!c.started) {
            EXPECT_FALSE(started);
            EXPECT_EQ(why.utf8_string(), std::strerror(EACCES));
            continue;
        }
        ASSERT_TRUE(started) << why;
        ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return status.load() != -1; }));
        EXPECT_TRUE(WIFEXITED(status.load()) && WEXITSTATUS(status.load()) == 0) << status.load();
        EXPECT_TRUE(wxFileExists(ran));
    }
}

// The child could not put the pipe on which it tells why a start failed in
// its place: the start fails with the system's reason, not reported as
// started.
TEST_F(ProcessStartTest, AChildThatCannotSetUpItsDescriptorsIsReportedWithTheReason)
{
    bool started = true;
    wxString why;
    const std::string failure = quorvel::test::RunWithStoppedCalls(
        {SYS_dup3}, [](const quorvel::test::StoppedCall&) { return EMFILE; },
        [&] { started = platform::StartProcess({"true"}, &why); });
    ASSERT_EQ(failure, "");
    EXPECT_FALSE(started);
    EXPECT_EQ(why.utf8_string(), std::strerror(EMFILE));
}
