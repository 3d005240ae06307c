#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <wx/filefn.h>

#include <unistd.h>

#include "platform/OpenFileLimit.h"
#include "platform/ProcessStart.h"
#include "support/EventLoop.h"
#include "support/FolderNames.h"
#include "support/StartingOpenFileLimit.h"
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
    // Left open to children on purpose: a start must not hand it over.
    const int held = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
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
