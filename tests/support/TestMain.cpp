// Test entry point: isolates the environment, starts a wx application
// object (a console one for the windowless tests, a GUI one for the window
// tests), then runs the tests on the main thread, which is the GUI thread of
// the program.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include "support/FreshProcess.h"
#include "support/TempDirTest.h"

namespace {

#ifdef QUORVEL_TEST_GUI
using TestAppBase = wxApp;
#else
using TestAppBase = wxAppConsole;
#endif

class TestApp : public TestAppBase {
public:
    bool OnInit() override { return true; }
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

}  // namespace

int main(int argc, char** argv)
{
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
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;

    quorvel::test::RememberStartingPoint();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessForEachTest);
    const int result = RUN_ALL_TESTS();

    wxTheApp->OnExit();
    wxEntryCleanup();
    quorvel::test::RemoveTree(sessionRoot);
    return result;
}
