/*
 * Decides whether a folder chosen in Settings can hold the program's files, and tells the user
 * once for each setting and folder when it cannot. UsableChosenFolder reads the choice through
 * ConfigManager and checks it with WhyChosenFolderCannotBeUsed. When there is a reason, TellOnce
 * posts a balloon notification to the GUI thread. All threads share the set of pairs already told,
 * behind one mutex. LogsFolderInUse falls back to LogsFolder when no usable folder is chosen.
 */
#include "core/ChosenFolders.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "core/ConfigManager.h"
#include "core/GuiThread.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

namespace {

struct FolderSetting {
    const char* key;
    const char* name;
    // What is done instead, as the notification says it.
    wxString (*instead)();
};

const FolderSetting kFolderSettings[] = {
    {"TempFolder", "temporary folder",
     [] { return wxString("It makes its work folders in the default temporary folder until another one is chosen."); }},
    {"LogsFolder", "logs folder",
     [] { return "It keeps the logs of its operations in " + LogsFolder() + " until another one is chosen."; }},
};

// A linear search of the table; a key it lacks, such as "Foo", gives null.
const FolderSetting* SettingOf(const wxString& key)
{
    for (const FolderSetting& setting : kFolderSettings) {
        if (key == setting.key)
            return &setting;
    }
    return nullptr;
}

// Tells the text the first time in the program's run that the folder of
// this setting cannot be used, as start-up problems are told.
void TellOnce(const FolderSetting& setting, const wxString& folder, const wxString& why)
{
    static std::mutex mutex;
    static std::set<std::pair<wxString, wxString>> told;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The set is keyed by setting and folder, so choosing another folder that also fails is
        // told again, while the same failing folder is not. Only the set is locked; the text is
        // built and posted outside the lock.
        if (!told.emplace(setting.key, folder).second)
            return;
    }
    const wxString text = wxString::Format("Quorvel cannot use the %s chosen in Settings, %s: %s. %s", setting.name,
                                           folder, why, setting.instead());
    // Clone gives the closure its own characters, because the GUI thread reads the text after this
    // call has returned.
    RunOnGuiThread([text = text.Clone()] { Manager::Instance()->GetLogger()->AddNotificationWithBalloon(text); });
}

}  // namespace

wxString WhyChosenFolderCannotBeUsed(const wxString& folder)
{
    const std::string native = NativePath(WithoutTrailingSeparator(folder));
    struct stat info {};
    // stat follows links, so a link to a folder is judged as that folder. Only a missing path
    // (ENOENT) is made, with mode 0700, and then examined again.
    if (::stat(native.c_str(), &info) != 0) {
        const int error = errno;
        wxString why;
        if (error != ENOENT)
            return platform::WhyNoFolderAt(folder, error,
                                           wxString::Format("it cannot be examined: %s", std::strerror(error)));
        if (!platform::MakeFoldersOrSayWhy(folder, 0700, &why))
            return why;
        if (::stat(native.c_str(), &info) != 0)
            return wxString::Format("it cannot be examined: %s", std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode))
        return "it is not a folder";
    // A folder of another user with no group or other bits (e.g. mode 0700) is named as private
    // before access could report only a denied permission.
    if (info.st_uid != ::getuid() && (info.st_mode & 077) == 0)
        return "it is another user's private folder";
    if (::access(native.c_str(), W_OK | X_OK) != 0)
        return wxString::Format("it cannot be written: %s", std::strerror(errno));
    return wxString();
}

// A key outside the table leaves chosen empty, so the return below comes before *setting is read.
// A missing ConfigManager does the same.
wxString UsableChosenFolder(const wxString& key)
{
    const FolderSetting* setting = SettingOf(key);
    const ConfigManager* settings = Manager::Instance()->GetConfigManager();
    const wxString chosen = setting && settings ? settings->GetChosenFolder(key) : wxString();
    if (chosen.empty())
        return wxString();
    const wxString why = WhyChosenFolderCannotBeUsed(chosen);
    if (why.empty())
        return WithTrailingBackslash(chosen);
    TellOnce(*setting, chosen, why);
    return wxString();
}

wxString LogsFolderInUse()
{
    const wxString chosen = UsableChosenFolder("LogsFolder");
    return chosen.empty() ? LogsFolder() : chosen;
}

void CheckLogsFolderAtStart()
{
    // Only the notification matters here; the folder returned is dropped.
    UsableChosenFolder("LogsFolder");
}
