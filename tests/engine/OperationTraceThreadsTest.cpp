// Operations cut off by the program's end (killed, the machine off): the
// trace a running operation leaves from its start (its log file filled as
// it runs, its marker), and what the next start makes of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/xml/xml.h>

#include "core/Format.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/RecentIndexCleaner.h"
#include "engine/BackupOperation.h"
#include "engine/CutOffOperations.h"
#include "engine/OperationTrace.h"
#include "jobs/JobManager.h"
#include "support/DiskFlushes.h"
#include "support/Durations.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"
#include "support/MountNamespace.h"
#include "platform/Folders.h"

namespace {

using quorvel::test::ReadBytes;
using quorvel::test::RunEventLoopUntil;
using quorvel::test::WriteBytes;

const std::string kCutOffLine = "Quorvel ended before this operation finished.\r\n";

struct IndexEntry {
    wxString began;
    wxString execution;
    wxString duration;
    wxString status;
    wxString file;
};

class OperationTraceThreads : public quorvel::test::EngineFixture {
protected:
    Job ListedJob(const wxString& title)
    {
        const Job job = MakeJob(title);
        EXPECT_TRUE(Manager::Instance()->GetJobManager()->AddToJobsList(job));
        return job;
    }

    static std::vector<wxString> Markers()
    {
        wxArrayString names;
        wxDir::GetAllFiles(OperationTrace::MarkersFolder(), &names, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        names.Sort();
        return {names.begin(), names.end()};
    }

    static std::vector<IndexEntry> Entries(const Job& job)
    {
        std::vector<IndexEntry> entries;
        wxXmlDocument document;
        if (!wxFileExists(BackupOperation::RecentLogsPath(job)) ||
            !document.Load(BackupOperation::RecentLogsPath(job)))
            return entries;
        for (const wxXmlNode* logs = document.GetRoot()->GetChildren(); logs; logs = logs->GetNext()) {
            for (const wxXmlNode* log = logs->GetChildren(); log; log = log->GetNext()) {
                entries.push_back({log->GetAttribute("Began"), log->GetAttribute("Execution"),
                                   log->GetAttribute("Duration"), log->GetAttribute("Status"),
                                   log->GetAttribute("File")});
            }
        }
        return entries;
    }

    static JobStatus StatusOf(const Job& job)
    {
        return Manager::Instance()->GetJobManager()->FindJobByTitle(job.GetTitle()).GetStatus();
    }

    // An operation that runs until the program ends without its end: its
    // lines are logged and flushed to its log file, then its record goes.
    // Returns the log file's path.
    wxString RunUntilTheProgramEnds(const Job& job, const char* kind, const std::vector<wxString>& lines,
                                    wxString* began = nullptr)
    {
        auto record = std::make_unique<BackupOperation>(kind, job, true);
        if (began)
            *began = record->GetBegan();
        for (const wxString& line : lines)
            Manager::Instance()->GetLogger()->Log(line, &job);
        const wxString log = LogFileOf(*record);
        std::string flushed;
        for (const wxString& line : lines)
            flushed += line.utf8_string() + "\r\n";
        EXPECT_TRUE(RunEventLoopUntil([&] { return ReadBytes(log) == flushed; })) << "flushed as it runs";
        record.reset();
        return log;
    }

    // The last flush to disk of the log saw it whole, and came before the
    // last of `listing` (the index of past operations, or its folder): a
    // power cut never leaves a listed operation whose log lacks its end.
    static void ExpectOnDiskWholeBeforeItIsListed(const quorvel::test::DiskFlushes& flushes, const wxString& log,
                                                  const wxString& listing)
    {
        const std::vector<quorvel::test::DiskFlushes::Flush> written = flushes.Of(log);
        ASSERT_FALSE(written.empty()) << "the log was never flushed";
        EXPECT_EQ(written.back().size, quorvel::test::DiskFlushes::SizeOf(log));
        const std::vector<quorvel::test::DiskFlushes::Flush> listed = flushes.Of(listing);
        ASSERT_FALSE(listed.empty());
        EXPECT_LT(written.back().order, listed.back().order);
    }

    // The log file a running operation's marker names.
    static wxString LogFileOf(const BackupOperation& record)
    {
        OperationTrace::Marker marker;
        EXPECT_TRUE(OperationTrace::ReadMarker(OperationTrace::MarkersFolder() + record.GetId() + ".xml", marker));
        return marker.logFile;
    }
};

}  // namespace

// From its start an operation has a marker naming its job, its kind, when it
// began and its log file, which fills as it runs; the normal end writes the
// log whole, lists it and removes the marker.
TEST_F(OperationTraceThreads, ARunningOperationLeavesAMarkerAndALogThatFillsAsItRuns)
{
    const Job docs = ListedJob("Docs");
    Logger* logger = Manager::Instance()->GetLogger();
    BackupOperation record("Full Backup", docs, true);
    ASSERT_EQ(Markers().size(), 1u);
    OperationTrace::Marker marker;
    ASSERT_TRUE(OperationTrace::ReadMarker(Markers()[0], marker));
    EXPECT_EQ(marker.jobTitle, "Docs");
    EXPECT_EQ(marker.execution, "Full Backup Creation");
    EXPECT_EQ(marker.began, record.GetBegan());
    EXPECT_TRUE(marker.logFile.StartsWith(BackupOperation::JobLogFolder(docs))) << marker.logFile;
    EXPECT_EQ(ReadBytes(marker.logFile), "");

    logger->Log("first line", &docs);
    ASSERT_TRUE(RunEventLoopUntil([&] { return ReadBytes(marker.logFile) == "first line\r\n"; }));
    logger->Log(wxString::FromUTF8("caf\xc3\xa9 line"), &docs);
    ASSERT_TRUE(
        RunEventLoopUntil([&] { return ReadBytes(marker.logFile) == "first line\r\ncaf\xc3\xa9 line\r\n"; }));

    logger->Log("last line", &docs);
    record.Finish(BackupOperation::Completed);
    logger->Log("after the end", &docs);
    quorvel::test::DrainEventLoop();
    EXPECT_TRUE(Markers().empty());
    EXPECT_EQ(ReadBytes(marker.logFile), "first line\r\ncaf\xc3\xa9 line\r\nlast line\r\n");
    const std::vector<IndexEntry> entries = Entries(docs);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].file, marker.logFile);
    EXPECT_EQ(entries[0].status, "Completed Successfully");

    EXPECT_EQ(ReportCutOffOperations(), 0) << "nothing was cut off";
    EXPECT_EQ(Entries(docs).size(), 1u);
}

// A power cut keeps of a file and of a folder's names what their last flush
// to disk saw: the log of an operation that ended is flushed whole, and its
// name in its folder, before the past operations list it.
TEST_F(OperationTraceThreads, AnEndedOperationsLogIsOnDiskWholeBeforeItIsListed)
{
    const Job docs = ListedJob("Docs");
    quorvel::test::DiskFlushes flushes;
    BackupOperation record("Full Backup", docs, true);
    const wxString log = LogFileOf(record);
    Manager::Instance()->GetLogger()->Log("Full backup starting.", &docs);
    Manager::Instance()->GetLogger()->Log("Completed.", &docs);
    record.Finish(BackupOperation::Completed);
    quorvel::test::DrainEventLoop();
    ASSERT_EQ(Entries(docs).size(), 1u);
    ASSERT_EQ(ReadBytes(log), "Full backup starting.\r\nCompleted.\r\n");

    const std::vector<quorvel::test::DiskFlushes::Flush> written = flushes.Of(log);
    ASSERT_FALSE(written.empty()) << "the log was never flushed";
    EXPECT_EQ(written.back().size, quorvel::test::DiskFlushes::SizeOf(log));
    const std::vector<quorvel::test::DiskFlushes::Flush> listed = flushes.Of(BackupOperation::JobLogFolder(docs));
    ASSERT_FALSE(listed.empty());
    EXPECT_LT(written.back().order, listed.back().order);
    EXPECT_EQ(listed.back().entries, quorvel::test::DiskFlushes::EntriesOf(BackupOperation::JobLogFolder(docs)));
    // Its name too, before the list that names it is written: a flush of
    // its folder between the two sees it whole. The list is written once,
    // by its last flush: an earlier one found under its identity is of a
    // file removed before (the marker the end rewrote), whose inode number
    // the file system gave it again.
    const std::vector<quorvel::test::DiskFlushes::Flush> index = flushes.Of(BackupOperation::RecentLogsPath(docs));
    ASSERT_FALSE(index.empty());
    const std::string name = log.AfterLast('/').utf8_string();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const quorvel::test::DiskFlushes::Flush& folder) {
        const auto entry = folder.entries.find(name);
        return folder.order > written.back().order && folder.order < index.back().order &&
               entry != folder.entries.end() && entry->second == quorvel::test::DiskFlushes::SizeOf(log);
    })) << "the log's name was not flushed before the list was written";
}

// The program ended while the operation ran: the next start finds it, adds
// the line to its log, lists it as Failed, tells it and shows its job
// Failed; a second look finds nothing more.
TEST_F(OperationTraceThreads, AnOperationCutOffIsFoundAtTheNextStartAndEndedAsFailed)
{
    const Job docs = ListedJob("Docs");
    wxString began;
    const wxString log = RunUntilTheProgramEnds(docs, "Full Backup", {"Adding \"a.txt\".", "Adding \"b.txt\"."}, &began);
    ASSERT_EQ(Markers().size(), 1u) << "the marker outlives the record";
    const size_t notificationsBefore = Notifications().size();

    EXPECT_EQ(ReportCutOffOperations(), 1);

    EXPECT_EQ(ReadBytes(log), "Adding \"a.txt\".\r\nAdding \"b.txt\".\r\n" + kCutOffLine);
    const std::vector<IndexEntry> entries = Entries(docs);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].began, began);
    EXPECT_EQ(entries[0].execution, "Full Backup Creation");
    EXPECT_EQ(entries[0].status, "Failed");
    EXPECT_EQ(entries[0].file, log);
    EXPECT_TRUE(quorvel::test::IsDuration(entries[0].duration)) << entries[0].duration;
    ASSERT_EQ(Notifications().size(), notificationsBefore + 1);
    const wxString told = "Full Backup Creation of \"Docs\" did not finish: Quorvel ended before it was done.";
    EXPECT_EQ(Notifications().back(), told);
    EXPECT_EQ(tray.balloons.back(), "Quorvel notification...|" + told);
    EXPECT_EQ(StatusOf(docs), JobStatusFailed);
    EXPECT_TRUE(Markers().empty());

    // The past operations list it as the user sees them.
    RecentIndexCleaner index(BackupOperation::JobLogFolder(docs));
    const std::vector<PastOperationRow> rows = index.Fill(LogCleanupLimits{}, wxDateTime::Now());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "Failed");

    EXPECT_EQ(ReportCutOffOperations(), 0);
    EXPECT_EQ(Entries(docs).size(), 1u);
    EXPECT_EQ(ReadBytes(log), "Adding \"a.txt\".\r\nAdding \"b.txt\".\r\n" + kCutOffLine);
    EXPECT_EQ(Notifications().size(), notificationsBefore + 1);
}

// A power cut keeps of a file what its last flush to disk saw: the log of an
// operation cut off is flushed with its last line before the past
// operations list it, whether that log is the one the operation wrote or a
// new one in its place.
TEST_F(OperationTraceThreads, ACutOffOperationsLogIsOnDiskWithItsLastLineBeforeItIsListed)
{
    const struct {
        const char* what;
        bool logRemoved;
        std::string expected;
    } cases[] = {
        {"its own log", false, "Adding \"a.txt\".\r\n" + kCutOffLine},
        {"a new log in place of one removed", true, kCutOffLine},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Job job = ListedJob(wxString::Format("Job %d", ++n));
        const wxString ran = RunUntilTheProgramEnds(job, "Full Backup", {"Adding \"a.txt\"."});
        if (c.logRemoved) {
            ASSERT_EQ(::unlink(ran.fn_str()), 0);
        }
        quorvel::test::DiskFlushes flushes;

        ASSERT_EQ(ReportCutOffOperations(), 1);

        ASSERT_EQ(Entries(job).size(), 1u);
        const wxString log = Entries(job)[0].file;
        EXPECT_EQ(log == ran, !c.logRemoved);
        ASSERT_EQ(ReadBytes(log), c.expected);
        ExpectOnDiskWholeBeforeItIsListed(flushes, log, BackupOperation::RecentLogsPath(job));
    }
}

// The program ended once the operation's end (completed, failed or
// canceled) was recorded in its marker, before its end was listed: whatever
// of its log the end left, the next start lists it as it ended, its log
// ending with its last line, and says nothing; its job's row shows what the
// end would have shown.
TEST_F(OperationTraceThreads, AnOperationWhoseEndWasRecordedIsListedAsItEndedAtTheNextStart)
{
    const std::string done = "Full backup completed successfully.";
    const std::string warned = "Full backup completed with warnings: what could not be read is not in it.";
    const std::string failed = "Full backup failed: the disk is full.";
    const struct {
        const char* what;
        wxString status;
        std::string lastLine;
        // The log as the program left it; nothing when it was lost.
        std::optional<std::string> left;
        std::string expected;
        JobStatus row;
    } cases[] = {
        {"its log whole", "Completed Successfully", done, "Adding \"a.txt\".\r\n" + done + "\r\n",
         "Adding \"a.txt\".\r\n" + done + "\r\n", JobStatusScheduled},
        {"its last line not written", "Completed Successfully", done, "Adding \"a.txt\".\r\n",
         "Adding \"a.txt\".\r\n" + done + "\r\n", JobStatusScheduled},
        {"its last line written in part", "Completed Successfully", done, "Adding \"a.txt\".\r\nFull backup comp",
         "Adding \"a.txt\".\r\nFull backup comp\r\n" + done + "\r\n", JobStatusScheduled},
        {"a line like the last before it", "Completed Successfully", done, "x" + done + "\r\n",
         "x" + done + "\r\n" + done + "\r\n", JobStatusScheduled},
        {"its log lost", "Completed Successfully", done, std::nullopt, done + "\r\n", JobStatusScheduled},
        {"with warnings", "Completed with Warnings", warned, "Adding \"a.txt\".\r\n",
         "Adding \"a.txt\".\r\n" + warned + "\r\n", JobStatusWarnings},
        {"no last line", "Completed Successfully", "", "Retrieving.\r\n", "Retrieving.\r\n", JobStatusScheduled},
        {"failed", "Failed", failed, "Adding \"a.txt\".\r\n", "Adding \"a.txt\".\r\n" + failed + "\r\n",
         JobStatusFailed},
        {"failed, its log whole", "Failed", failed, failed + "\r\n", failed + "\r\n", JobStatusFailed},
        {"canceled", "Canceled", "Adding \"b.txt\".", "Adding \"a.txt\".\r\n",
         "Adding \"a.txt\".\r\nAdding \"b.txt\".\r\n", JobStatusScheduled},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Job job = ListedJob(wxString::Format("Job %d", ++n));
        const wxString began = "2016-05-14-13:45:10";
        wxString ran;
        {
            OperationTrace trace(RandomLetters(10), job, "Full Backup Creation", began);
            trace.RecordEnd(c.status, "00:01:05", wxString::FromUTF8(c.lastLine));
            ASSERT_EQ(Markers().size(), 1u);
            OperationTrace::Marker marker;
            ASSERT_TRUE(OperationTrace::ReadMarker(Markers()[0], marker));
            ran = marker.logFile;
        }
        if (c.left)
            WriteBytes(ran, *c.left);
        else
            ASSERT_EQ(::unlink(ran.fn_str()), 0);
        Manager::Instance()->GetJobManager()->SetJobStatus(job, JobStatusScheduled);
        const size_t notificationsBefore = Notifications().size();
        quorvel::test::DiskFlushes flushes;

        EXPECT_EQ(ReportCutOffOperations(), 0);

        const std::vector<IndexEntry> entries = Entries(job);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].began, began);
        EXPECT_EQ(entries[0].execution, "Full Backup Creation");
        EXPECT_EQ(entries[0].duration, "00:01:05");
        EXPECT_EQ(entries[0].status, c.status);
        if (c.left) {
            EXPECT_EQ(entries[0].file, ran);
        }
        EXPECT_EQ(ReadBytes(entries[0].file), c.expected);
        ExpectOnDiskWholeBeforeItIsListed(flushes, entries[0].file, BackupOperation::RecentLogsPath(job));
        EXPECT_EQ(StatusOf(job), c.row);
        EXPECT_EQ(Notifications().size(), notificationsBefore);
        EXPECT_TRUE(Markers().empty());
    }
}

// The home came along from another home folder, with the markers of the
// operations that ran when it was cut off there: each names its log in the
// job's folder of that home's default logs folder. The log of that name in
// the job's log folder here, which came along too, is the operation's: it
// gets its last line and is listed, and no log is made in its place. Only
// where none came along is a new log made.
TEST_F(OperationTraceThreads, AnOperationCutOffInAnotherHomeEndsTheLogThatCameAlong)
{
    const std::string done = "Full backup completed successfully.";
    const struct {
        const char* what;
        // The marker's end, as the operation recorded it; none when it was
        // cut off while it ran.
        const char* ended;
        // The log that came along; none when it did not.
        std::optional<std::string> cameAlong;
        std::string expected;
        const char* status;
        bool told;
    } cases[] = {
        {"cut off", nullptr, "Adding \"a.txt\".\r\n", "Adding \"a.txt\".\r\n" + kCutOffLine, "Failed", true},
        {"its completion recorded", "Completed Successfully", "Adding \"a.txt\".\r\n",
         "Adding \"a.txt\".\r\n" + done + "\r\n", "Completed Successfully", false},
        {"its log not brought along", nullptr, std::nullopt, kCutOffLine, "Failed", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Job job = ListedJob(wxString::Format("Job %d", ++n));
        const wxString here = BackupOperation::JobLogFolder(job);
        const wxString name = "2016-05-14-13-45-10.txt";
        const wxString there = "/home/olduser/.local/share/Quorvel/Logs/" + job.GetTitle() + "/" + name;
        std::string marker = "<RunningOperation Job=\"" + job.GetTitle().utf8_string() +
                             "\" Began=\"2016-05-14-13:45:10\" Execution=\"Full Backup Creation\" Log=\"" +
                             there.utf8_string() + "\"";
        if (c.ended)
            marker += std::string(" Ended=\"") + c.ended + "\" Duration=\"00:01:05\" LastLine=\"" + done + "\"";
        WriteBytes(OperationTrace::MarkersFolder() + "moved.xml", marker + "/>");
        if (c.cameAlong)
            WriteBytes(here + name, *c.cameAlong);
        const size_t notificationsBefore = Notifications().size();

        EXPECT_EQ(ReportCutOffOperations(), c.told ? 1 : 0);

        const std::vector<IndexEntry> entries = Entries(job);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].status, c.status);
        if (c.cameAlong) {
            EXPECT_EQ(entries[0].file, here + name);
        }
        EXPECT_TRUE(entries[0].file.StartsWith(here)) << entries[0].file;
        EXPECT_EQ(ReadBytes(entries[0].file), c.expected);
        wxArrayString logs;
        wxDir::GetAllFiles(here, &logs, "*.txt", wxDIR_FILES);
        EXPECT_EQ(logs.size(), 1u) << "no log is made beside the one that came along";
        EXPECT_EQ(Notifications().size(), notificationsBefore + (c.told ? 1 : 0));
        EXPECT_TRUE(Markers().empty());
    }
}

// The marker's disk is full when a completion's end is to be recorded, with
// warnings or without: the marker is removed, so that no start calls the
// operation cut off once its log may say it completed.
TEST_F(OperationTraceThreads, AMarkerThatCannotTakeTheEndIsRemoved)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    // One page: the marker written at the start fills it.
    ASSERT_EQ(::mount("tmpfs", OperationTrace::MarkersFolder().fn_str(), "tmpfs", 0, "size=4k"), 0)
        << std::strerror(errno);
    const struct {
        int end;
        const char* lastLine;
    } cases[] = {{BackupOperation::Completed, "Full backup completed successfully."},
                 {BackupOperation::CompletedWithWarnings, "Full backup completed with warnings."}};
    int n = 0;
    for (const auto& c : cases) {
        const wxString status = BackupOperation::EndStateText(c.end);
        SCOPED_TRACE(status);
        const Job docs = ListedJob(wxString::Format("Docs %d", ++n));
        OperationTrace trace(RandomLetters(10), docs, "Full Backup Creation", "2016-05-14-13:45:10");
        ASSERT_EQ(Markers().size(), 1u);

        trace.RecordEnd(status, "00:00:01", c.lastLine);

        EXPECT_TRUE(Markers().empty());
        EXPECT_EQ(ReportCutOffOperations(), 0);
        EXPECT_TRUE(Entries(docs).empty());
    }
}

// The marker's disk is full when a failure's or a cancel's end is to be
// recorded: the marker stays as the start wrote it, so that a power cut
// before the operation is listed leaves it listed as cut off, never lost.
TEST_F(OperationTraceThreads, AMarkerThatCannotTakeAFailureOrACancelStaysAndTheOperationIsListedAsCutOff)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    // One page: the marker written at the start fills it.
    ASSERT_EQ(::mount("tmpfs", OperationTrace::MarkersFolder().fn_str(), "tmpfs", 0, "size=4k"), 0)
        << std::strerror(errno);
    const struct {
        int end;
        const char* lastLine;
    } cases[] = {{BackupOperation::Failed, "Full backup failed: the destination is gone."},
                 {BackupOperation::Canceled, "Adding \"a.txt\"."}};
    int n = 0;
    for (const auto& c : cases) {
        const wxString status = BackupOperation::EndStateText(c.end);
        SCOPED_TRACE(status);
        const Job job = ListedJob(wxString::Format("Job %d", ++n));
        wxString marker;
        wxString ran;
        {
            OperationTrace trace(RandomLetters(10), job, "Full Backup Creation", "2016-05-14-13:45:10");
            ASSERT_EQ(Markers().size(), 1u);
            marker = Markers()[0];
            const std::string written = ReadBytes(marker);

            trace.RecordEnd(status, "00:00:01", c.lastLine);

            EXPECT_EQ(ReadBytes(marker), written);
            OperationTrace::Marker noted;
            ASSERT_TRUE(OperationTrace::ReadMarker(marker, noted));
            ran = noted.logFile;
            // The power goes before the operation is listed.
        }

        EXPECT_EQ(ReportCutOffOperations(), 1);

        const std::vector<IndexEntry> entries = Entries(job);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].status, "Failed");
        EXPECT_EQ(entries[0].file, ran);
        EXPECT_EQ(ReadBytes(entries[0].file), kCutOffLine);
        EXPECT_TRUE(Markers().empty());
    }
}

// Several operations of several jobs, and markers of every sort: each cut
// off one is reported, in the order they began, in one notification; this
// run's own running operation is passed over.
TEST_F(OperationTraceThreads, EveryMarkerLeftIsReportedInOneNotificationAndThisRunsOwnArePassedOver)
{
    const Job docs = ListedJob("Docs");
    const Job music = ListedJob("Music");
    const Job gone = MakeJob("Gone");  // no longer listed
    const Job halfLine = ListedJob("Half line");
    const Job noLog = ListedJob("No log");
    const Job ended = ListedJob("Ended");
    const wxString docsLog = RunUntilTheProgramEnds(docs, "Full Backup", {"docs"});
    const wxString musicLog = RunUntilTheProgramEnds(music, "Incremental Backup", {"music"});
    const wxString goneLog = RunUntilTheProgramEnds(gone, "Differential Backup", {"gone"});
    // Cut in the middle of a line.
    const wxString halfLog = RunUntilTheProgramEnds(halfLine, "Full Backup", {});
    WriteBytes(halfLog, "Adding \"bi");
    // Its log was removed.
    const wxString missingLog = RunUntilTheProgramEnds(noLog, "Full Backup", {});
    ASSERT_EQ(::unlink(missingLog.fn_str()), 0);
    // Its end was listed, but the program ended before the marker went.
    const wxString endedLog = RunUntilTheProgramEnds(ended, "Full Backup", {});
    ASSERT_TRUE(RecentIndexCleaner::AddEntry(BackupOperation::RecentLogsPath(ended),
                                             {"2016-05-14-13:45:10", "Full Backup Creation", "00:00:01",
                                              "Completed Successfully", endedLog}));
    // Damaged, and one naming a file that is no log file of its job.
    const wxString damaged = OperationTrace::MarkersFolder() + "damaged.xml";
    WriteBytes(damaged, "<RunningOperation Job=");
    const wxString notALog = WriteFile("elsewhere.txt", "keep");
    WriteBytes(OperationTrace::MarkersFolder() + "elsewhere.xml",
               "<RunningOperation Job=\"Docs\" Began=\"2016-05-14-13:45:10\" Execution=\"Full Backup Restore\" "
               "Log=\"" + notALog.utf8_string() + "\"/>");
    // A marker's name is its operation's id and ".xml": nothing else there
    // is one. What a write of a marker left when the program ended goes;
    // any other file stays.
    WriteBytes(OperationTrace::MarkersFolder() + "a.xml.new-aBcDeF", "<RunningOperation Job=");
    WriteBytes(OperationTrace::MarkersFolder() + "a.xml~", "<RunningOperation Job=");
    // This run's own, still running.
    BackupOperation running("Full Backup", MakeJob("Running"), true);
    const size_t notificationsBefore = Notifications().size();

    EXPECT_EQ(ReportCutOffOperations(), 7);

    ASSERT_EQ(Notifications().size(), notificationsBefore + 1);
    EXPECT_EQ(Notifications().back(),
              "Full Backup Creation of \"Docs\" did not finish: Quorvel ended before it was done.\n"
              "Incremental Backup Creation of \"Music\" did not finish: Quorvel ended before it was done.\n"
              "Differential Backup Creation of \"Gone\" did not finish: Quorvel ended before it was done.\n"
              "Full Backup Creation of \"Half line\" did not finish: Quorvel ended before it was done.\n"
              "Full Backup Creation of \"No log\" did not finish: Quorvel ended before it was done.\n"
              "An operation did not finish: Quorvel ended before it was done.\n"
              "Full Backup Restore of \"Docs\" did not finish: Quorvel ended before it was done.");
    EXPECT_EQ(ReadBytes(docsLog), "docs\r\n" + kCutOffLine);
    EXPECT_EQ(ReadBytes(musicLog), "music\r\n" + kCutOffLine);
    EXPECT_EQ(ReadBytes(goneLog), "gone\r\n" + kCutOffLine);
    EXPECT_EQ(ReadBytes(halfLog), "Adding \"bi\r\n" + kCutOffLine);
    EXPECT_EQ(ReadBytes(endedLog), "") << "it ended";
    EXPECT_EQ(ReadBytes(notALog), "keep");
    for (const Job& job : {docs, music, gone, halfLine, noLog}) {
        SCOPED_TRACE(job.GetTitle().utf8_string());
        const std::vector<IndexEntry> entries = Entries(job);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back().status, "Failed");
        EXPECT_TRUE(ReadBytes(entries.back().file).find(kCutOffLine) != std::string::npos);
    }
    // The job's own log folder holds a new log of the one line, for the
    // marker whose log was not there and for the one naming another file.
    EXPECT_EQ(ReadBytes(Entries(noLog).back().file), kCutOffLine);
    ASSERT_EQ(Entries(docs).size(), 2u);
    EXPECT_EQ(Entries(docs)[1].execution, "Full Backup Restore");
    EXPECT_EQ(ReadBytes(Entries(docs)[1].file), kCutOffLine);
    EXPECT_EQ(Entries(ended).size(), 1u) << "listed once";
    for (const Job& job : {docs, music, halfLine, noLog})
        EXPECT_EQ(StatusOf(job), JobStatusFailed) << job.GetTitle();
    EXPECT_NE(StatusOf(ended), JobStatusFailed);
    EXPECT_EQ(Markers(), (std::vector<wxString>{OperationTrace::MarkersFolder() + "a.xml~",
                                                OperationTrace::MarkersFolder() + running.GetId() + ".xml"}));
    running.Finish(BackupOperation::Canceled);
    quorvel::test::DrainEventLoop();
}

// The log file's disk is full: the lines flushed as it ran could be written
// in part only, and the end cannot write the rest nor list the operation.
// Each is told in the notifications, with the system's reason.
TEST_F(OperationTraceThreads, ALogThatCannotBeWrittenIsToldAtTheEnd)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const Job docs = ListedJob("Docs");
    const wxString logFolder = BackupOperation::JobLogFolder(docs);
    ASSERT_TRUE(platform::MakeFolders(logFolder));
    ASSERT_EQ(::mount("tmpfs", logFolder.fn_str(), "tmpfs", 0, "size=4k"), 0) << std::strerror(errno);
    Logger* logger = Manager::Instance()->GetLogger();
    BackupOperation record("Full Backup", docs, true);
    const wxString log = LogFileOf(record);
    const std::string line(200, 'x');
    for (int i = 0; i < 100; ++i)
        logger->Log(line, &docs);
    // A flush fills the disk.
    ASSERT_TRUE(RunEventLoopUntil([&] { return ReadBytes(log).size() >= 4096; }));
    const size_t notificationsBefore = Notifications().size();

    record.Finish(BackupOperation::Completed);
    quorvel::test::DrainEventLoop();

    const std::vector<wxString> notifications = Notifications();
    ASSERT_EQ(notifications.size(), notificationsBefore + 3);
    EXPECT_TRUE(notifications[notificationsBefore].StartsWith("Job: \"Docs\" Full Backup Creation Completed"));
    EXPECT_EQ(notifications[notificationsBefore + 1],
              "The log file \"" + log + "\" could not be written: " + std::strerror(ENOSPC) + ".");
    EXPECT_EQ(notifications[notificationsBefore + 2],
              "The operation could not be listed among the past operations of \"Docs\": cannot write " +
                  BackupOperation::RecentLogsPath(docs) + ": " + std::strerror(ENOSPC) + ".");
    EXPECT_EQ(Markers().size(), 1u) << "kept for the next start: the operation's end is not listed";
}

// The program's data folder is full at the end of an operation: its end
// cannot be listed among the job's past operations. Its marker stays, so
// that the next start lists it: as it ended where the marker took the end,
// as cut off where the marker's disk was full too; never lost.
TEST_F(OperationTraceThreads, AnOperationWhoseEndCannotBeListedKeepsItsMarkerForTheNextStart)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const struct {
        const char* what;
        int end;
        bool markerDiskFull;
        const char* listed;  // the status the next start lists it with
        bool toldCutOff;
    } cases[] = {
        {"a failure", BackupOperation::Failed, false, "Failed", false},
        {"a failure, the marker's disk full too", BackupOperation::Failed, true, "Failed", true},
        {"a completion", BackupOperation::Completed, false, "Completed Successfully", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Job job = ListedJob(wxString::Format("Job %d", ++n));
        const wxString logFolder = BackupOperation::JobLogFolder(job);
        ASSERT_TRUE(platform::MakeFolders(logFolder));
        std::optional<quorvel::test::MemoryDrive> markerDisk;
        if (c.markerDiskFull) {
            // One page: the marker written at the start fills it.
            markerDisk.emplace(OperationTrace::MarkersFolder(), "4k");
            ASSERT_TRUE(markerDisk->IsMounted()) << markerDisk->Failure();
        }
        {
            quorvel::test::MemoryDrive logDisk(logFolder, "4k");
            ASSERT_TRUE(logDisk.IsMounted()) << logDisk.Failure();
            WriteBytes(logFolder + "filler", std::string(4096, 'x'));
            const size_t notificationsBefore = Notifications().size();
            BackupOperation record("Full Backup", job, true);
            Manager::Instance()->GetLogger()->Log("Adding \"a.txt\".", &job);

            record.Finish(c.end, wxString(), "Full backup ended.");
            quorvel::test::DrainEventLoop();

            const std::vector<wxString> told = Notifications();
            ASSERT_GT(told.size(), notificationsBefore);
            EXPECT_TRUE(told.back().StartsWith("The operation could not be listed among the past operations of \"" +
                                               job.GetTitle() + "\": "))
                << told.back();
            EXPECT_EQ(Markers().size(), 1u);
        }
        // Room again at the next start.
        const size_t notificationsBefore = Notifications().size();

        EXPECT_EQ(ReportCutOffOperations(), c.toldCutOff ? 1 : 0);

        const std::vector<IndexEntry> entries = Entries(job);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].execution, "Full Backup Creation");
        EXPECT_EQ(entries[0].status, c.listed);
        EXPECT_EQ(Notifications().size(), notificationsBefore + (c.toldCutOff ? 1 : 0));
        EXPECT_TRUE(Markers().empty());
    }
}

// The marker cannot be written: the operation runs all the same, and its
// window says that a cut-off would go unreported.
TEST_F(OperationTraceThreads, AMarkerThatCannotBeWrittenIsToldInTheOperationsWindow)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const Job docs = ListedJob("Docs");
    const wxString markers = OperationTrace::MarkersFolder();
    ASSERT_EQ(::mount("tmpfs", markers.fn_str(), "tmpfs", MS_RDONLY, "size=4k"), 0) << std::strerror(errno);

    BackupOperation record("Full Backup", docs, true);

    ASSERT_NE(LogWindowOf(docs), nullptr);
    const std::list<wxString> lines = LogWindowOf(docs)->GetLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().StartsWith("This operation could not be noted as running: ")) << lines.front();
    EXPECT_TRUE(lines.front().Contains(markers + record.GetId() + ".xml")) << lines.front();
    EXPECT_TRUE(lines.front().EndsWith(wxString(": ") + std::strerror(EROFS) + ".")) << lines.front();
    record.Finish(BackupOperation::Completed);
    quorvel::test::DrainEventLoop();
    EXPECT_EQ(Notifications().size(), 1u) << "the log was written";
}

// A flush failed part way, the disk full, and the disk has room again at
// the end: the log file holds every line once, the failure is not told.
TEST_F(OperationTraceThreads, AFlushThatFailedPartWayIsMadeGoodByTheEnd)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const Job docs = ListedJob("Docs");
    const wxString logFolder = BackupOperation::JobLogFolder(docs);
    ASSERT_TRUE(platform::MakeFolders(logFolder));
    ASSERT_EQ(::mount("tmpfs", logFolder.fn_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    // All but a page of the disk is taken.
    const wxString filler = logFolder + "filler";
    const int fd = ::open(filler.fn_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    off_t size = 0;
    for (ssize_t wrote = 0; (wrote = ::write(fd, block.data(), block.size())) > 0;)
        size += wrote;
    ASSERT_EQ(::ftruncate(fd, size - 4096), 0);
    ::close(fd);

    Logger* logger = Manager::Instance()->GetLogger();
    BackupOperation record("Full Backup", docs, true);
    const wxString log = LogFileOf(record);
    std::string whole;
    for (int i = 0; i < 100; ++i) {
        const std::string line = std::to_string(i) + std::string(100, 'x');
        logger->Log(line, &docs);
        whole += line + "\r\n";
    }
    // The disk's last page is filled: a flush failed part way.
    ASSERT_TRUE(RunEventLoopUntil([&] { return ReadBytes(log).size() >= 4096; }));
    EXPECT_LT(ReadBytes(log).size(), whole.size());
    ASSERT_EQ(::unlink(filler.fn_str()), 0);
    const size_t notificationsBefore = Notifications().size();

    record.Finish(BackupOperation::Completed);
    quorvel::test::DrainEventLoop();

    EXPECT_EQ(ReadBytes(log), whole);
    EXPECT_EQ(Notifications().size(), notificationsBefore + 1) << Notifications().back();
}
