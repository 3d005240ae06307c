/*
 * Holds the start-up decisions that involve no window. It splits the command line into a switch
 * and a parameter, fits the saved geometry to the desktop, decides from the switch and the
 * settings whether to use the splash screen and when to show the main window, and formats the
 * splash progress text.
 */
#include "app/StartupPlan.h"

#include <algorithm>

const char* const kViewSnapshotsSwitch = "/viewsnapshots";
const char* const kCreateBackupJobSwitch = "/createbackupjob";
const char* const kMinimizeSwitch = "/minimize";

namespace {

constexpr int kFallbackWidth = 898;
constexpr int kFallbackHeight = 398;

int PositionOnDesktop(int value, int edge)
{
    // For example, x = 2500 on a desktop 1920 wide becomes 960.
    return value < 0 || value > edge ? edge / 2 : value;
}

int SizeOnDesktop(int value, int edge, int fallback)
{
    // A width of 0 on a desktop 1920 wide becomes the fallback, 898.
    return value <= 0 || value > edge ? fallback : value;
}

}  // namespace

StartupCommand ParseStartupCommandLine(const wxArrayString& arguments)
{
    StartupCommand command;
    if (arguments.empty())
        return command;
    command.switchText = arguments[0];
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1)
            command.parameter += ' ';
        command.parameter += arguments[i];
    }
    return command;
}

WindowGeometry ClampRestoredGeometry(const WindowGeometry& saved, int desktopWidth, int desktopHeight)
{
    WindowGeometry geometry{PositionOnDesktop(saved.x, desktopWidth), PositionOnDesktop(saved.y, desktopHeight),
                            SizeOnDesktop(saved.width, desktopWidth, kFallbackWidth),
                            SizeOnDesktop(saved.height, desktopHeight, kFallbackHeight)};
    // Whole on the desktop: pulled back from the right and bottom edges.
    geometry.x = std::max(0, std::min(geometry.x, desktopWidth - geometry.width));
    // For example, x = 1500 with width 800 on a desktop 1920 wide gives min(1500, 1120) = 1120. If
    // the fallback is wider than the desktop, the difference is negative and the max keeps the
    // position at 0.
    geometry.y = std::max(0, std::min(geometry.y, desktopHeight - geometry.height));
    return geometry;
}

StartupPlan PlanStartup(bool markerExisted, bool showSplashSetting, const wxString& switchText,
                        bool trayAvailable)
{
    const bool minimize = switchText == kMinimizeSwitch;
    const bool splashAllowed =
        !minimize && switchText != kViewSnapshotsSwitch && switchText != kCreateBackupJobSwitch;

    StartupPlan plan;
    plan.showAtOnce = markerExisted;
    plan.hideAfterLoading = minimize && trayAvailable;
    plan.useSplashScreen = splashAllowed && showSplashSetting;
    // The splash screen shows the main window itself when it ends, so this is needed only without
    // it.
    plan.showAfterLoading = !trayAvailable && !plan.useSplashScreen;
    return plan;
}

wxString SplashProgressText(std::size_t done, std::size_t total)
{
    const float percent = static_cast<float>(done) / static_cast<float>(total) * 100.0f;
    return wxString::Format("Loading... %0.1f%%", percent);
}
