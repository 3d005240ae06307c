/*
 * Keeps every setting in three maps by type (bools, ints, strings), all guarded by one mutex. It
 * also holds the lists of keys that each settings-file group writes. The constructor fills the key
 * lists once, and they are returned without locking; the maps start empty and are filled by
 * LoadDefaults and the setters. The folder getters build on GetString: GetChosenFolder drops
 * values that are not full paths or that stand for this user's default, and GetFolder calls its
 * fallback only in that case.
 */
#include "core/ConfigManager.h"

#include "core/Paths.h"

ConfigManager* ConfigManager::instance = nullptr;

namespace {

// Leaves value untouched when the key is missing; the callers have already reset it.
template <class Map, class Value>
bool Lookup(const Map& map, const wxString& key, Value& value)
{
    const auto found = map.find(key);
    if (found == map.end())
        return false;
    value = found->second;
    return true;
}

// Only TempFolder and LogsFolder have default folders; a folder stored under any other key is
// never taken for a default.
bool StandsForDefaultFolder(const wxString& key, const wxString& folder)
{
    if (key == "TempFolder")
        return StandsForDefaultTempFolder(folder);
    if (key == "LogsFolder")
        return StandsForDefaultLogsFolder(folder);
    return false;
}

}  // namespace

ConfigManager::ConfigManager()
{
    RegisterKeys();
}

// General settings have no integer keys, so that list stays empty.
void ConfigManager::RegisterKeys()
{
    generalBoolKeys = {"AutoStartMinimized", "IntegrateIntoWindowsExplorer", "RunUpdateCheckAtStart",
                       "AskBackupCreate",    "AskBackupRestore",             "AskBackupDelete",
                       "AskJobDelete"};
    generalStringKeys = {"TempFolder", "LogsFolder"};
    generalIntKeys = {};
    visibleColumnKeys = {"TitleColumnVisible",          "DescriptionColumnVisible",
                         "NextBackupAtColumnVisible",   "FolderColumnVisible",
                         "NextBackupTypeColumnVisible", "ActiveScheduleColumnVisible",
                         "StatusColumnVisible"};
    interfaceBoolKeys = {"AlwaysOnTop",       "MarkOddEvenRows",   "ShowSplashScreen",
                         "ShowCreateToolbar", "ShowManageToolbar", "ShowBackupsToolbar",
                         "ShowJobsManager",   "ShowBackupsManager", "ShowNavigation",
                         "ShowStatusBar"};
    loggingBoolKeys = {"ShowTimeStamps"};
    loggingIntKeys = {"DeleteLogsOlderThan", "DeleteLogsLargerThan"};
    layoutIntKeys = {"WindowPosX",
                     "WindowPosY",
                     "WindowSizeX",
                     "WindowSizeY",
                     "TitleColumnWidth",
                     "DescriptionColumnWidth",
                     "NextBackupInColumnWidth",
                     "NextBackupAtColumnWidth",
                     "JobFolderColumnWidth",
                     "NextBackupTypeColumnWidth",
                     "JobActiveOnColumnWidth",
                     "StatusColumnWidth",
                     "BackupTypesColumnWidth",
                     "BackupCreatedColumnWidth",
                     "BackupFileColumnWidth",
                     "BackupNotesColumnWidth"};
}

bool ConfigManager::GetBool(const wxString& key, bool& value) const
{
    // The value is reset first, so a missing key returns false and leaves the value false; the int
    // and string getters below leave 0 or empty text the same way.
    value = false;
    std::lock_guard<std::mutex> lock(mutex);
    return Lookup(bools, key, value);
}

bool ConfigManager::GetInt(const wxString& key, int32_t& value) const
{
    value = 0;
    std::lock_guard<std::mutex> lock(mutex);
    return Lookup(ints, key, value);
}

bool ConfigManager::GetString(const wxString& key, wxString& value) const
{
    value.clear();
    std::lock_guard<std::mutex> lock(mutex);
    return Lookup(strings, key, value);
}

// GetChosenFolder takes and releases the lock inside GetString, so defaultFolder runs with the
// lock free and may itself read settings.
wxString ConfigManager::GetFolder(const wxString& key, const std::function<wxString()>& defaultFolder) const
{
    const wxString chosen = GetChosenFolder(key);
    return chosen.empty() ? defaultFolder() : chosen;
}

wxString ConfigManager::GetChosenFolder(const wxString& key) const
{
    wxString folder;
    GetString(key, folder);
    // A missing key leaves folder empty, which is not a full path. A relative value such as "logs"
    // is dropped too, as is this user's default folder.
    if (!IsFullPath(folder) || StandsForDefaultFolder(key, folder))
        return wxString();
    return folder;
}

void ConfigManager::SetBool(const wxString& key, bool value)
{
    // An empty key is ignored, so no map ever holds one.
    if (key.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    bools[key] = value;
}

void ConfigManager::SetInt(const wxString& key, int32_t value)
{
    if (key.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    ints[key] = value;
}

void ConfigManager::SetString(const wxString& key, const wxString& value)
{
    if (key.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    strings[key] = value;
}

wxString ConfigManager::GetCurrentLayout() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return currentLayout;
}

void ConfigManager::SetCurrentLayout(const wxString& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    currentLayout = name;
}

// The default folders are stored as text, but GetChosenFolder reads them back as standing for the
// default, so they do not count as chosen.
void ConfigManager::LoadDefaults()
{
    // The folders are found (and the logs folder made) before the lock is
    // taken: nothing slow runs under it.
    const wxString tempFolder = AppTempFolder();
    const wxString logsFolder = LogsFolder();

    std::lock_guard<std::mutex> lock(mutex);
    strings["TempFolder"] = tempFolder;
    strings["LogsFolder"] = logsFolder;
    // Twelve prompts and panes default to true; keys not listed here, such as AlwaysOnTop, keep
    // whatever they held.
    for (const char* key : {"AskBackupCreate", "AskBackupRestore", "AskBackupDelete", "AskJobDelete",
                            "ShowSplashScreen", "ShowJobsManager", "ShowBackupsManager",
                            "ShowNavigation", "ShowStatusBar", "ShowCreateToolbar",
                            "ShowManageToolbar", "ShowBackupsToolbar"})
        bools[key] = true;
    ints["DeleteLogsOlderThan"] = 0;
    ints["DeleteLogsLargerThan"] = 0;
}
