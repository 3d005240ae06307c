#pragma once

// What the settings say about the main window's look: stay on top, striped
// lists, and which panes, tool bars and the status bar are shown. A setting
// that is not stored counts as off.

class ConfigManager;

struct ViewSettings {
    bool alwaysOnTop = false;
    bool markOddEvenRows = false;
    bool showJobsManager = false;
    bool showBackupsManager = false;
    bool showNavigation = false;
    bool showStatusBar = false;
    bool showCreateToolbar = false;
    bool showManageToolbar = false;
    bool showBackupsToolbar = false;

    static ViewSettings Read(const ConfigManager& config);
};
