// The commands on the backup selected in the backups list: delete its
// archive, edit its note, restore it. They read the row's cells: the kind
// word, the creation time, the archive's path and the note, and act for the
// job whose backups the list shows, never for another one selected since
// (the list is filled anew from another thread). A row of an
// archive that could not be read can only be deleted; one of a folder that
// could not be listed, not even that.

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <unistd.h>

#include <wx/dataview.h>
#include <wx/msgdlg.h>

#include "app/QuorvelFrame.h"
#include "core/Manager.h"
#include "core/ui/UserMessages.h"
#include "core/ui/UserQuestions.h"
#include "engine/BackupEngine.h"
#include "engine/DependentBackups.h"
#include "gui/Bitmaps.h"
#include "gui/RunningCommand.h"
#include "gui/WorkWithInputHeld.h"
#include "gui/dialogs/BackupNotesDialog.h"
#include "jobs/Job.h"
#include "jobs/JobDetails.h"
#include "jobs/JobManager.h"
#include "platform/AtomicFile.h"
#include "platform/NativePath.h"

namespace {

const char* const kNoNotes = "No Notes Saved";

enum BackupsColumn : unsigned { KindColumn = 0, CreatedColumn = 1, ArchiveColumn = 2, NoteColumn = 3 };

// The most backups a question names one by one; the others are counted.
constexpr size_t kNamedAtMost = 5;

// The later backups that could not be read, each named with its reason.
wxString NamedUnreadable(const UnreadableBackupList& backups)
{
    wxString named;
    for (size_t index = 0; index < backups.size() && index < kNamedAtMost; ++index)
        named << (index == 0 ? "" : ", ") << "\"" << backups[index].archive << "\" (" << backups[index].reason << ")";
    if (backups.size() > kNamedAtMost)
        named << wxString::Format(" and %d more", static_cast<int>(backups.size() - kNamedAtMost));
    return named;
}

// What deleting the archive breaks, as the question says it: the later
// backups that can no longer be restored and, where that is so, the job's
// next backups that fail; then the later backups that could not be read,
// which may need it too.
wxString LosingLaterBackupsQuestion(const DeletionEffects& effects)
{
    wxString text;
    if (!effects.unrestorable.empty()) {
        text = wxString::Format("%d later backup(s) of this job need this backup to be restored. If you "
                                "delete it, they can no longer be restored",
                                static_cast<int>(effects.unrestorable.size()));
        if (effects.failsDifferentials && effects.failsIncrementals)
            text << ", and the job's next differential and incremental backups fail until a full backup is made";
        else if (effects.failsDifferentials)
            text << ", and the job's next differential backups fail until a full backup is made";
        else if (effects.failsIncrementals)
            text << ", and the job's next incremental backups fail until a full or differential backup is made";
        text << ". ";
    }
    if (!effects.mayNeed.empty())
        text << wxString::Format("%d later backup(s) of this job could not be read and may need this backup to be "
                                 "restored: %s. ",
                                 static_cast<int>(effects.mayNeed.size()), NamedUnreadable(effects.mayNeed));
    return text + "Delete it anyway?";
}

// Asked whatever the settings say: deleting an archive that later backups
// are rebuilt from leaves them unrestorable.
bool ConfirmLosingLaterBackups(wxWindow* parent, const DeletionEffects& effects)
{
    if (effects.unrestorable.empty() && effects.mayNeed.empty())
        return true;
    wxMessageDialog question(parent, LosingLaterBackupsQuestion(effects), "Confirm Action:",
                             wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    question.SetIcons(LoadMainIcon());
    return question.ShowModal() == wxID_YES;
}

bool IsFolderRow(const wxString& kind, const wxString& path)
{
    return kind == kUnreadableKind && UnreadableBackup{path, wxString()}.IsFolder();
}

// A row of an archive that could not be read offers nothing to restore and
// takes no note: the user is told why instead. True when it is one.
bool ToldUnreadable(const wxString& kind, const wxString& archive, const wxString& note)
{
    if (kind != kUnreadableKind)
        return false;
    const char* const format = IsFolderRow(kind, archive) ? "The folder of backups cannot be read:\n%s\n%s"
                                                            : "The backup file cannot be used:\n%s\n%s";
    UserMessages::Error(wxString::Format(format, archive, note), "Quorvel");
    return true;
}

// Removes the archive: 0, or the system's reason why it is still there
// (an errno value). One already gone counts as removed.
int RemoveArchive(const wxString& archive)
{
    if (::unlink(NativePath(archive).c_str()) == 0) {
        // Said deleted, it stays deleted after a power cut.
        platform::SyncFolderOf(archive);
        return 0;
    }
    const int error = errno;
    return error == ENOENT || error == ENOTDIR ? 0 : error;
}

}  // namespace

std::optional<QuorvelFrame::ChosenBackup> QuorvelFrame::SelectedBackup() const
{
    const int row = m_backupsList->GetSelectedRow();
    if (row == wxNOT_FOUND || m_backupsListJob.empty())
        return std::nullopt;
    const Job job = TheJobManager().GetSelectedJob();
    if (job.GetTitle() != m_backupsListJob)
        return std::nullopt;
    const auto cell = [&](unsigned column) { return m_backupsList->GetTextValue(row, column); };
    return ChosenBackup{job, cell(KindColumn), cell(CreatedColumn), cell(ArchiveColumn), cell(NoteColumn)};
}

int QuorvelFrame::RowShowing(const ChosenBackup& chosen) const
{
    if (m_backupsListJob != chosen.job.GetTitle())
        return wxNOT_FOUND;
    for (int row = 0; row < m_backupsList->GetItemCount(); ++row) {
        if (m_backupsList->GetTextValue(row, ArchiveColumn) == chosen.archive)
            return row;
    }
    return wxNOT_FOUND;
}

void QuorvelFrame::DeleteSelectedBackup()
{
    // From the question to the delete: a close of the window asked
    // meanwhile waits until this has returned.
    const RunningCommand running;
    const std::optional<ChosenBackup> chosen = SelectedBackup();
    if (!chosen)
        return;
    // A folder that could not be listed is the user's to mend, not to delete.
    if (IsFolderRow(chosen->kind, chosen->archive)) {
        ToldUnreadable(chosen->kind, chosen->archive, chosen->note);
        return;
    }
    if (!ConfirmWithMemory("AskBackupDelete", "Do you want to delete the backup? This cannot be undone.",
                           "Confirm Action:"))
        return;
    if (RowShowing(*chosen) == wxNOT_FOUND)
        return;
    // Reads the header of each of the job's archives: off the GUI thread.
    DeletionEffects effects;
    RunWithInputHeld([&] { effects = EffectsOfDeleting(chosen->job, chosen->archive); });
    if (RowShowing(*chosen) == wxNOT_FOUND || !ConfirmLosingLaterBackups(this, effects))
        return;
    const int row = RowShowing(*chosen);
    if (row == wxNOT_FOUND)
        return;
    if (const int error = RemoveArchive(chosen->archive)) {
        UserMessages::Error(wxString::Format("Could not delete the backup file:\n%s\n%s", chosen->archive,
                                             wxString::FromUTF8(std::strerror(error))),
                            "Quorvel");
        return;
    }
    m_backupsList->DeleteItem(row);
    wxString why;
    if (!TheJobManager().RemoveBackup(chosen->job, chosen->archive, &why))
        ShowInfoMessage(wxString::Format("The backup \"%s\" was deleted, but the list of the job's backups could "
                                         "not be updated (%s): the backup is left out when the list is next read.",
                                         chosen->archive, why),
                        wxICON_WARNING);
    // "Backups Available" counts one fewer; built from memory, touching no file.
    ApplyStatusFields(BuildJobDetails(TheJobManager().FindJob(chosen->job)));
}

void QuorvelFrame::EditBackupNotes()
{
    const std::optional<ChosenBackup> chosen = SelectedBackup();
    if (!chosen || ToldUnreadable(chosen->kind, chosen->archive, chosen->note))
        return;
    const wxString title = wxString::Format("Backup Note for: %s backup. Created: %s. Job: %s", chosen->kind,
                                            chosen->created, chosen->job.GetTitle());
    BackupNotesDialog dialog(this, title, chosen->note);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString note = dialog.GetNote();
    if (note.empty())
        note = kNoNotes;
    // Saved first: a note the notes file cannot take (characters XML cannot
    // hold, a folder that cannot be written) is reported and shown nowhere.
    if (!BackupEngine::SaveBackupNote(chosen->job, chosen->archive, note)) {
        UserMessages::Error(wxString::Format("Could not save the note of the backup:\n%s", chosen->archive),
                            "Quorvel");
        return;
    }
    TheJobManager().SetBackupNote(chosen->job, chosen->archive, note);
    const int row = RowShowing(*chosen);
    if (row != wxNOT_FOUND)
        m_backupsList->SetTextValue(note, row, NoteColumn);
}

void QuorvelFrame::RestoreSelectedBackup()
{
    const std::optional<ChosenBackup> chosen = SelectedBackup();
    if (!chosen || ToldUnreadable(chosen->kind, chosen->archive, chosen->note))
        return;
    if (!ConfirmWithMemory("AskBackupRestore", "Do you want to restore the backup?", "Confirm Action:"))
        return;
    if (RowShowing(*chosen) == wxNOT_FOUND)
        return;
    Job job = chosen->job;
    BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
    if (chosen->kind == "Full")
        engine.RestoreFullBackupFile(job, chosen->archive);
    else if (chosen->kind == "Differential")
        engine.RestoreDifferentialBackupFile(job, chosen->archive);
    else if (chosen->kind == "Incremental")
        engine.RestoreIncrementalBackupFile(job, chosen->archive);
}

void QuorvelFrame::OnDeleteBackup(wxCommandEvent& /*event*/)
{
    DeleteSelectedBackup();
}

void QuorvelFrame::OnToolDeleteBackup(wxCommandEvent& /*event*/)
{
    DeleteSelectedBackup();
}

void QuorvelFrame::OnEditBackupNotes(wxCommandEvent& /*event*/)
{
    EditBackupNotes();
}

void QuorvelFrame::OnToolEditBackupNote(wxCommandEvent& /*event*/)
{
    EditBackupNotes();
}

void QuorvelFrame::OnBackupsListItemActivated(wxDataViewEvent& /*event*/)
{
    EditBackupNotes();
}

void QuorvelFrame::OnRestoreBackup(wxCommandEvent& /*event*/)
{
    RestoreSelectedBackup();
}

void QuorvelFrame::OnToolRestoreBackup(wxCommandEvent& /*event*/)
{
    RestoreSelectedBackup();
}
