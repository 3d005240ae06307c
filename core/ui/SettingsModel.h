#pragma once

// What the settings dialog shows, resets and stores, without the windows.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "platform/FileManagerIntegration.h"

class ConfigManager;

// What a Save asks of the system besides the settings store: each makes the
// system follow a box's state, every time, whether or not it changed. True
// when it did (for a ticked box: what the box turns on is in place, also
// when only in part); false, with the reason in `error`, when it could not.
// Alongside true, `error` may say what was left out.
//
// At start, each renewal rewrites for this copy of the program what the box
// put in place for a copy that is no longer there (the program was moved):
// true when nothing needed it or it was done, false with the reason in
// `error` when it could not be.
struct SettingsEffects {
    std::function<bool(bool enable, wxString& error)> setAutostart;
    std::function<bool(bool enable, wxString& error)> setFileManagerIntegration;
    std::function<bool(wxString& error)> renewAutostart = nullptr;
    std::function<bool(wxString& error)> renewFileManagerIntegration = nullptr;
};

// The effects of the running program: the desktop session's autostart entry
// and the file manager's actions, made from the templates and for the
// client of `actions` (by default those installed with the program).
SettingsEffects ProgramSettingsEffects();
SettingsEffects ProgramSettingsEffects(const platform::FileManagerActionsSource& actions);

// The value of every control of the dialog.
struct SettingsValues {
    // General
    bool autoStartMinimized = false;
    bool integrateIntoFileManager = false;
    wxString tempFolder;
    wxString logsFolder;
    bool askBackupCreate = false;
    bool askBackupRestore = false;
    bool askBackupDelete = false;
    bool askJobDelete = false;
    bool runUpdateCheckAtStart = false;
    // Interface
    bool alwaysOnTop = false;
    bool markOddEvenRows = false;
    bool showSplashScreen = false;
    bool showJobsManager = false;
    bool showBackupsManager = false;
    bool showNavigation = false;
    bool showStatusBar = false;
    bool showCreateToolbar = false;
    bool showManageToolbar = false;
    bool showBackupsToolbar = false;
    // Logging: days and megabytes, 0 for never.
    bool showTimeStamps = false;
    int32_t deleteLogsOlderThan = 0;
    int32_t deleteLogsLargerThan = 0;

    bool operator==(const SettingsValues& other) const;
    bool operator!=(const SettingsValues& other) const { return !(*this == other); }
};

// A value that Save refuses: its message and the page that holds it.
struct SettingsProblem {
    wxString message;
    int page = 0;
};

class SettingsModel {
public:
    SettingsModel() = delete;

    // The stored values; a setting not stored shows as off or 0, a folder
    // not stored, stored empty, not a full path or stored as the default
    // folder of this or another user (ConfigManager::GetFolder) as this
    // user's default folder. A folder chosen shows as chosen, also where
    // the program cannot use it now.
    static SettingsValues Load(const ConfigManager& config);

    // Puts the defaults into the folders, the four questions, the splash
    // screen, the panes, the status bar, the tool bars, the time stamps and
    // the two clean-up limits; the autostart, file-manager, update, stay on
    // top and alternating rows values stay as they are.
    static void Reset(SettingsValues& values);

    // The first value that Save refuses, in the order of the pages: a
    // folder that is typed but is not a full path (nothing expands "~"; an
    // empty folder stands for the default one), or whose name the settings
    // file cannot hold (no text, or control characters); then a folder
    // chosen in the dialog that the program could not use, with the reason
    // (WhyChosenFolderCannotBeUsed, which makes a missing folder where it
    // can). A folder that stands for the default is never refused, nor one
    // still as `loaded` shows it: a folder chosen before is kept, and used
    // again once it can be. `tempFolderLabel` and `logsFolderLabel` name the
    // two folder fields as the page shows them.
    static std::optional<SettingsProblem> Check(const SettingsValues& values, const SettingsValues& loaded,
                                                const wxString& tempFolderLabel, const wxString& logsFolderLabel);

    // Stores every value, keeping the autostart entry and the file manager's
    // actions in line with their boxes on the way. A folder is stored as
    // typed, with a trailing separator; an empty one as its default folder.
    // The default folder shown and stored as it is is found again as the
    // default, also by the same settings in another user's home.
    // An effect that fails, or leaves something out, is written to the error
    // log (what a cleared box leaves in place, only when the box was ticked
    // before); a ticked box is stored ticked only when its effect put in place
    // what it turns on, a cleared box is stored cleared.
    static void Store(const SettingsValues& values, ConfigManager& config, const SettingsEffects& effects);

    // At start: the renewals of the effects whose boxes are stored ticked;
    // the text of each that failed, for the user's notifications.
    static std::vector<wxString> RenewMovedEntries(const ConfigManager& config, const SettingsEffects& effects);

    // The folder stored for the text `typed`: `typed` with a trailing
    // separator, or `defaultFolder()` when it is empty.
    static wxString StoredFolder(const wxString& typed, const std::function<wxString()>& defaultFolder);
};
