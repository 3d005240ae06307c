// Test entry point: isolates the environment, starts a wx application
// object (a console one for the windowless tests, a GUI one for the window
// tests), then runs the tests on the main thread, which is the GUI thread of
// the program.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include "core/GuiThread.h"
#include "platform/ExactFileNames.h"
#include "support/FreshProcess.h"
#include "support/TempDirTest.h"
#ifdef QUORVEL_TEST_GUI
#include "support/UnexpectedDialogs.h"
#endif

namespace {

#ifdef QUORVEL_TEST_GUI
using TestAppBase = wxApp;
#else
using TestAppBase = wxAppConsole;
#endif

class TestApp : public TestAppBase {
public:
    bool OnInit() override { return true; }
    // As the program's own: a thread a test left running never reaches the
    // application object once it is going away.
    int OnExit() override
    {
        EndHandOffToGuiThread();
        return TestAppBase::OnExit();
    }
};

// Every test starts in the process as a new process would have it, also
// when the whole program runs its tests one after another.
class FreshProcessForEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { quorvel::test::StartAsANewProcess(); }
};

std::string MakeSessionRoot()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvel-tests-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// A virtual display under heavy load now and then refuses a connection, and
// the toolkit then cannot start. The test program starts again as a new
// process, with its original arguments, a few times before it gives up.
constexpr const char* kStartsVariable = "QUORVEL_TEST_STARTS";
constexpr int kMostStarts = 5;

// The arguments and environment the program started with: the start again
// must not see the test session's folders, which are gone by then.
struct Start {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

int StartAgainOrGiveUp(Start start)
{
    const char* counted = std::getenv(kStartsVariable);
    const int starts = (counted ? std::atoi(counted) : 0) + 1;
    if (starts >= kMostStarts) {
        std::fprintf(stderr, "The toolkit could not start (no display?) after %d tries.\n", starts);
        return 2;
    }
    std::fprintf(stderr, "The toolkit could not start (no display?); starting again.\n");
    start.environment.push_back(std::string(kStartsVariable) + "=" + std::to_string(starts));
    ::sleep(1);
    ::execve("/proc/self/exe", Pointers(start.arguments).data(), Pointers(start.environment).data());
    std::perror("execve");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Start original{{argv, argv + argc}, {}};
    for (char** variable = environ; *variable; ++variable) {
        if (std::string(*variable).rfind(std::string(kStartsVariable) + "=", 0) != 0)
            original.environment.emplace_back(*variable);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no application object, so the window tests can
    // be listed without a display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

#ifdef QUORVEL_TEST_RESOURCES
    // The build's pictures, however the tests are started: by CTest or by
    // hand, from any folder. A folder named by the caller wins.
    ::setenv("QUORVEL_RESOURCES", QUORVEL_TEST_RESOURCES, 0);
#endif
    const std::string sessionRoot = MakeSessionRoot();
    ::setenv("QUORVEL_TEST_ROOT", sessionRoot.c_str(), 1);
    quorvel::test::PointEnvironmentInto(sessionRoot + "/session");

    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        quorvel::test::RemoveTree(sessionRoot);
        return StartAgainOrGiveUp(std::move(original));
    }
    platform::InstallExactFileNames();

    quorvel::test::RememberStartingPoint();
#ifdef QUORVEL_TEST_GUI
    quorvel::test::RefuseUnexpectedDialogs();
#endif
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessForEachTest);
    const int result = RUN_ALL_TESTS();

    wxTheApp->OnExit();
    wxEntryCleanup();
    quorvel::test::RemoveTree(sessionRoot);
    return result;
}
