#pragma once

// The decisions of the program's start-up that need no window: the command
// line, the restored window geometry, what is shown and loaded how, and the
// splash screen's progress text.

#include <cstddef>

#include <wx/arrstr.h>
#include <wx/string.h>

// The command line's switch and its parameter.
struct StartupCommand {
    wxString switchText;
    wxString parameter;
};

// The switches the program knows, matched whole and case-sensitively.
extern const char* const kViewSnapshotsSwitch;    // "/viewsnapshots"
extern const char* const kCreateBackupJobSwitch;  // "/createbackupjob"
extern const char* const kMinimizeSwitch;         // "/minimize"

// `arguments` are those after the program's own name. The first is the
// switch; the ones after it, joined with one blank between each two, are the
// parameter. Both are empty without arguments; a switch alone gives an empty
// parameter. Any first argument is returned as the switch: the caller
// compares it with the switches it knows.
StartupCommand ParseStartupCommandLine(const wxArrayString& arguments);

// The main window's size and position as start-up applies them.
struct WindowGeometry {
    int x;
    int y;
    int width;
    int height;
};

// The saved geometry made to fit a desktop of desktopWidth x desktopHeight:
// a position that is negative or beyond the desktop's edge goes to the
// middle of the desktop; a size that is not positive or larger than the
// desktop becomes 898 x 398 (a size equal to the desktop's is kept). Then a
// window that would reach past the desktop's right or bottom edge is moved
// left or up until it is whole on the desktop.
WindowGeometry ClampRestoredGeometry(const WindowGeometry& saved, int desktopWidth, int desktopHeight);

// What start-up shows and how it loads the backup catalogues.
struct StartupPlan {
    // Show the main window as soon as it is built (the start-up marker existed).
    bool showAtOnce = false;
    // Hide it again once the jobs are loaded ("/minimize").
    bool hideAfterLoading = false;
    // Load the catalogues behind the splash screen, which shows the main
    // window when it ends; otherwise they are loaded at once.
    bool useSplashScreen = false;
    // Show the main window once the catalogues are loaded: with no
    // notification area, nothing else could bring a hidden window back.
    bool showAfterLoading = false;
};

// markerExisted: the start-up marker was found; showSplashSetting: the
// setting "ShowSplashScreen"; trayAvailable: the desktop has a notification
// area for the program's icon.
StartupPlan PlanStartup(bool markerExisted, bool showSplashSetting, const wxString& switchText,
                        bool trayAvailable);

// "Loading... 33.3%" after `done` of `total` jobs (single precision, as the
// splash screen has always counted).
wxString SplashProgressText(std::size_t done, std::size_t total);
