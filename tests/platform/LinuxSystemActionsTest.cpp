// Opening a document, folder or web address through xdg-open: a failure is
// told to the user, naming what could not be opened and why. The xdg-open
// run here is always a script of the test's own, found through a PATH that
// holds nothing else, so no real program is ever opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/filefn.h>

#include "core/ui/Installed.h"
#include "platform/LinuxSystemActions.h"
#include "support/EventLoop.h"
#include "support/RecordingErrors.h"
#include "support/TempDirTest.h"

namespace quorvel::test {
namespace {

class LinuxSystemActionsTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        errorsInstalled = Installed<UserMessages>(errors);
        const wxString programs = PathOf("programs");
        ASSERT_TRUE(wxMkdir(programs));
        ::setenv("PATH", programs.utf8_str(), 1);
    }

    void TearDown() override
    {
        DrainEventLoop();
        errorsInstalled.Uninstall();
        TempDirTest::TearDown();
    }

    // An xdg-open of the test's own, alone in a folder of its own that
    // becomes the PATH (a script still running is never rewritten): it
    // writes what it was given, one argument a line, into "opened", then
    // ends with `exitCode`.
    void FakeOpener(int exitCode)
    {
        const std::string folder = "opener-" + std::to_string(++openers);
        const wxString script = WriteFile(folder + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                                                                    PathOf("opened").utf8_string() + "'\nexit " +
                                                                    std::to_string(exitCode) + "\n");
        ASSERT_EQ(::chmod(script.fn_str(), 0700), 0);
        ::setenv("PATH", PathOf(folder).utf8_str(), 1);
    }

    int openers = 0;

    RecordingErrors errors;
    Installed<UserMessages> errorsInstalled;
    LinuxSystemActions actions;
};

TEST_F(LinuxSystemActionsTest, WithoutXdgOpenTheUserIsToldWhatCouldNotBeOpenedAndWhy)
{
    const wxString folder = PathOf("a folder");
    ASSERT_TRUE(wxMkdir(folder));

    EXPECT_FALSE(actions.OpenFile(folder));
    DrainEventLoop();

    EXPECT_EQ(errors.shown, std::vector<wxString>{"\"" + folder +
                                                  "\" could not be opened: the program xdg-open (package "
                                                  "xdg-utils) could not be started: No such file or directory."});
}

TEST_F(LinuxSystemActionsTest, AnXdgOpenThatFailsIsToldWithItsReasonAndOneThatSucceedsIsNot)
{
    const struct {
        const char* what;
        int exitCode;
        const char* reason;  // nullptr: nothing is told
    } cases[] = {
        {"success", 0, nullptr},
        {"no application", 3, "no application to open text files is installed"},
        {"the application failed", 4, "xdg-open ended with exit status 4: the application for it failed"},
    };
    std::vector<wxString> expected;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        FakeOpener(each.exitCode);
        const wxString document = PathOf(wxString("a document, ") + each.what + ".txt");
        ::unlink(PathOf("opened").fn_str());

        EXPECT_TRUE(actions.OpenFile(document));
        // The path reaches it whole.
        const std::string line = document.utf8_string() + "\n";
        const auto written = [&] { return wxFileExists(PathOf("opened")) && ReadBytes(PathOf("opened")) == line; };
        ASSERT_TRUE(RunEventLoopUntil(written));
        if (each.reason) {
            expected.push_back("\"" + document + "\" could not be opened: " + each.reason + ".");
            ASSERT_TRUE(RunEventLoopUntil([&] { return errors.shown.size() == expected.size(); }));
        }
    }
    DrainEventLoop();
    EXPECT_EQ(errors.shown, expected);
}

// Without an application for what is opened, the user is told which kind
// of application is missing: one for web pages (a web address, the user's
// guide), folders (a job's destination) or text files (a log file).
TEST_F(LinuxSystemActionsTest, WithoutAnApplicationForItTheUserIsToldWhichKindIsMissing)
{
    const wxString folder = PathOf("Backups");
    ASSERT_TRUE(wxMkdir(folder));
    const struct {
        wxString item;
        const char* missing;
    } cases[] = {
        {"https://quorvel.example/guide", "web pages"},
        {"HTTP://quorvel.example/", "web pages"},
        {PathOf("help/UsersGuide.html"), "web pages"},
        {folder, "folders"},
        {PathOf("logs/2016-05-14.txt"), "text files"},
        {PathOf("report.pdf"), "files of this kind"},
    };
    FakeOpener(3);
    std::vector<wxString> expected;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.item);
        EXPECT_TRUE(actions.OpenFile(each.item));
        expected.push_back("\"" + each.item + "\" could not be opened: no application to open " + each.missing +
                           " is installed.");
        ASSERT_TRUE(RunEventLoopUntil([&] { return errors.shown.size() == expected.size(); }));
    }
    EXPECT_EQ(errors.shown, expected);
}

}  // namespace
}  // namespace quorvel::test
