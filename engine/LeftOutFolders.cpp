#include "engine/LeftOutFolders.h"

#include <string>

#include <wx/strconv.h>

#include "core/Paths.h"
#include "engine/BackupChain.h"
#include "jobs/Job.h"

namespace {

const char* const kDestinationInside = "the job's destination, which lies inside its source";
const char* const kBackupsInSource = "the job's backups, kept in its source";
const char* const kBackupFolderInside = "the job's backup folder, which lies inside its source";

wxString FromNative(const std::string& path)
{
    return wxString(path.c_str(), *wxConvFileName);
}

// The real path of the folder at `path` from the folder `ancestor` on,
// ending with the separator, when it lies below `ancestor` (itself
// excluded); empty otherwise. Each parent of the real path is compared with
// `ancestor` by its device and inode.
wxString PathBelow(const wxString& path, const platform::FolderIdentity& ancestor)
{
    const std::string real = CanonicalPath(path);
    for (std::string parent = real; parent.size() > 1;) {
        const size_t slash = parent.rfind(static_cast<char>(kPathSeparator));
        if (slash == std::string::npos)
            break;
        parent.resize(slash == 0 ? 1 : slash);
        platform::FolderIdentity identity;
        if (platform::IdentifyFolder(FromNative(parent), identity) && identity == ancestor)
            return WithTrailingBackslash(FromNative(real.substr(parent.size() == 1 ? 1 : parent.size() + 1)));
    }
    return wxString();
}

}  // namespace

LeftOutFolders::LeftOutFolders(const Job& job, const wxString& root)
{
    const wxString backupFolder = job.GetBackupFolder();
    platform::FolderIdentity source;
    if (backupFolder.empty() || !platform::IdentifyFolder(root, source))
        return;
    const wxString destination = job.GetDestination();
    platform::FolderIdentity destinationIdentity;
    if (platform::IdentifyFolder(destination, destinationIdentity) && destinationIdentity == source) {
        // The user's files beside the backups are the source.
        const wxString backups = ParentFolder(backupFolder.Left(backupFolder.length() - 1));
        Add(backups, RelativePath(destination, backups), kBackupsInSource);
    } else {
        AddWhenInside(destination, source, kDestinationInside);
    }
    // Reached through a link from elsewhere, the backup folder may lie in
    // the source while the destination does not.
    for (const Folder& folder : folders) {
        if (!PathBelow(backupFolder, folder.identity).empty())
            return;
    }
    AddWhenInside(backupFolder, source, kBackupFolderInside);
}

void LeftOutFolders::AddWhenInside(const wxString& path, const platform::FolderIdentity& source, const char* why)
{
    const wxString shown = PathBelow(path, source);
    if (!shown.empty())
        Add(path, shown, why);
}

void LeftOutFolders::Add(const wxString& path, const wxString& shown, const char* why)
{
    platform::FolderIdentity identity;
    if (platform::IdentifyFolder(path, identity))
        folders.push_back(Folder{identity, shown, why});
}

bool LeftOutFolders::Holds(const platform::FolderIdentity& folder) const
{
    for (const Folder& each : folders) {
        if (each.identity == folder)
            return true;
    }
    return false;
}

wxString LeftOutFolders::LogLine() const
{
    if (folders.empty())
        return wxString();
    wxString line = "Left out of the backup: ";
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += wxString::Format("\"%s\" (%s)", folders[i].shown, folders[i].why);
    }
    return line + ".";
}
