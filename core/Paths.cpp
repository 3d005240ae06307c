/*
 * Builds the program's folder paths: the per-user data folder and its subfolders, and the per-user
 * temporary folder inside the system's. Each data folder is created with mode 0700 whenever its
 * path is asked for. Other functions decide whether a folder text stands for a default temp or
 * logs folder, of this user or of another, by comparing text and, for a folder of the default
 * form, checking its owner with stat. The rest are text helpers on paths split at kPathSeparator:
 * components, relative parts, extension lists, and a join that refuses to climb out of its folder.
 */
#include "core/Paths.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

#include "core/AppConstants.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

namespace {

// The name of the default temporary folder, before the user's id.
const char kTempFolderPrefix[] = "QuorvelTemp-";

wxString CreatedFolder(const wxString& path)
{
    // Called on every request, so each getter below creates its folder when it is asked for.
    platform::MakeFolders(path, 0700);
    return path;
}

wxString AppDataFolderPath()
{
    // Only the path; AppDataFolder adds the making.
    return platform::UserDataHome() + AppConstants::AppName + kPathSeparator;
}

wxString AppDataSubfolder(const char* name)
{
    return CreatedFolder(AppDataFolder() + name + kPathSeparator);
}

// The last `count` components of the folder joined by separators, without
// one at either end; empty when it has fewer.
wxString LastComponents(const wxString& folder, int count)
{
    // Example with '/': for "/home/u/.local/share/App/Logs/" and a count of 4, the trailing
    // separator goes and four rfinds step back to the '/' before ".local", giving
    // ".local/share/App/Logs". With a count of 7 the search runs out at start 0 and the result is
    // empty.
    const wxString path = WithoutTrailingSeparator(folder);
    size_t start = path.length();
    for (int i = 0; i < count; ++i) {
        // Searching from start - 1 skips the separator found last time; at start 0 nothing is left
        // before it.
        const size_t separator = start == 0 ? wxString::npos : path.rfind(kPathSeparator, start - 1);
        if (separator == wxString::npos)
            return wxString();
        start = separator;
    }
    return path.Mid(start + 1);
}

// Whether two folder texts name the same folder, trailing separators
// aside.
bool SameFolderText(const wxString& folder, const wxString& other)
{
    return WithoutTrailingSeparator(folder) == WithoutTrailingSeparator(other);
}

// Whether the folder is there, a folder (a link to one counts as that
// folder), and this user's own. Another user's folder, or one that cannot be
// examined, is not.
bool IsFolderOfThisUser(const wxString& folder)
{
    struct stat info {};
    // stat follows links, so a link to a folder is judged by the folder; the owner is compared
    // with the real user id.
    return ::stat(NativePath(WithoutTrailingSeparator(folder)).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid();
}

}  // namespace

wxString AppDataFolder()
{
    return CreatedFolder(AppDataFolderPath());
}

wxString JobsFolder()
{
    return AppDataSubfolder("Jobs");
}

wxString NotesFolder()
{
    return AppDataSubfolder("Notes");
}

wxString BackupsFolder()
{
    return AppDataSubfolder("Backups");
}

wxString LogsFolder()
{
    return AppDataSubfolder("Logs");
}

wxString SettingsFolder()
{
    return AppDataSubfolder("Settings");
}

wxString InstanceLockFile()
{
    return AppDataFolder() + "instance.lock";
}

wxString SystemTempFolder()
{
    return WithTrailingBackslash(platform::SystemTempDir());
}

wxString AppTempFolder()
{
    return OwnTempFolderIn(SystemTempFolder());
}

wxString OwnTempFolderIn(const wxString& folder)
{
    // Example: folder "/tmp" with a user id text of 1000 gives "/tmp/QuorvelTemp-1000/".
    return WithTrailingBackslash(folder) + kTempFolderPrefix + platform::UserIdText() + kPathSeparator;
}

bool IsOwnDefaultTempFolder(const wxString& folder)
{
    return IsFullPath(folder) && SameFolderText(folder, AppTempFolder());
}

bool IsOwnDefaultLogsFolder(const wxString& folder)
{
    return IsFullPath(folder) && SameFolderText(folder, AppDataFolderPath() + "Logs" + kPathSeparator);
}

bool IsDefaultLogsFolderOfAnyUser(const wxString& folder)
{
    const wxString inAnyHome = wxString::Format(".local%cshare%c%s%cLogs", kPathSeparator, kPathSeparator,
                                                AppConstants::AppName, kPathSeparator);
    // Another user's default logs folder is recognised only by its last four components, so the
    // home part in front may be anything.
    return IsOwnDefaultLogsFolder(folder) || (IsFullPath(folder) && LastComponents(folder, 4) == inAnyHome);
}

bool StandsForDefaultTempFolder(const wxString& folder)
{
    const wxString prefix = kTempFolderPrefix;
    const wxString name = LastComponents(folder, 1);
    const wxString userId = name.Mid(prefix.length());
    // A last component made of the prefix followed by digits alone, such as "QuorvelTemp-1001",
    // has the default form for some user.
    const bool inDefaultForm =
        IsFullPath(folder) && name.StartsWith(prefix) && !userId.empty() &&
        std::all_of(userId.begin(), userId.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; });
    // A folder of that form stands for a default folder unless it exists as this user's own; a
    // missing folder or another user's folder counts.
    return IsOwnDefaultTempFolder(folder) || (inDefaultForm && !IsFolderOfThisUser(folder));
}

bool StandsForDefaultLogsFolder(const wxString& folder)
{
    return IsOwnDefaultLogsFolder(folder) || (IsDefaultLogsFolderOfAnyUser(folder) && !IsFolderOfThisUser(folder));
}

wxString IconSizeFolder()
{
    return "16x16";
}

wxString WithTrailingBackslash(const wxString& text)
{
    // An empty text stays empty rather than becoming a lone separator.
    if (text.empty() || text.Last() == kPathSeparator)
        return text;
    return text + kPathSeparator;
}

wxString FirstPathComponent(const wxString& path)
{
    const int pos = path.Find(kPathSeparator);
    // The separator is kept: "a/b/c" gives "a/"; a text without a separator gives empty.
    return pos == wxNOT_FOUND ? wxString() : path.Left(pos + 1);
}

wxString AfterFirstPathComponent(const wxString& path)
{
    const int pos = path.Find(kPathSeparator);
    // "a/b/c" gives "/b/c", with the leading separator kept.
    return pos == wxNOT_FOUND ? wxString() : path.Mid(pos);
}

wxString LastPathComponent(const wxString& path)
{
    const int pos = path.Find(kPathSeparator, true);
    // Without a separator, the whole text is the last component.
    return pos == wxNOT_FOUND ? path : path.Mid(pos + 1);
}

wxString ParentFolder(const wxString& path)
{
    const int pos = path.Find(kPathSeparator, true);
    // "a/b/c" gives "a/"; a bare name gives empty.
    return pos == wxNOT_FOUND ? wxString() : path.Left(pos + 1);
}

wxString RelativePath(const wxString& base, const wxString& full)
{
    wxString rest = Remainder(base, full);
    // One separator is dropped, so base "a/b" and full "a/b/c" give "c".
    if (!rest.empty() && rest[0] == kPathSeparator)
        rest.erase(0, 1);
    return rest;
}

wxString Remainder(const wxString& prefix, const wxString& text)
{
    // The prefix is cut off by its length alone; a text shorter than the prefix gives empty.
    return text.length() < prefix.length() ? wxString() : text.Mid(prefix.length());
}

bool IsFullPath(const wxString& path)
{
    return wxIsAbsolutePath(path);
}

bool HasInvalidFileNameChars(const wxString& name)
{
    return name.find_first_of("/:?*\"<>|") != wxString::npos;
}

wxString ExtensionWithDot(const wxString& path)
{
    // A path without an extension gives "." alone.
    return "." + wxFileName(path).GetExt();
}

std::vector<wxString> SplitExtensionList(const wxString& list)
{
    std::vector<wxString> items;
    size_t dotFrom = 0;
    size_t commaFrom = 0;
    // Example: "*.jpg,*.png" first finds the dot at 1 and the comma at 5, giving ".jpg". The next
    // dot is at 7 with no comma after it, so the end is used and ".png" follows. Then neither is
    // found and the loop ends.
    for (;;) {
        const size_t dot = list.find('.', dotFrom);
        size_t comma = list.find(',', commaFrom);
        if (dot == wxString::npos && comma == wxString::npos)
            break;
        if (dot != wxString::npos) {
            if (comma == wxString::npos)
                comma = list.length();
            items.push_back(comma < dot ? list.Mid(dot) : list.Mid(dot, comma - dot));
        } else {
            items.push_back(wxString());
        }
        dotFrom = dot == wxString::npos ? list.length() : dot + 1;
        commaFrom = comma + 1;
    }
    return items;
}

bool ExtensionInList(const wxString& path, const wxString& list)
{
    const wxString extension = ExtensionWithDot(path);
    // The comparison is exact and case-sensitive.
    for (const wxString& item : SplitExtensionList(list)) {
        if (item == extension)
            return true;
    }
    return false;
}

bool JoinInside(const wxString& folder, const wxString& relative, wxString& joined)
{
    joined.clear();
    // A NUL would end the path where the system takes it, after the check.
    if (relative.empty() || relative[0] == kPathSeparator || relative.find(wxUniChar(0)) != wxString::npos)
        return false;
    wxString result = WithTrailingBackslash(folder);
    bool any = false;
    // The escape character '\0' turns escaping off. Empty and "." parts from doubled or trailing
    // separators are skipped, and any ".." refuses the whole join, so as text the result stays
    // inside the folder.
    for (const wxString& part : wxSplit(relative, kPathSeparator, '\0')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        if (any)
            result += kPathSeparator;
        result += part;
        any = true;
    }
    // A relative text of only separators and dots, such as "./", names nothing and fails.
    if (!any)
        return false;
    // A trailing separator is carried over, so a folder stays marked as one.
    if (relative.Last() == kPathSeparator)
        result += kPathSeparator;
    // `joined` is written only on success; on failure it stays empty.
    joined = result;
    return true;
}

wxString WithoutTrailingSeparator(wxString path)
{
    // The length test keeps a lone root separator, so "/" stays "/".
    while (path.length() > 1 && path.Last() == kPathSeparator)
        path.RemoveLast();
    return path;
}
