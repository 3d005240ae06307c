// Every way an operation fails ends it "Failed" as a completed one ends:
// a notification (and the tray's balloon) that says why, a log file that
// holds the reason, an entry among the job's past operations, and the
// reason in its window's status line.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <wx/dir.h>
#include <wx/xml/xml.h>

#include "engine/BackupOperation.h"
#include "ChangesFixture.h"

namespace {

using namespace quorvel::test::changes;

// One past operation as the job's index lists it.
struct PastOperation {
    // Execution holds the operation's caption, Status its end such as "Failed", and File the path
    // of its log file.
    wxString execution;
    wxString status;
    wxString file;
};

class OperationFailuresTest : public ChangesFixture {
protected:
    // Gives an empty list when the index is absent or will not parse, so the ASSERT_FALSE below
    // fails on an operation that was never listed.
    static std::vector<PastOperation> PastOperationsOf(const Job& job)
    {
        std::vector<PastOperation> past;
        wxXmlDocument document;
        if (!wxFileExists(BackupOperation::RecentLogsPath(job)) ||
            !document.Load(BackupOperation::RecentLogsPath(job)))
            return past;
        // The root's children each hold log elements; all are flattened in document order, and the
        // test takes the last as the operation just run.
        for (const wxXmlNode* logs = document.GetRoot()->GetChildren(); logs; logs = logs->GetNext()) {
            for (const wxXmlNode* log = logs->GetChildren(); log; log = log->GetNext()) {
                past.push_back(
                    {log->GetAttribute("Execution"), log->GetAttribute("Status"), log->GetAttribute("File")});
            }
        }
        return past;
    }

    // A full backup of a job with one file, then a second file.
    wxString FullBackupOf(const Job& job)
    {
        WriteBytes(job.GetSource() + "a.txt", "alpha");
        const wxString full = BackUp(job, BackupTypeFull);
        EXPECT_FALSE(full.empty());
        // The second file is written after the full backup, so a later backup has a change to take
        // in.
        WriteBytes(job.GetSource() + "b.txt", "beta");
        return full;
    }
};

}  // namespace

TEST_F(OperationFailuresTest, EachFailureReachesTheNotificationTheLogFileAndThePastOperations)
{
    const struct {
        const char* title;
        const char* caption;
        // Runs the failing operation; gives the line that says why.
        std::function<wxString(const Job&)> fail;
    } cases[] = {
        {"ParentGone", "Incremental Backup Creation",
         [this](const Job& job) {
             const wxString full = FullBackupOf(job);
             const wxString incremental = BackUp(job, BackupTypeIncremental);
             EXPECT_FALSE(incremental.empty());
             // The full backup is removed only after an incremental exists, and c.txt gives the
             // next incremental a change, so that run must reach its missing parent.
             wxRemoveFile(full);
             WriteBytes(job.GetSource() + "c.txt", "gamma");
             // An empty result means no archive was made.
             EXPECT_EQ(BackUp(job, BackupTypeIncremental), "");
             return wxString::Format("Parent backup: \"%s\" missing. Backup Creation Failed.", full);
         }},
        {"RestoreParentGone", "Incremental Backup Restore",
         [this](const Job& job) {
             const wxString full = FullBackupOf(job);
             const wxString incremental = BackUp(job, BackupTypeIncremental);
             wxRemoveFile(full);
             Restore(job, BackupTypeIncremental, incremental);
             return wxString::Format("Parent backup: \"%s\" missing. Incremental Backup Restore Failed.", full);
         }},
        {"NoFullBackup", "Differential Backup Creation",
         [this](const Job& job) {
             // No full backup was ever made, so the differential has no base.
             WriteBytes(job.GetSource() + "a.txt", "alpha");
             EXPECT_EQ(BackUp(job, BackupTypeDifferential), "");
             return wxString("Differential backup aborted: No recent full backups found.");
         }},
        {"NoBackupAtAll", "Incremental Backup Creation",
         [this](const Job& job) {
             WriteBytes(job.GetSource() + "a.txt", "alpha");
             EXPECT_EQ(BackUp(job, BackupTypeIncremental), "");
             return wxString("Incremental backup aborted: Could not determine the most recent backup.");
         }},
        {"ArchiveGone", "Full Backup Restore",
         [this](const Job& job) {
             const wxString full = FullBackupOf(job);
             wxRemoveFile(full);
             Restore(job, BackupTypeFull, full);
             return wxString::Format("Full backup: \"%s\" missing. Full Backup Restore Failed.", full);
         }},
        {"SourceGone", "Full Backup Creation",
         [this](const Job& job) {
             // The whole source folder goes, so the full backup cannot open it; the reason carries
             // the system's message.
             RemoveTree(job.GetSource().utf8_string());
             EXPECT_EQ(BackUp(job, BackupTypeFull), "");
             return wxString::Format("Full backup aborted: Could not access Job folder \"%s\" (No such file or "
                                     "directory).",
                                     job.GetSource());
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.title);
        // Each case gets a job of its own title, so past operations, logs and status never mix
        // between cases.
        const Job job = ListedJob(each.title, ComparisonCrc32Checksum);

        const wxString why = each.fail(job);
        // The notification, log and index entry are checked only once the operation has ended.
        EXPECT_TRUE(WaitForIdle());

        EXPECT_TRUE(LogHas(job, why)) << why;
        EXPECT_EQ(LogWindowOf(job)->StatusText(), why) << "not the step it was at";
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        const std::vector<wxString> notes = Notifications();
        ASSERT_FALSE(notes.empty());
        const wxString note = notes.back();
        // The time taken varies, so the note is checked by its start and end: e.g. "Job:
        // \"NoFullBackup\" Differential Backup Creation Failed. Time taken: ... Reason:
        // Differential backup aborted: ...".
        EXPECT_TRUE(note.StartsWith("Job: \"" + job.GetTitle() + "\" " + each.caption + " Failed. Time taken: "))
            << note;
        EXPECT_TRUE(note.EndsWith(". Reason: " + why)) << note;
        // The tray's latest balloon carries the same note after its fixed prefix.
        EXPECT_EQ(tray.balloons.back(), "Quorvel notification...|" + note);

        const std::vector<PastOperation> past = PastOperationsOf(job);
        ASSERT_FALSE(past.empty());
        EXPECT_EQ(past.back().execution, each.caption);
        EXPECT_EQ(past.back().status, "Failed");
        ASSERT_TRUE(wxFileExists(past.back().file)) << past.back().file;
        // Log lines end with "\r\n", so the reason must stand as a whole line, in UTF-8, in the
        // file the index names.
        EXPECT_NE(ReadBytes(past.back().file).find(why.utf8_string() + "\r\n"), std::string::npos)
            << ReadBytes(past.back().file);
    }
}
