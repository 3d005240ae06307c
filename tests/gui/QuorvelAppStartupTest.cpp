// The start-up's decisions that need no window: the command line, the
// restored geometry and what start-up shows and loads how.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <wx/strconv.h>

#include "app/CommandLine.h"
#include "app/StartupPlan.h"

namespace {

// Decodes each word as UTF-8 into a wxArrayString, the way the parsed command line and the
// expected results are built throughout these tests.
wxArrayString Arguments(std::initializer_list<const char*> words)
{
    wxArrayString arguments;
    for (const char* word : words)
        arguments.push_back(wxString::FromUTF8(word));
    return arguments;
}

TEST(QuorvelAppStartupTest, CommandLineGivesTheSwitchAndTheJoinedParameter)
{
    struct Case {
        std::initializer_list<const char*> arguments;
        const char* switchText;
        const char* parameter;
    };
    // The first argument is the switch, kept with its case, so "/Minimize" stays as typed. The
    // rest are joined with single spaces, so a path split at its space comes back whole, and
    // leading spaces are kept. No arguments gives an empty switch and an empty parameter.
    const Case cases[] = {
        {{}, "", ""},
        {{"/minimize"}, "/minimize", ""},
        {{"/createbackupjob"}, "/createbackupjob", ""},
        {{"/createbackupjob", "/home/u/My Folder"}, "/createbackupjob", "/home/u/My Folder"},
        {{"/createbackupjob", "/home/u/My", "Folder"}, "/createbackupjob", "/home/u/My Folder"},
        {{"/viewsnapshots", "/a", "b", "c.txt"}, "/viewsnapshots", "/a b c.txt"},
        {{"/viewsnapshots", "  /a"}, "/viewsnapshots", "  /a"},
        {{"/Minimize", "x"}, "/Minimize", "x"},
    };
    for (const Case& test : cases) {
        const StartupCommand command = ParseStartupCommandLine(Arguments(test.arguments));
        // Each check streams the other field, so a failure names the case it came from.
        EXPECT_EQ(command.switchText, wxString::FromUTF8(test.switchText)) << test.parameter;
        EXPECT_EQ(command.parameter, wxString::FromUTF8(test.parameter)) << test.switchText;
    }
}

// The arguments are read from the bytes given, as UTF-8; those the toolkit
// took for itself (its options, such as --display) stay out. What the
// toolkit was left with is its decoding by the locale, here made with that
// locale's own conversion.
TEST(QuorvelAppStartupTest, TheArgumentsAreTheGivenBytesLessTheToolkitsOwnOptions)
{
    // Stands in for the toolkit's own argument list: each word is decoded by the locale's
    // conversion rather than as UTF-8.
    const auto asToolkit = [](std::initializer_list<const char*> words) {
        wxArrayString decoded;
        for (const char* word : words)
            decoded.push_back(wxString(word, wxConvLocal));
        return decoded;
    };
    // Holds non-ASCII UTF-8 bytes, so decoding as UTF-8 and decoding by the locale may disagree.
    // The expected results follow the UTF-8 reading.
    const std::string path = "/home/u/caf\xc3\xa9 \xe6\x97\xa5";
    // In "given" the program name comes first. In "expected" it does not, and neither do the
    // toolkit's options and their values (":7" goes with "--display"). When nothing is given, the
    // toolkit's list is used without its first word.
    const struct {
        const char* what;
        std::vector<std::string> given;
        wxArrayString toolkit;
        wxArrayString expected;
    } cases[] = {
        {"a request", {"quorvel", "/createbackupjob", path}, asToolkit({"quorvel", "/createbackupjob", path.c_str()}),
         Arguments({"/createbackupjob", path.c_str()})},
        {"the toolkit's options taken out",
         {"quorvel", "--display", ":7", "/viewsnapshots", "--name=x", path, "--sync"},
         asToolkit({"quorvel", "/viewsnapshots", path.c_str()}), Arguments({"/viewsnapshots", path.c_str()})},
        {"nothing given", {}, Arguments({"quorvel", "/minimize"}), Arguments({"/minimize"})},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ArgumentsAsGiven(each.given, each.toolkit), each.expected) << each.what;
}

TEST(QuorvelAppStartupTest, RestoredGeometryFitsTheDesktop)
{
    struct Case {
        WindowGeometry saved;
        WindowGeometry applied;
    };
    // The desktop is 1920 by 1080. A size that is zero, negative or larger than the desktop
    // becomes 898 by 398. A negative or off-desktop coordinate goes to the middle (960 or 540). A
    // window that then overhangs is moved back: x 1500 with width 800 becomes 1920 - 800 = 1120.
    // With -10 and width 1900, x goes to 960 and then to 1920 - 1900 = 20.
    const Case cases[] = {
        {{-10, 50, 800, 600}, {960, 50, 800, 600}},
        {{100, 100, 2000, 0}, {100, 100, 898, 398}},
        {{1920, 1080, 1920, 1080}, {0, 0, 1920, 1080}},
        // Whole on the desktop: moved left and up, never past its edges.
        {{1500, 900, 800, 600}, {1120, 480, 800, 600}},
        {{1000, 682, 920, 398}, {1000, 682, 920, 398}},
        {{-10, -10, 1900, 1000}, {20, 80, 1900, 1000}},
        {{1921, 1081, 1921, 1081}, {960, 540, 898, 398}},
        {{0, -1, -5, -5}, {0, 540, 898, 398}},
        {{0, 0, 0, 0}, {0, 0, 898, 398}},
    };
    for (const Case& test : cases) {
        const WindowGeometry applied = ClampRestoredGeometry(test.saved, 1920, 1080);
        EXPECT_EQ(applied.x, test.applied.x) << test.saved.x;
        EXPECT_EQ(applied.y, test.applied.y) << test.saved.y;
        EXPECT_EQ(applied.width, test.applied.width) << test.saved.width;
        EXPECT_EQ(applied.height, test.applied.height) << test.saved.height;
    }
    // Odd desktop sizes: the middle is rounded down.
    EXPECT_EQ(ClampRestoredGeometry({-1, -1, 10, 10}, 1365, 767).x, 682);
    // 1365 / 2 = 682.5 and 767 / 2 = 383.5, both taken down.
    EXPECT_EQ(ClampRestoredGeometry({-1, -1, 10, 10}, 1365, 767).y, 383);
}

TEST(QuorvelAppStartupTest, PlanShowsTheWindowUnlessTheIconCanBringItBack)
{
    struct Case {
        bool marker;
        bool splashSetting;
        const char* switchText;
        bool tray;
        // Expected:
        bool showAtOnce;
        bool hideAfterLoading;
        bool splash;
        bool showAfterLoading;
    };
    // Only "/minimize" with exact case counts as minimizing; "/Minimize" and "other" act like no
    // switch. "/viewsnapshots" and "/createbackupjob" turn the splash off. The marker makes the
    // window show at once. With a tray, "/minimize" hides after loading. Without one it shows
    // after loading instead, as does any case that has no splash.
    const Case cases[] = {
        // With a notification area, as the program has always started.
        {false, true, "", true, false, false, true, false},
        {false, false, "", true, false, false, false, false},
        {true, true, "", true, true, false, true, false},
        {true, true, "/minimize", true, true, true, false, false},
        {false, true, "/minimize", true, false, true, false, false},
        {false, true, "/viewsnapshots", true, false, false, false, false},
        {false, true, "/createbackupjob", true, false, false, false, false},
        {false, true, "/Minimize", true, false, false, true, false},
        {false, true, "other", true, false, false, true, false},
        // Without one the window is always shown in the end: by the splash
        // screen, or after the loading.
        {false, true, "", false, false, false, true, false},
        {false, false, "", false, false, false, false, true},
        {false, true, "/minimize", false, false, false, false, true},
        {true, true, "/minimize", false, true, false, false, true},
        {false, true, "/viewsnapshots", false, false, false, false, true},
        {false, true, "/createbackupjob", false, false, false, false, true},
    };
    for (const Case& test : cases) {
        const StartupPlan plan = PlanStartup(test.marker, test.splashSetting, test.switchText, test.tray);
        // Built once so all four checks report the same inputs when one fails.
        const auto where = ::testing::Message() << "marker " << test.marker << ", splash " << test.splashSetting
                                                << ", switch \"" << test.switchText << "\", tray " << test.tray;
        EXPECT_EQ(plan.showAtOnce, test.showAtOnce) << where;
        EXPECT_EQ(plan.hideAfterLoading, test.hideAfterLoading) << where;
        EXPECT_EQ(plan.useSplashScreen, test.splash) << where;
        EXPECT_EQ(plan.showAfterLoading, test.showAfterLoading) << where;
    }
}

TEST(QuorvelAppStartupTest, SplashProgressTextCountsInSinglePrecision)
{
    // The percentage has one decimal, rounded to nearest: 2 / 7 is 28.57..., shown as 28.6, and 1
    // / 3 is shown as 33.3.
    EXPECT_EQ(SplashProgressText(1, 3), "Loading... 33.3%");
    EXPECT_EQ(SplashProgressText(2, 3), "Loading... 66.7%");
    EXPECT_EQ(SplashProgressText(3, 3), "Loading... 100.0%");
    EXPECT_EQ(SplashProgressText(1, 8), "Loading... 12.5%");
    EXPECT_EQ(SplashProgressText(2, 7), "Loading... 28.6%");
}

}  // namespace
