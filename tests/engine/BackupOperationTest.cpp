/*
 * Tests how a backup operation records its run from start to finish. Constructing an operation
 * takes a name and a flag: the caption adds "Creation" when the flag is true and "Restore" when it
 * is false. Construction also titles the job's log window, gives the operation an id and start
 * time, and marks the job running. Finish then sends a notification, writes the lines logged since
 * the start to a log file, and appends an entry to the job's recent-logs index. The fixture
 * helpers read those two outputs back.
 */
#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/regex.h>
#include <wx/xml/xml.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "engine/BackupOperation.h"
#include "jobs/JobManager.h"
#include "support/Durations.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"

namespace {

using quorvel::test::ReadBytes;

// The fixture adds two readers of an operation's outputs to the engine fixture: the job's log
// files and the entries of its index.
class BackupOperationTest : public quorvel::test::EngineFixture {
protected:
    // Lists only the top-level .txt files of the job's log folder. They are sorted so that the
    // order does not depend on the directory listing.
    wxArrayString LogFiles(const Job& job) const
    {
        wxArrayString files;
        wxDir::GetAllFiles(BackupOperation::JobLogFolder(job), &files, "*.txt", wxDIR_FILES);
        files.Sort();
        return files;
    }

    // Parses the recent-logs index, whose root's first child must be named "Logs". Each child of
    // that node becomes one entry: its attributes as name/value pairs, kept in document order so
    // that tests can check both the names and their order.
    std::vector<std::vector<std::pair<wxString, wxString>>> IndexEntries(const Job& job) const
    {
        wxXmlDocument document;
        EXPECT_TRUE(document.Load(BackupOperation::RecentLogsPath(job)));
        std::vector<std::vector<std::pair<wxString, wxString>>> entries;
        const wxXmlNode* logs = document.GetRoot()->GetChildren();
        EXPECT_EQ(logs->GetName(), "Logs");
        for (const wxXmlNode* log = logs->GetChildren(); log; log = log->GetNext()) {
            std::vector<std::pair<wxString, wxString>> attributes;
            for (const wxXmlAttribute* a = log->GetAttributes(); a; a = a->GetNext())
                attributes.emplace_back(a->GetName(), a->GetValue());
            entries.push_back(attributes);
        }
        return entries;
    }
};

}  // namespace

TEST_F(BackupOperationTest, ARunningRecordOpensItsWindowAndMarksTheJobRunning)
{
    Job docs = MakeJob("Docs");
    Manager::Instance()->GetJobManager()->AddToJobsList(docs);

    BackupOperation creation("Full Backup", docs, true);
    EXPECT_EQ(creation.GetCaption(), "Full Backup Creation");
    ASSERT_NE(LogWindowOf(docs), nullptr);
    EXPECT_EQ(LogWindowOf(docs)->Title(), "Docs: Full Backup Creation");
    EXPECT_EQ(creation.GetLogWindow(), LogWindowOf(docs));
    // The id has ten characters, and the start time matches the pattern
    // year-month-day-hour:minute:second.
    EXPECT_EQ(creation.GetId().length(), 10u);
    EXPECT_EQ(Manager::Instance()->GetJobManager()->FindJob(docs).GetStatus(), JobStatusRunning);
    EXPECT_TRUE(wxRegEx("^[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}:[0-9]{2}:[0-9]{2}$").Matches(creation.GetBegan())) << creation.GetBegan();

    // A second operation on the same job retitles the already open window and gets an id of its
    // own.
    BackupOperation snapshot("Snapshot", docs, false);
    EXPECT_EQ(snapshot.GetCaption(), "Snapshot Restore");
    EXPECT_EQ(LogWindowOf(docs)->Title(), "Docs: Snapshot Restore");
    EXPECT_NE(snapshot.GetId(), creation.GetId());
}

TEST_F(BackupOperationTest, FinishReportsWritesTheLogFileAndAppendsToTheIndex)
{
    Job docs = MakeJob("Docs");
    Manager::Instance()->GetJobManager()->AddToJobsList(docs);
    Logger* logger = Manager::Instance()->GetLogger();

    BackupOperation first("Full Backup", docs, true);
    logger->Log("first line", &docs);
    logger->Log(wxString::FromUTF8("caf\xc3\xa9 line"), &docs);
    first.Finish(BackupOperation::Completed);
    // This line is logged after Finish, so the assertion on the file's bytes below shows that it
    // is left out of the log file.
    logger->Log("after the end", &docs);
    quorvel::test::DrainEventLoop();

    ASSERT_EQ(Notifications().size(), 1u);
    const wxString expected = Notifications()[0];
    EXPECT_EQ(quorvel::test::WithTimeTakenMasked(expected),
              "Job: \"Docs\" Full Backup Creation Completed Successfully. Time taken: hh:mm:ss.");
    EXPECT_EQ(tray.balloons, std::vector<wxString>{"Quorvel notification...|" + expected});
    EXPECT_TRUE(LogWindowOf(docs)->CancelDisabled());
    // No schedule is enabled, so the job rests as Disabled.
    EXPECT_EQ(Manager::Instance()->GetJobManager()->FindJob(docs).GetStatus(), JobStatusDisabled);

    const wxArrayString files = LogFiles(docs);
    ASSERT_EQ(files.size(), 1u);
    // Each line is stored as its UTF-8 bytes with a CRLF ending, including the non-ASCII one.
    EXPECT_EQ(ReadBytes(files[0]), "first line\r\ncaf\xc3\xa9 line\r\n");

    BackupOperation second("Incremental Backup", docs, false);
    second.Finish(BackupOperation::Canceled);
    quorvel::test::DrainEventLoop();

    // Two operations that end in the same second keep two log files.
    ASSERT_EQ(LogFiles(docs).size(), 2u);
    const auto entries = IndexEntries(docs);
    ASSERT_EQ(entries.size(), 2u);
    const std::vector<wxString> names = {"Began", "Execution", "Duration", "Status", "File"};
    for (const auto& entry : entries) {
        ASSERT_EQ(entry.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(entry[i].first, names[i]);
    }
    EXPECT_EQ(entries[0][1].second, "Full Backup Creation");
    EXPECT_TRUE(quorvel::test::IsDuration(entries[0][2].second)) << entries[0][2].second;
    EXPECT_EQ(entries[0][3].second, "Completed Successfully");
    // The File attribute holds the same full path that the folder listing returned for the first
    // log file.
    EXPECT_EQ(entries[0][4].second, files[0]);
    EXPECT_EQ(entries[1][1].second, "Incremental Backup Restore");
    EXPECT_EQ(entries[1][3].second, "Canceled");
    EXPECT_NE(entries[1][4].second, entries[0][4].second);
    EXPECT_TRUE(wxFileExists(entries[1][4].second));
}

TEST_F(BackupOperationTest, ADamagedIndexIsLeftAsItWasAndTheOperationStillEnds)
{
    Job docs = MakeJob("Docs");
    // The job is never added to the jobs list here. Finish still has to finish even though it
    // cannot append to the unreadable index.
    BackupOperation operation("Full Backup", docs, true);
    const wxString index = BackupOperation::RecentLogsPath(docs);
    // The XML is left unclosed, so the index cannot be parsed. The test then checks that it is not
    // rewritten.
    quorvel::test::WriteBytes(index, "<RecentLogs><Logs>");
    operation.Finish(BackupOperation::Failed);
    quorvel::test::DrainEventLoop();

    EXPECT_EQ(ReadBytes(index), "<RecentLogs><Logs>");
    EXPECT_EQ(LogFiles(docs).size(), 1u);
    ASSERT_EQ(Notifications().size(), 1u);
    EXPECT_TRUE(Notifications()[0].Contains("Full Backup Creation Failed."));
}
