#include "core/ui/SettingsModel.h"

#include <cerrno>
#include <iterator>

#include <sys/stat.h>

#include <wx/log.h>

#include "core/ChosenFolders.h"
#include "core/ConfigManager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "platform/ExactFileNames.h"
#include "platform/NativePath.h"
#include "platform/SessionAutostart.h"

namespace {

struct FlagSetting {
    const char* key;
    bool SettingsValues::*value;
    bool onByDefault;  // Reset checks it
};

// The flags of two pages, each page's in the order they are loaded and
// stored.
const FlagSetting kGeneralFlags[] = {
    {"AskBackupCreate", &SettingsValues::askBackupCreate, true},
    {"AskBackupRestore", &SettingsValues::askBackupRestore, true},
    {"AskBackupDelete", &SettingsValues::askBackupDelete, true},
    {"AskJobDelete", &SettingsValues::askJobDelete, true},
    {"RunUpdateCheckAtStart", &SettingsValues::runUpdateCheckAtStart, false},
};

const FlagSetting kInterfaceFlags[] = {
    {"AlwaysOnTop", &SettingsValues::alwaysOnTop, false},
    {"MarkOddEvenRows", &SettingsValues::markOddEvenRows, false},
    {"ShowSplashScreen", &SettingsValues::showSplashScreen, true},
    {"ShowJobsManager", &SettingsValues::showJobsManager, true},
    {"ShowBackupsManager", &SettingsValues::showBackupsManager, true},
    {"ShowNavigation", &SettingsValues::showNavigation, true},
    {"ShowStatusBar", &SettingsValues::showStatusBar, true},
    {"ShowCreateToolbar", &SettingsValues::showCreateToolbar, true},
    {"ShowManageToolbar", &SettingsValues::showManageToolbar, true},
    {"ShowBackupsToolbar", &SettingsValues::showBackupsToolbar, true},
};

template <size_t N>
void LoadFlags(const ConfigManager& config, const FlagSetting (&flags)[N], SettingsValues& values)
{
    for (const FlagSetting& flag : flags)
        config.GetBool(flag.key, values.*flag.value);
}

template <size_t N>
void StoreFlags(const SettingsValues& values, const FlagSetting (&flags)[N], ConfigManager& config)
{
    for (const FlagSetting& flag : flags)
        config.SetBool(flag.key, values.*flag.value);
}

// The flags without a default "on" are left as they are.
template <size_t N>
void CheckFlagsOnByDefault(const FlagSetting (&flags)[N], SettingsValues& values)
{
    for (const FlagSetting& flag : flags) {
        if (flag.onByDefault)
            values.*flag.value = true;
    }
}

// The two folder fields: the value, its default folder, this user's
// default as stored, and the stored folders that stand for the default
// (also those of another user or home).
struct FolderField {
    wxString SettingsValues::*value;
    wxString (*defaultFolder)();
    bool (*isOwnDefault)(const wxString& stored);
    bool (*standsForDefault)(const wxString& stored);
};

const FolderField kFolderFields[] = {
    {&SettingsValues::tempFolder, &AppTempFolder, &IsOwnDefaultTempFolder, &StandsForDefaultTempFolder},
    {&SettingsValues::logsFolder, &LogsFolder, &IsOwnDefaultLogsFolder, &StandsForDefaultLogsFolder},
};

// A typed folder that is not a full path would lie wherever the program was
// started; an empty one stands for the default folder. The settings file
// holds text only: a folder whose name is none could not be written, and
// with it no other setting.
std::optional<SettingsProblem> CheckFolder(const wxString& typed, const wxString& label)
{
    if (!typed.empty() && !IsFullPath(typed))
        return SettingsProblem{wxString::Format("Please provide a full path for the %s.", label), 0};
    if (!IsXmlText(typed))
        return SettingsProblem{wxString::Format("The %s folder \"%s\" can't be kept in the settings: its name holds "
                                                "bytes that are no text or control characters.",
                                                label, platform::ShownName(typed)),
                               0};
    return std::nullopt;
}

// Whether the folder is there, or another user's folder on its way keeps
// it from this user (it cannot be examined).
bool IsThereOrKeptFromUser(const wxString& folder)
{
    struct stat info {};
    return ::stat(NativePath(WithoutTrailingSeparator(folder)).c_str(), &info) == 0 || errno == EACCES;
}

// A folder chosen in the dialog that the program could not use is told now,
// while it can be corrected, rather than in a notification at its first use.
// One in the form of a default is checked, and made when missing, like any
// other; only one that is there as another user's (or kept from this user)
// is another user's or home's default, which stands for this user's, as
// when the settings are read.
std::optional<SettingsProblem> CheckFolderUse(const FolderField& field, const SettingsValues& values,
                                              const SettingsValues& loaded, const wxString& label)
{
    const wxString typed = values.*field.value;
    if (typed.empty())
        return std::nullopt;
    const wxString stored = SettingsModel::StoredFolder(typed, field.defaultFolder);
    if (field.isOwnDefault(stored) || stored == WithTrailingBackslash(loaded.*field.value) ||
        (field.standsForDefault(stored) && IsThereOrKeptFromUser(stored)))
        return std::nullopt;
    const wxString why = WhyChosenFolderCannotBeUsed(stored);
    if (why.empty())
        return std::nullopt;
    return SettingsProblem{wxString::Format("Quorvel cannot use the %s folder \"%s\": %s. Please choose another "
                                            "folder.",
                                            label, platform::ShownName(typed), why),
                           0};
}

// Makes the system follow a box; true when it did. What it left in place
// (a file of the user's where the program's own would be) is said when the
// box is cleared, not again at every later Save that keeps it cleared.
bool Follow(const std::function<bool(bool, wxString&)>& effect, bool enable, bool wasEnabled, const wxString& what)
{
    wxString error;
    const bool done = effect && effect(enable, error);
    if (!effect)
        error = "not available";
    if (!done)
        wxLogError("Quorvel could not %s: %s", what, error);
    else if (!error.empty() && (enable || wasEnabled))
        wxLogError("%s", error);
    return done;
}

bool StoredBool(const ConfigManager& config, const wxString& key)
{
    bool value = false;
    config.GetBool(key, value);
    return value;
}

}  // namespace

SettingsEffects ProgramSettingsEffects()
{
    return ProgramSettingsEffects(platform::InstalledFileManagerActionsSource());
}

SettingsEffects ProgramSettingsEffects(const platform::FileManagerActionsSource& actions)
{
    SettingsEffects effects;
    effects.setAutostart = &platform::SetSessionAutostart;
    effects.setFileManagerIntegration = [actions](bool enable, wxString& error) {
        return platform::SetFileManagerActions(enable, actions, error);
    };
    effects.renewAutostart = &platform::RenewMovedSessionAutostart;
    effects.renewFileManagerIntegration = [actions](wxString& error) {
        return platform::RenewMovedFileManagerActions(actions, error);
    };
    return effects;
}

bool SettingsValues::operator==(const SettingsValues& other) const
{
    for (const FlagSetting& flag : kGeneralFlags) {
        if (this->*flag.value != other.*flag.value)
            return false;
    }
    for (const FlagSetting& flag : kInterfaceFlags) {
        if (this->*flag.value != other.*flag.value)
            return false;
    }
    return autoStartMinimized == other.autoStartMinimized &&
           integrateIntoFileManager == other.integrateIntoFileManager && tempFolder == other.tempFolder &&
           logsFolder == other.logsFolder && showTimeStamps == other.showTimeStamps &&
           deleteLogsOlderThan == other.deleteLogsOlderThan && deleteLogsLargerThan == other.deleteLogsLargerThan;
}

SettingsValues SettingsModel::Load(const ConfigManager& config)
{
    SettingsValues values;
    config.GetBool("AutoStartMinimized", values.autoStartMinimized);
    config.GetBool("IntegrateIntoWindowsExplorer", values.integrateIntoFileManager);
    values.tempFolder = config.GetFolder("TempFolder", &AppTempFolder);
    values.logsFolder = config.GetFolder("LogsFolder", &LogsFolder);
    LoadFlags(config, kGeneralFlags, values);
    LoadFlags(config, kInterfaceFlags, values);
    config.GetInt("DeleteLogsOlderThan", values.deleteLogsOlderThan);
    config.GetInt("DeleteLogsLargerThan", values.deleteLogsLargerThan);
    config.GetBool("ShowTimeStamps", values.showTimeStamps);
    return values;
}

void SettingsModel::Reset(SettingsValues& values)
{
    values.tempFolder = AppTempFolder();
    values.logsFolder = LogsFolder();
    CheckFlagsOnByDefault(kGeneralFlags, values);
    CheckFlagsOnByDefault(kInterfaceFlags, values);
    values.showTimeStamps = false;
    values.deleteLogsOlderThan = 0;
    values.deleteLogsLargerThan = 0;
}

std::optional<SettingsProblem> SettingsModel::Check(const SettingsValues& values, const SettingsValues& loaded,
                                                    const wxString& tempFolderLabel, const wxString& logsFolderLabel)
{
    const wxString labels[] = {tempFolderLabel, logsFolderLabel};
    // Every name first, so that no folder is made for a Save that a name
    // refuses.
    for (size_t field = 0; field < std::size(kFolderFields); ++field) {
        if (auto problem = CheckFolder(values.*kFolderFields[field].value, labels[field]))
            return problem;
    }
    for (size_t field = 0; field < std::size(kFolderFields); ++field) {
        if (auto problem = CheckFolderUse(kFolderFields[field], values, loaded, labels[field]))
            return problem;
    }
    return std::nullopt;
}

void SettingsModel::Store(const SettingsValues& values, ConfigManager& config, const SettingsEffects& effects)
{
    const bool autostart =
        Follow(effects.setAutostart, values.autoStartMinimized, StoredBool(config, "AutoStartMinimized"),
               values.autoStartMinimized ? "start with the desktop session" : "stop starting with the desktop session");
    config.SetBool("AutoStartMinimized", values.autoStartMinimized && autostart);
    const bool fileManager = Follow(effects.setFileManagerIntegration, values.integrateIntoFileManager,
                                    StoredBool(config, "IntegrateIntoWindowsExplorer"),
                                    values.integrateIntoFileManager ? "add its actions to the file manager"
                                                                    : "remove its actions from the file manager");
    config.SetBool("IntegrateIntoWindowsExplorer", values.integrateIntoFileManager && fileManager);
    config.SetString("TempFolder", StoredFolder(values.tempFolder, &AppTempFolder));
    config.SetString("LogsFolder", StoredFolder(values.logsFolder, &LogsFolder));
    StoreFlags(values, kGeneralFlags, config);
    StoreFlags(values, kInterfaceFlags, config);
    config.SetBool("ShowTimeStamps", values.showTimeStamps);
    config.SetInt("DeleteLogsOlderThan", values.deleteLogsOlderThan);
    config.SetInt("DeleteLogsLargerThan", values.deleteLogsLargerThan);
}

std::vector<wxString> SettingsModel::RenewMovedEntries(const ConfigManager& config, const SettingsEffects& effects)
{
    const struct {
        const char* key;
        const std::function<bool(wxString&)>& renew;
        const char* what;
    } renewals[] = {
        {"AutoStartMinimized", effects.renewAutostart, "its autostart entry, which names"},
        {"IntegrateIntoWindowsExplorer", effects.renewFileManagerIntegration, "its file manager actions, which name"},
    };
    std::vector<wxString> failures;
    for (const auto& each : renewals) {
        wxString error;
        if (StoredBool(config, each.key) && each.renew && !each.renew(error))
            failures.push_back(wxString::Format(
                "Quorvel could not rewrite %s a copy of the program that is no longer there: %s",
                each.what, error));
    }
    return failures;
}

wxString SettingsModel::StoredFolder(const wxString& typed, const std::function<wxString()>& defaultFolder)
{
    return typed.empty() ? defaultFolder() : WithTrailingBackslash(typed);
}
