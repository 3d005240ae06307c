// The restore commands that choose what to restore: the job's most recent
// backup, or a backup of one kind that the user picks by day and by row.

#include "core/Format.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/BackupPicker.h"
#include "core/ui/RequestPrompts.h"
#include "engine/BackupEngine.h"
#include "engine/UnreadableBackups.h"
#include "jobs/JobEnums.h"

namespace {

// What the requests say of each kind of backup.
struct KindTexts {
    int type;
    const char* catalogueKind;  // the kind as the catalogue names it
    const char* noneToChoose;
    const char* mostRecent;
};

const KindTexts kKinds[] = {
    {BackupTypeFull, "Full", "There are no full backups to restore to.", "Most recent backup was full."},
    {BackupTypeDifferential, "Differential", "There are no differential backups to restore to.",
     "Most recent backup was differential."},
    {BackupTypeIncremental, "Incremental", "There are no incremental backups to restore to.",
     "Most recent backup was incremental."},
};

// What the record of a restore of the most recent backup calls it.
const char* const kMostRecentBackup = "Most Recent Backup";

const KindTexts* KindOfType(int type)
{
    for (const KindTexts& kind : kKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

// Compared exactly, as the catalogue holds it.
const KindTexts* KindNamed(const wxString& catalogueKind)
{
    for (const KindTexts& kind : kKinds) {
        if (catalogueKind == kind.catalogueKind)
            return &kind;
    }
    return nullptr;
}

// The catalogue's backups of the kind, oldest first.
BackupCatalogue BackupsOfKind(const Job& job, const KindTexts& kind)
{
    BackupCatalogue chosen;
    for (const auto& entry : job.GetBackups()) {
        if (entry.second.second == kind.catalogueKind)
            chosen.insert(entry);
    }
    return chosen;
}

// The archive the user picks among the job's backups of the kind; empty,
// after a message when there are none, or when the user cancels.
wxString ChooseBackupOfKind(const Job& job, int type)
{
    const KindTexts* kind = KindOfType(type);
    const BackupCatalogue backups = BackupsOfKind(job, *kind);
    if (backups.empty()) {
        RequestPrompts::ShowMessageWithCurrent(kind->noneToChoose, "Quorvel", RequestPrompts::Icon::Information);
        return wxString();
    }
    return BackupPicker::PickWithCurrent(backups, false).archive;
}

// What Restore Most Recent says instead of restoring a backup older than
// one it cannot read; `older` when there are readable ones to choose from.
wxString NotMostRecentText(const Job& job, const UnreadableBackup& unreadable, bool older)
{
    wxString text = wxString::Format(unreadable.IsFolder()
                                         ? "The most recent backup of the job \"%s\" may lie in the folder \"%s\", "
                                           "which Quorvel cannot read: %s. Nothing was restored."
                                         : "The most recent backup of the job \"%s\" may be \"%s\", which Quorvel "
                                           "cannot read: %s. Nothing was restored.",
                                     job.GetTitle(), unreadable.archive, unreadable.reason);
    if (older)
        text << " To restore an older backup, choose it through File > Restore > Full, Differential or "
                "Incremental Backup.";
    return text;
}

// The time stamp of the newest readable backup (the catalogue's last
// entry) in the form an unreadable backup's is known by: its archive's
// name's; empty for none. An archive named otherwise has its creation time
// in that form.
wxString NewestStamp(const BackupCatalogue& backups)
{
    if (backups.empty())
        return wxString();
    const auto& newest = *backups.rbegin();
    // Not the creation time turned into local time and back: in the hour a
    // clock skips or repeats, that is not the time its name holds.
    const wxString named = StampOfBackupArchiveName(LastPathComponent(newest.second.first));
    return named.empty() ? TimestampName(newest.first) : named;
}

}  // namespace

void BackupEngine::RestoreMostRecentBackup(Job& job)
{
    if (IsOperationRunning(job))
        return;
    // The catalogue holds the readable backups, ordered by creation time:
    // the last entry is the newest. One that cannot be read may be newer.
    const BackupCatalogue& backups = job.GetBackups();
    if (const UnreadableBackup* unreadable = UnreadableMaybeNewer(job.GetUnreadableBackups(), NewestStamp(backups))) {
        // Told as a failed restore is: in the job's log, among its past
        // operations, and in the notification of its end.
        BackupOperation record(kMostRecentBackup, job, false);
        EndFailedBeforeListing(record, job, NotMostRecentText(job, *unreadable, !backups.empty()));
        return;
    }
    if (backups.empty()) {
        TheLogger().Log(
            wxString::Format("Could not find any backups associated with the job: \"%s\".", job.GetTitle()), &job);
        return;
    }
    const auto& newest = *backups.rbegin();
    const KindTexts* kind = KindNamed(newest.second.second);
    if (!kind)
        return;
    TheLogger().AddNotification(kind->mostRecent, true);
    StartRestore(job, kind->type, newest.second.first);
}

namespace {

void RestoreChosen(BackupEngine& engine, Job& job, int type, wxString (BackupEngine::*choose)(Job&))
{
    if (engine.IsOperationRunning(job))
        return;
    // Made first, so that the job's log window shows while the user picks.
    BackupOperation record(BackupEngine::GetBackupTypeName(type), job, false);
    const wxString archive = (engine.*choose)(job);
    if (archive.empty()) {
        record.Finish(BackupOperation::Canceled);
        TheLogger().HideLogDialog(&job);
        return;
    }
    // The picker let the event loop run: a backup of the job (by its
    // schedule, say) may have started meanwhile. It owns the job's log
    // window and status now; this request starts nothing beside it.
    if (engine.IsOperationRunning(job)) {
        TheLogger().AddNotification(
            wxString::Format("%s: %s was not started: another operation of the job is running.", job.GetTitle(),
                             record.GetCaption()),
            true);
        return;
    }
    engine.StartRestore(record, job, type, archive);
}

}  // namespace

void BackupEngine::RestoreFullBackup(Job& job)
{
    RestoreChosen(*this, job, BackupTypeFull, &BackupEngine::ChooseFullBackupToRestore);
}

void BackupEngine::RestoreDifferentialBackup(Job& job)
{
    RestoreChosen(*this, job, BackupTypeDifferential, &BackupEngine::ChooseDifferentialBackupToRestore);
}

void BackupEngine::RestoreIncrementalBackup(Job& job)
{
    RestoreChosen(*this, job, BackupTypeIncremental, &BackupEngine::ChooseIncrementalBackupToRestore);
}

wxString BackupEngine::ChooseFullBackupToRestore(Job& job)
{
    return ChooseBackupOfKind(job, BackupTypeFull);
}

wxString BackupEngine::ChooseDifferentialBackupToRestore(Job& job)
{
    return ChooseBackupOfKind(job, BackupTypeDifferential);
}

wxString BackupEngine::ChooseIncrementalBackupToRestore(Job& job)
{
    return ChooseBackupOfKind(job, BackupTypeIncremental);
}
