/*
 * Builds the set of entries a walk of a job's source skips, each stored as a device-and-inode
 * identity with a phrase for the log. The constructor identifies the root first, then adds the
 * job's backup areas, the markers folder, the lock file and the work roots. Every addition goes
 * through Add, which drops repeats, and WhyLeftOut answers by comparing identities, so a path that
 * cannot be identified is never added.
 */
#include "engine/LeftOutFolders.h"

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/WorkFolder.h"
#include "engine/OperationTrace.h"
#include "jobs/Job.h"

namespace {

// Each Entry keeps its reason by pointer, so these are literals with static lifetime.
const char* const kDestinationInside = "the job's destination, which lies inside its source";
const char* const kBackupsInSource = "the job's backups, kept in its source";
const char* const kBackupFolderInside = "the job's backup folder, which lies inside its source";
const char* const kRunningOperations = "Quorvel's markers of the operations running on this machine";
const char* const kInstanceLock = "Quorvel's lock of its running copy on this machine";
const char* const kWorkFolders = "Quorvel's folder of work folders";

// The temporary folder chosen in Settings, if any.
wxString ChosenTempFolder()
{
    const ConfigManager* settings = Manager::Instance()->GetConfigManager();
    return settings ? settings->GetChosenFolder("TempFolder") : wxString();
}

}  // namespace

LeftOutFolders::LeftOutFolders(const Job& job, const wxString& root)
{
    platform::EntryIdentity source;
    // When the root cannot be identified the object stays empty: not even the markers folder or
    // the lock file is added.
    if (!platform::IdentifyFolder(root, source))
        return;
    AddJobsBackups(job, source);
    AddFolder(OperationTrace::MarkersFolder(), kRunningOperations);
    AddFile(InstanceLockFile(), kInstanceLock);
    for (const wxString& workRoot : OwnWorkRoots(ChosenTempFolder()))
        AddFolder(workRoot, kWorkFolders);
}

void LeftOutFolders::AddJobsBackups(const Job& job, const platform::EntryIdentity& source)
{
    const wxString backupFolder = job.GetBackupFolder();
    if (backupFolder.empty())
        return;
    const wxString destination = job.GetDestination();
    platform::EntryIdentity destinationIdentity;
    // Leaving out a destination that is the source would skip the whole source, so only the folder
    // above the backup folder is added; the trailing separator is cut first so that the parent of
    // the backup folder itself is taken.
    if (platform::IdentifyFolder(destination, destinationIdentity) && destinationIdentity == source) {
        // The user's files beside the backups are the source.
        AddFolder(ParentFolder(backupFolder.Left(backupFolder.length() - 1)), kBackupsInSource);
    } else {
        AddFolder(destination, kDestinationInside);
    }
    // Reached through a link or another mount, the backup folder may lie in
    // the source while the destination does not.
    AddFolder(backupFolder, kBackupFolderInside);
}

void LeftOutFolders::AddFolder(const wxString& path, const char* why)
{
    platform::EntryIdentity identity;
    if (platform::IdentifyFolder(path, identity))
        Add(identity, why);
}

void LeftOutFolders::AddFile(const wxString& path, const char* why)
{
    platform::EntryIdentity identity;
    if (platform::IdentifyFile(path, identity))
        Add(identity, why);
}

void LeftOutFolders::Add(const platform::EntryIdentity& identity, const char* why)
{
    // A second path to an entry already held keeps the first reason, so the constructor's order of
    // calls decides which phrase the log shows.
    if (!Holds(identity))
        entries.push_back(Entry{identity, why});
}

const char* LeftOutFolders::WhyLeftOut(const platform::EntryIdentity& entry) const
{
    for (const Entry& each : entries) {
        if (each.identity == entry)
            return each.why;
    }
    return nullptr;
}
