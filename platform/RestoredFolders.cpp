/*
 * Keeps one Folder entry per path below the root in a map guarded by `mutex`. While the restore
 * runs, Opened, Record, RecordRoot and WroteInto fill the map, and OpenRecordedToOwner gives the
 * owner rights on recorded folders that already stand. Apply then stamps the folders deepest first
 * and returns the failures, which NotStampedLine words for the log. CommitFile works apart from
 * this, under `namesMutex`: it keeps the paths written under each case-folded name to tell when
 * the drive took a second spelling for the first file.
 */
#include "platform/RestoredFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>

#include "platform/ConfinedFiles.h"
#include "platform/ExactFileNames.h"
#include "platform/FileSystemFlush.h"

namespace platform {

namespace {

size_t Depth(const wxString& relative)
{
    // "a/b/c" has depth 3, and the root's empty key has depth 0, so Apply's sort stamps the root
    // last.
    return relative.empty() ? 0 : static_cast<size_t>(std::count(relative.begin(), relative.end(), wxFILE_SEP_PATH)) + 1;
}

// The path of the first `count` parts, apart by the separator.
wxString JoinedParts(const std::vector<wxString>& parts, size_t count)
{
    wxString relative;
    for (size_t i = 0; i < count; ++i)
        relative += (i == 0 ? wxString() : wxString(wxFILE_SEP_PATH)) + parts[i];
    return relative;
}

// The names in the open folder, their exact bytes.
std::set<std::string> ListedNames(int folderFd)
{
    std::set<std::string> names;
    // Listed through a duplicate because closedir also closes the descriptor that fdopendir took,
    // and the caller's `folderFd` must stay open.
    const int listed = ::dup(folderFd);
    DIR* folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        // An empty set makes CommitFile treat every name as unlisted, so the commit is refused.
        return names;
    }
    while (const dirent* entry = ::readdir(folder))
        names.insert(entry->d_name);
    ::closedir(folder);
    return names;
}

std::string LastPart(const std::string& relative)
{
    const size_t slash = relative.rfind(static_cast<char>(wxFILE_SEP_PATH));
    // Works on the path's bytes, e.g. "a/b.txt" gives "b.txt", and a path without a separator is
    // its own last part.
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

}  // namespace

void RestoredFolders::Opened(const ConfinedFolder& folder, const std::vector<wxString>& parts, size_t firstMade)
{
    if (flush && folder.IsOpen())
        flush->Note(folder.Descriptor(), JoinedParts(parts, parts.size()));
    // With parts {"a","b","c"} and firstMade 1, "a" is marked written and "a/b" and "a/b/c" are
    // marked made. When firstMade is the part count, nothing was made and the map is left alone.
    if (firstMade >= parts.size())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    folders[JoinedParts(parts, firstMade)].written = true;
    wxString relative;
    for (size_t i = 0; i < firstMade; ++i)
        relative += parts[i] + wxFILE_SEP_PATH;
    for (size_t i = firstMade; i < parts.size(); ++i) {
        relative += parts[i];
        folders[relative].made = true;
        relative += wxFILE_SEP_PATH;
    }
}

void RestoredFolders::Record(const wxString& relative, const FileStamp& stamp)
{
    wxString key;
    // Rejoined from PathParts so the key has the same form as the keys JoinedParts builds in
    // Opened and WroteInto. A path with no parts is skipped, since only RecordRoot records the
    // root.
    for (const wxString& part : PathParts(relative))
        key += (key.empty() ? wxString() : wxString(wxFILE_SEP_PATH)) + part;
    if (key.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    Folder& folder = folders[key];
    folder.recorded = true;
    folder.stamp = stamp;
}

void RestoredFolders::RecordRoot(const RestoredRoot& restoredRoot)
{
    // The flush is taken even when the backup records nothing of the root.
    flush = restoredRoot.flush;
    if (!restoredRoot.recorded)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    Folder& folder = folders[wxString()];
    folder.recorded = true;
    folder.made = restoredRoot.made;
    folder.stamp = *restoredRoot.recorded;
}

void RestoredFolders::WroteInto(const std::vector<wxString>& parts)
{
    std::lock_guard<std::mutex> lock(mutex);
    folders[JoinedParts(parts, parts.size())].written = true;
}

bool RestoredFolders::MayShareName(const wxString& relative) const
{
    if (!names.Any())
        return false;
    const std::vector<wxString> parts = PathParts(relative);
    return names.Shares(BytesOfName(JoinedParts(parts, parts.size())));
}

bool RestoredFolders::CommitFile(const ConfinedFolder& folder, const wxString& relative, ConfinedNewFile& file,
                                 wxString& sameName)
{
    // A file that no other file can share a name with commits without taking `namesMutex`.
    if (!MayShareName(relative))
        return file.Commit();
    const std::vector<wxString> parts = PathParts(relative);
    const std::string path = BytesOfName(JoinedParts(parts, parts.size()));
    const std::string name = LastPart(path);
    // Held across the check and the commit, so two files with the same folded name cannot both
    // pass the check before either is written.
    std::lock_guard<std::mutex> lock(namesMutex);
    std::vector<std::string>& written = writtenByFoldedName[CaseFoldedNames::Folded(path)];
    struct stat standing {};
    // Checked only when another path with this folded name was written before and something stands
    // at the name. Rewriting the very same path goes straight to the commit.
    if (!written.empty() && std::find(written.begin(), written.end(), path) == written.end() &&
        ::fstatat(folder.Descriptor(), name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0) {
        // Something stands at the name. On a drive that tells case, it is
        // listed under that very name, and the files written before under
        // their own. Otherwise the drive took the name for another.
        const std::set<std::string> listed = ListedNames(folder.Descriptor());
        const auto notListed = [&listed](const std::string& each) { return !listed.count(LastPart(each)); };
        // For example, after "a/Readme" is written, "a/README" finds a standing file. A drive that
        // ignores case lists only "Readme", so the commit is refused and `sameName` becomes
        // "a/Readme".
        if (notListed(path) || std::any_of(written.begin(), written.end(), notListed)) {
            sameName = NameOfBytes(written.front());
            return false;
        }
    }
    if (!file.Commit())
        return false;
    // Recorded only after a successful commit, so a failed write never blocks a later spelling.
    written.push_back(path);
    return true;
}

void RestoredFolders::OpenRecordedToOwner()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Sorted by path: a folder comes before the folders below it, which
    // can only be reached once it is open to its owner.
    for (auto& [relative, folder] : folders) {
        ConfinedFolder opened;
        struct stat status {};
        // A folder the restore made is already 0700. A recorded folder that is not there yet is
        // passed over.
        if (!folder.recorded || folder.made ||
            ConfinedFolder::OpenExisting(root, PathParts(relative), opened) != ConfinedResult::Ok ||
            ::fstat(opened.Descriptor(), &status) != 0)
            continue;
        // Folders that already give the owner every right are skipped, and so are folders owned by
        // another user, which fchmod could not change.
        if ((status.st_mode & S_IRWXU) == S_IRWXU || status.st_uid != ::geteuid())
            continue;
        // Kept so that Apply can put this mode back when the record holds mode 0. The mask 07777
        // leaves out the file-type bits.
        folder.modeBefore = status.st_mode;
        ::fchmod(opened.Descriptor(), (status.st_mode & 07777) | S_IRWXU);
    }
}

std::vector<RestoredFolders::NotStamped> RestoredFolders::Apply() const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<const std::pair<const wxString, Folder>*> order;
    order.reserve(folders.size());
    for (const auto& entry : folders)
        order.push_back(&entry);
    // A stable sort keeps the map's path order among folders of equal depth.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return Depth(a->first) > Depth(b->first); });
    const uint32_t defaultMode = DefaultFolderMode();
    std::vector<NotStamped> notStamped;
    for (const auto* entry : order) {
        const Folder& folder = entry->second;
        // A folder the restore only wrote into keeps its mode.
        if (!folder.made && !folder.recorded)
            continue;
        FileStamp stamp = folder.stamp;
        ConfinedFolder opened;
        int error = 0;
        if (ConfinedFolder::OpenExisting(root, PathParts(entry->first), opened, &error) != ConfinedResult::Ok)
            continue;
        bool set = true;
        if (folder.recorded) {
            // A record without a mode gives a made folder the directory bit plus the default mode.
            // A folder that stood there takes back the mode it had before it was opened to its
            // owner.
            if (stamp.mode == 0)
                stamp.mode = folder.made ? S_IFDIR | defaultMode : folder.modeBefore;
            set = opened.SetStamp(stamp);
        } else {
            // A folder the restore made without a record gets only the default mode, and its time
            // is left as it is.
            set = ::fchmod(opened.Descriptor(), static_cast<mode_t>(defaultMode)) == 0;
        }
        if (!set)
            notStamped.push_back({entry->first, errno, folder.made || folder.written});
    }
    return notStamped;
}

wxString RestoredFolders::NotStampedLine(const wxString& root, const NotStamped& folder)
{
    // The root's own entry has an empty path. Its name drops the trailing separator, so
    // "/home/u/job/" becomes "/home/u/job".
    const wxString path = folder.relative.empty() ? root.BeforeLast(wxFILE_SEP_PATH) : root + folder.relative;
    const wxString why = wxString::FromUTF8(std::strerror(folder.error));
    // A folder that stood there already, that the restore did not write
    // into, was not restored.
    if (!folder.restored)
        return wxString::Format("The permissions and modification time of the folder \"%s\" could not be set: %s.",
                                path, why);
    return wxString::Format("Folder \"%s\" was restored, but its permissions and modification time could not be "
                            "set: %s.",
                            path, why);
}

}  // namespace platform
