#include "engine/LeftOutFolders.h"

#include "core/Paths.h"
#include "jobs/Job.h"

namespace {

const char* const kDestinationInside = "the job's destination, which lies inside its source";
const char* const kBackupsInSource = "the job's backups, kept in its source";
const char* const kBackupFolderInside = "the job's backup folder, which lies inside its source";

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
        Add(ParentFolder(backupFolder.Left(backupFolder.length() - 1)), kBackupsInSource);
    } else {
        Add(destination, kDestinationInside);
    }
    // Reached through a link or another mount, the backup folder may lie in
    // the source while the destination does not.
    Add(backupFolder, kBackupFolderInside);
}

void LeftOutFolders::Add(const wxString& path, const char* why)
{
    platform::FolderIdentity identity;
    if (platform::IdentifyFolder(path, identity) && !Holds(identity))
        folders.push_back(Folder{identity, why});
}

const char* LeftOutFolders::WhyLeftOut(const platform::FolderIdentity& folder) const
{
    for (const Folder& each : folders) {
        if (each.identity == folder)
            return each.why;
    }
    return nullptr;
}
