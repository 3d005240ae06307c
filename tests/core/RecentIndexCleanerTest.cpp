/*
 * Tests how RecentIndexCleaner reads a job's recent-logs index, turns its entries into rows for
 * the past operations list, deletes logs that break the age or size limits, and saves the index
 * back. The fixture makes the job's log folder under a temporary root. It writes index files as
 * raw XML text and creates log files with exact sizes and modification times, each measured back
 * from the fixed clock kNow. Every Fill call passes kNow as the current time. Counting "<Log " in
 * the saved index shows which entries survived. Other tests pin the settings that supply the
 * limits and the folder, and the checks that keep the cleaner to regular text files directly in
 * the job's own folder.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/RecentIndexCleaner.h"
#include "core/ui/SortValue.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

namespace {

using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;

// One megabyte as the size limit counts it; the limit cases below sit one byte on each side of
// multiples of it.
constexpr uint64_t kMiB = 1048576;

class RecentIndexCleanerTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The trailing slash matters, because every test builds paths by plain concatenation,
        // folder + name; the full mkdir also creates Logs.
        folder = PathOf("Logs/Docs/");
        ASSERT_TRUE(wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL));
    }

    // A "Log" element for `file`, begun at 2016-05-01 13:45:00.
    static std::string Entry(const wxString& file, const char* began = "2016-05-01-13:45:00",
                             const char* duration = "00:01:02")
    {
        // Only Began, Duration and File vary. The path goes in as UTF-8 without XML escaping, so
        // test paths must hold no quote, ampersand or angle bracket.
        return std::string("<Log Began=\"") + began + "\" Execution=\"Full Backup Creation\" Duration=\"" + duration +
               "\" Status=\"Completed Successfully\" File=\"" + std::string(file.utf8_str()) + "\"/>";
    }

    void WriteIndex(const std::vector<std::string>& entries)
    {
        // Written without line breaks, unlike the indented index the cleaner saves, so finding an
        // indented Logs later shows the file was rewritten.
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RecentLogs><Logs>";
        for (const std::string& entry : entries)
            text += entry;
        text += "</Logs></RecentLogs>\n";
        WriteBytes(IndexPath(), text);
    }

    // The index sits inside the very folder it describes, which is why the folder tests check that
    // it is never taken for a log.
    wxString IndexPath() const { return folder + "recent.qvr"; }

    // A file of `size` bytes last modified `ageSeconds` before kNow.
    static void MakeFile(const wxString& path, uint64_t size, int64_t ageSeconds)
    {
        // An empty write followed by truncate grows the file to size without writing its bytes, so
        // the 5000 MiB and 4096 MiB cases stay cheap.
        WriteBytes(path, std::string());
        ASSERT_EQ(::truncate(path.utf8_str().data(), static_cast<off_t>(size)), 0);
        // Access and modification times both get kNow - ageSeconds; a negative age, as in the
        // future case, puts the file after the clock.
        const struct timespec times[2] = {{kNow - ageSeconds, 0}, {kNow - ageSeconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.utf8_str().data(), times, 0), 0);
    }

    std::vector<PastOperationRow> Fill(LogCleanupLimits limits)
    {
        // A new cleaner is made for each call and told that now is kNow, so a file made with age
        // 86400 is exactly one day old, whatever the real time.
        return RecentIndexCleaner(folder).Fill(limits, wxDateTime(static_cast<time_t>(kNow)));
    }

    size_t EntriesInIndex() const
    {
        const std::string text = ReadBytes(IndexPath());
        size_t count = 0;
        // The trailing space keeps "<Logs>" from matching, so only Log elements are counted.
        for (size_t at = text.find("<Log "); at != std::string::npos; at = text.find("<Log ", at + 1))
            ++count;
        return count;
    }

    // A fixed reference point; every age in these tests is an offset back from it.
    static constexpr time_t kNow = 1700000000;
    wxString folder;
};

TEST_F(RecentIndexCleanerTest, AJobThatNeverRanListsNothingAndGetsNoIndex)
{
    // Without an index there is nothing to list, and Fill creates no index file even with limits
    // set.
    EXPECT_TRUE(Fill({30, 1}).empty());
    EXPECT_FALSE(wxFileExists(IndexPath()));
}

TEST_F(RecentIndexCleanerTest, ListsTheEntriesOfEveryLogsElementInOrderAndSavesTheIndexBack)
{
    MakeFile(folder + "a.txt", 10, 0);
    MakeFile(folder + "b.txt", 10, 0);
    MakeFile(folder + "c.txt", 10, 0);
    // Five Log entries: a.txt; gone.txt, whose file is missing; b.txt once with T as the separator
    // in Began and once with an empty Began; and c.txt in a second Logs element. The Other element
    // is not a Log and is not counted.
    WriteBytes(IndexPath(), "<RecentLogs><Logs>" + Entry(folder + "a.txt") + Entry(folder + "gone.txt") +
                                Entry(folder + "b.txt", "2016-05-01T13:45:00") + Entry(folder + "b.txt", "") +
                                "<Other/></Logs><Logs>" + Entry(folder + "c.txt", "2016-05-02-08:00:05") +
                                "</Logs></RecentLogs>");

    const std::vector<PastOperationRow> rows = Fill({});

    // Only a and c make rows: a missing file, or a Began not in the
    // year-month-day-hour:minute:second form, keeps an entry off the list.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].file, folder + "a.txt");
    // Began is shown in 12-hour form: 13:45:00 becomes 01:45:00PM, and 08:00:05 in the next row
    // becomes 08:00:05AM.
    EXPECT_EQ(rows[0].began, "2016-05-01 - 01:45:00PM");
    EXPECT_EQ(rows[0].execution, "Full Backup Creation");
    EXPECT_EQ(rows[0].duration, "00:01:02");
    EXPECT_EQ(rows[0].status, "Completed Successfully");
    EXPECT_EQ(rows[1].file, folder + "c.txt");
    EXPECT_EQ(rows[1].began, "2016-05-02 - 08:00:05AM");
    // Saved back with every entry: a missing log and a bad time stamp are
    // passed over, not dropped.
    EXPECT_EQ(EntriesInIndex(), 5u);
    // The original text had no line breaks, so finding the two-space indented Logs shows the index
    // was rewritten even though no file was deleted.
    EXPECT_NE(ReadBytes(IndexPath()).find("\n  <Logs>"), std::string::npos) << "indented by 2";
}

// The list sorts its columns of the time an operation began and of its
// duration by these values, not by their texts.
TEST_F(RecentIndexCleanerTest, EachRowCarriesTheTimeItBeganAndItsDurationAsValues)
{
    // Each case pairs the texts written to the index with the values the row must carry for
    // sorting.
    const struct {
        const char* began;
        const char* duration;
        wxDateTime beganAt;
        SortValue durationValue;
    } cases[] = {
        {"2016-05-01-09:00:00", "00:01:02", wxDateTime(1, wxDateTime::May, 2016, 9, 0, 0), SortValue(62)},
        {"2016-05-01-13:15:00", "99:59:59", wxDateTime(1, wxDateTime::May, 2016, 13, 15, 0), SortValue(359999)},
        {"2016-05-01-15:40:00", "125:00:09", wxDateTime(1, wxDateTime::May, 2016, 15, 40, 0), SortValue(450009)},
        {"2016-05-01-12:10:00", "", wxDateTime(1, wxDateTime::May, 2016, 12, 10, 0), SortValue()},
        {"2016-05-01-11:30:00", "a minute", wxDateTime(1, wxDateTime::May, 2016, 11, 30, 0), SortValue()},
    };
    std::vector<std::string> entries;
    for (size_t index = 0; index < std::size(cases); ++index) {
        // One existing file per case, named by its index, so every entry is listed and the rows
        // line up with the cases.
        const wxString file = folder + wxString::Format("%zu.txt", index);
        MakeFile(file, 10, 0);
        entries.push_back(Entry(file, cases[index].began, cases[index].duration));
    }
    WriteIndex(entries);

    const std::vector<PastOperationRow> rows = Fill({});

    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(cases[index].began);
        // The shown text stays exactly what the index held, even where no value could be parsed
        // from it.
        EXPECT_EQ(rows[index].duration, cases[index].duration) << "shown as written";
        EXPECT_EQ(rows[index].beganValue, SortValue::Of(cases[index].beganAt));
        // Durations are hours:minutes:seconds, and hours may exceed two digits. 99:59:59 gives
        // 99*3600 + 59*60 + 59 = 359999, and 125:00:09 gives 450009. An empty or non-numeric
        // duration gives an empty SortValue.
        EXPECT_EQ(rows[index].durationValue, cases[index].durationValue);
    }
}

TEST_F(RecentIndexCleanerTest, DeletesTheLogsThatBreakALimitAndDropsTheirEntries)
{
    // Each case makes log.txt with a given age and size beside an empty kept.txt, so the kept row
    // shows that the other entry is handled on its own.
    struct Case {
        const char* what;
        LogCleanupLimits limits;
        int64_t ageSeconds;
        uint64_t size;
        bool deleted;
    };
    // A limit of 0 means no limit. Age condemns at a whole day and up: 86399 seconds survives a
    // one-day limit and 86400 does not. Size condemns only above the limit: exactly 1048576 bytes
    // survives one megabyte, one byte more does not. 4096 megabytes is 2^32 bytes, beyond the
    // 32-bit range.
    const Case cases[] = {
        {"no limits", {0, 0}, 400 * 86400, 5000 * kMiB, false},
        {"23:59:59 old, limit one day", {1, 0}, 86400 - 1, 1, false},
        {"24:00:00 old, limit one day", {1, 0}, 86400, 1, true},
        {"modified in the future", {1, 0}, -3 * 86400, 1, false},
        {"exactly one megabyte, limit one", {0, 1}, 0, kMiB, false},
        {"a byte over one megabyte", {0, 1}, 0, kMiB + 1, true},
        {"small file, limit 4096 megabytes", {0, 4096}, 0, 1, false},
        {"a byte over 4096 megabytes", {0, 4096}, 0, 4096 * kMiB + 1, true},
        {"condemned by both rules", {1, 1}, 2 * 86400, 2 * kMiB, true},
    };
    // The same two paths serve every case. MakeFile and WriteIndex rewrite them each time, and the
    // log is unlinked at the end so a case that keeps it leaves nothing for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString log = folder + "log.txt";
        const wxString kept = folder + "kept.txt";
        MakeFile(log, c.size, c.ageSeconds);
        MakeFile(kept, 0, 0);
        WriteIndex({Entry(log), Entry(kept)});

        const std::vector<PastOperationRow> rows = Fill(c.limits);

        EXPECT_EQ(wxFileExists(log), !c.deleted);
        // A deleted log loses its row and its index entry too; the kept log is always the last
        // row.
        ASSERT_EQ(rows.size(), c.deleted ? 1u : 2u);
        EXPECT_EQ(rows.back().file, kept);
        EXPECT_EQ(EntriesInIndex(), c.deleted ? 1u : 2u);
        ::unlink(log.utf8_str().data());
    }
}

// An index that came along with a home restored for another home folder
// names its logs in that home's default logs folder: each is the log of its
// name in the job's log folder, listed, cleaned up and deleted as such. A
// path in any other folder is not.
TEST_F(RecentIndexCleanerTest, TheLogsOfAnIndexBroughtFromAnotherHomeAreThoseOfTheirNamesHere)
{
    // The default logs folder of another home, with the same job folder name, Docs, as the folder
    // under test.
    const wxString before = "/home/olduser/.local/share/Quorvel/Logs/Docs/";
    MakeFile(folder + "recent.txt", 10, 0);
    MakeFile(folder + "old.txt", 10, 400 * 86400);
    MakeFile(folder + "other.txt", 10, 0);
    // Of the seven entries, recent.txt and old.txt match files here and gone.txt matches none. The
    // other four name another job's folder, a folder outside a home's default place, a path with
    // .. in it, and a different layout under the home; none of those four is taken as a log here.
    WriteIndex({Entry(before + "recent.txt"), Entry(before + "old.txt"), Entry(before + "gone.txt"),
                Entry("/home/olduser/.local/share/Quorvel/Logs/Photos/other.txt"),
                Entry("/media/disk/Quorvel/Logs/Docs/other.txt"), Entry(before + "../Docs/other.txt"),
                Entry("/home/olduser/quorvel/Logs/Docs/other.txt")});

    // Only a 30-day age limit: old.txt at 400 days is deleted and its entry dropped, leaving 6 of
    // 7. gone.txt's entry stays though its file is missing.
    const std::vector<PastOperationRow> rows = Fill({30, 0});

    ASSERT_EQ(rows.size(), 1u);
    // The row names the log's path here, not the path the index holds, and DeleteLogFile accepts
    // that path.
    EXPECT_EQ(rows[0].file, folder + "recent.txt");
    EXPECT_FALSE(wxFileExists(folder + "old.txt")) << "older than the limit";
    EXPECT_EQ(EntriesInIndex(), 6u);
    // other.txt exists here, but no entry that maps to this folder names it, so it is neither
    // listed nor touched.
    EXPECT_TRUE(wxFileExists(folder + "other.txt"));
    EXPECT_TRUE(RecentIndexCleaner(folder).DeleteLogFile(rows[0].file));
    EXPECT_FALSE(wxFileExists(folder + "recent.txt"));
}

TEST_F(RecentIndexCleanerTest, TheLimitsComeFromTheSettings)
{
    ConfigManager* settings = Manager::Instance()->GetConfigManager();
    // Unset, both limits read as 0, which the limit cases show means no limit.
    EXPECT_EQ(LogCleanupLimits::FromSettings().olderThanDays, 0);
    EXPECT_EQ(LogCleanupLimits::FromSettings().largerThanMegabytes, 0);
    settings->SetInt("DeleteLogsOlderThan", 30);
    settings->SetInt("DeleteLogsLargerThan", 5);
    EXPECT_EQ(LogCleanupLimits::FromSettings().olderThanDays, 30);
    EXPECT_EQ(LogCleanupLimits::FromSettings().largerThanMegabytes, 5);
    // A negative day count reads as 0, so it cannot condemn every log.
    settings->SetInt("DeleteLogsOlderThan", -1);
    EXPECT_EQ(LogCleanupLimits::FromSettings().olderThanDays, 0);

    settings->SetString("LogsFolder", Root() + "MyLogs");
    // A separator is added between the stored folder, given here without a trailing slash, and the
    // job name, and the result ends in a slash.
    EXPECT_EQ(RecentIndexCleaner::JobLogFolder("Docs"), Root() + "MyLogs/Docs/");
}

// A logs folder stored as typed by an older version would put the logs
// wherever the program was started, where the past operations list does
// not look again from another folder.
TEST_F(RecentIndexCleanerTest, ALogsFolderThatIsNotAFullPathIsReadAsTheDefault)
{
    ConfigManager* settings = Manager::Instance()->GetConfigManager();
    // Empty, relative, tilde and dot forms all fall back to the default logs folder; the tilde is
    // not expanded to the home folder.
    for (const wxString stored : {"", "rel-logs/", "~/logs/", "./logs/"}) {
        settings->SetString("LogsFolder", stored);
        EXPECT_EQ(RecentIndexCleaner::JobLogFolder("Docs"), LogsFolder() + "Docs/") << stored;
    }
}

// A damaged, hand-edited or hostile index can name any file: only regular
// files directly in the job's log folder are listed, cleaned up or deleted.
TEST_F(RecentIndexCleanerTest, NeverListsOrDeletesAFileOutsideTheJobsLogFolder)
{
    // Each target is 2 MiB and 400 days old, so a {1, 1} limit would condemn it if it were taken
    // as a log.
    const wxString victim = PathOf("victim.txt");
    const wxString outside = PathOf("Outside/");
    MakeFile(victim, 2 * kMiB, 400 * 86400);
    MakeFile(outside + "victim.txt", 2 * kMiB, 400 * 86400);
    MakeFile(PathOf("Logs/other.txt"), 2 * kMiB, 400 * 86400);
    // Three links: a file link inside the folder leading to a file outside, a folder link inside
    // leading to the outside folder, and a sibling link whose name begins with Docs, which a
    // prefix check on the path text would not tell apart.
    ASSERT_EQ(::symlink(victim.utf8_str().data(), (folder + "link.txt").utf8_str().data()), 0);
    ASSERT_EQ(::symlink(outside.utf8_str().data(), (folder + "sub").utf8_str().data()), 0);
    ASSERT_EQ(::symlink(outside.utf8_str().data(), PathOf("Logs/Docs2").utf8_str().data()), 0);
    ::mkdir((folder + "folder.txt").utf8_str().data(), 0700);
    const wxString own = folder + "own.txt";
    MakeFile(own, 2 * kMiB, 400 * 86400);
    // Absolute paths elsewhere, paths climbing out with .., each link, a directory with a .txt
    // name, the folder and its dot entries, bare relative names, a path that reaches own.txt only
    // through a 5000-character folder that does not exist, and a name behind 100000 slashes.
    const wxString hostile[] = {
        victim,
        folder + "../other.txt",
        folder + "../../victim.txt",
        folder + "link.txt",
        folder + "sub/victim.txt",
        PathOf("Logs/Docs2/victim.txt"),
        folder + "folder.txt",
        folder + "..",
        folder + ".",
        folder,
        "victim.txt",
        "../victim.txt",
        folder + wxString(5000, 'x') + "/../own.txt",
        wxString(100000, '/') + "victim.txt",
    };
    std::vector<std::string> entries;
    for (const wxString& path : hostile)
        entries.push_back(Entry(path));
    WriteIndex(entries);

    RecentIndexCleaner cleaner(folder);
    for (const wxString& path : hostile) {
        // Left(200) keeps the trace readable for the two very long paths.
        SCOPED_TRACE(path.Left(200));
        EXPECT_FALSE(cleaner.IsOwnLogFile(path));
        EXPECT_FALSE(cleaner.DeleteLogFile(path));
    }
    // With every named path rejected, the clean-up lists nothing and deletes nothing despite tight
    // limits.
    EXPECT_TRUE(cleaner.Fill({1, 1}, wxDateTime(static_cast<time_t>(kNow))).empty());

    EXPECT_TRUE(wxFileExists(victim));
    EXPECT_TRUE(wxFileExists(outside + "victim.txt"));
    EXPECT_TRUE(wxFileExists(PathOf("Logs/other.txt")));
    EXPECT_TRUE(wxFileExists(own)) << "not named by the index";
    // lstat looks at the link itself, not at the file it leads to.
    struct stat link {};
    EXPECT_EQ(::lstat((folder + "link.txt").utf8_str().data(), &link), 0);
    EXPECT_EQ(EntriesInIndex(), std::size(hostile)) << "entries that name other places stay as they are";

    // The same cleaner accepts own.txt, so the rejections above come from the paths and not from a
    // cleaner that refuses everything.
    EXPECT_TRUE(cleaner.IsOwnLogFile(own));
    EXPECT_TRUE(cleaner.DeleteLogFile(own));
    EXPECT_FALSE(wxFileExists(own));
}

// The job's log files are the text files directly in its folder: a real
// folder beside it whose name begins with its name, a real folder inside it,
// another kind of file and the index itself are not, even when they break
// the limits.
TEST_F(RecentIndexCleanerTest, OnlyTheTextFilesDirectlyInTheJobsFolderAreItsLogs)
{
    // Each is made 2 MiB and 400 days old: a file in a real sibling folder Docs2, one in a real
    // subfolder, a .log file, a .txt.bak file, and the index.
    const wxString others[] = {
        PathOf("Logs/Docs2/old.txt"),
        folder + "Older/old.txt",
        folder + "old.log",
        folder + "old.txt.bak",
        IndexPath(),
    };
    for (const wxString& path : others) {
        // The parent folders are made first, because Docs2 and Older do not exist yet.
        ASSERT_TRUE(wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        MakeFile(path, 2 * kMiB, 400 * 86400);
    }
    const wxString own = folder + "own.txt";
    MakeFile(own, 2 * kMiB, 400 * 86400);
    std::vector<std::string> entries;
    for (const wxString& path : others)
        entries.push_back(Entry(path));
    entries.push_back(Entry(own));
    WriteIndex(entries);
    // WriteIndex overwrote the index after MakeFile set its times, so its age is set again to make
    // it as old as the logs.
    const struct timespec old[2] = {{kNow - 400 * 86400, 0}, {kNow - 400 * 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, IndexPath().utf8_str().data(), old, 0), 0);

    RecentIndexCleaner cleaner(folder);
    for (const wxString& path : others) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(cleaner.IsOwnLogFile(path));
        EXPECT_FALSE(cleaner.DeleteLogFile(path));
        EXPECT_TRUE(wxFileExists(path));
    }
    EXPECT_TRUE(cleaner.IsOwnLogFile(own));

    // The clean-up takes the job's own log only, and the index survives it.
    EXPECT_TRUE(cleaner.Fill({1, 1}, wxDateTime(static_cast<time_t>(kNow))).empty());
    EXPECT_FALSE(wxFileExists(own));
    for (const wxString& path : others)
        EXPECT_TRUE(wxFileExists(path)) << path;
    // Five entries remain: own.txt's entry goes with its file, and the entries naming the others
    // stay.
    EXPECT_EQ(EntriesInIndex(), std::size(others));

    // Unlimited, the others still get no row.
    EXPECT_TRUE(cleaner.Fill({0, 0}, wxDateTime(static_cast<time_t>(kNow))).empty());
    EXPECT_EQ(EntriesInIndex(), std::size(others));
}

TEST_F(RecentIndexCleanerTest, AnIndexThatCannotBeReadIsLeftAsItIs)
{
    MakeFile(folder + "a.txt", 2 * kMiB, 400 * 86400);
    // Three indexes that do not parse: one missing its closing root tag, one whose File holds a
    // character reference to NUL, which XML 1.0 forbids, and an empty file.
    const std::string damaged[] = {
        "<RecentLogs><Logs>" + Entry(folder + "a.txt") + "</Logs>",
        "<RecentLogs><Logs><Log Began=\"2016-05-01-13:45:00\" File=\"" + std::string(folder.utf8_str()) +
            "a.txt&#0;/../../victim.txt\"/></Logs></RecentLogs>",
        "",
    };
    // Each is left byte for byte, and a.txt, which breaks both limits, is not deleted.
    for (const std::string& text : damaged) {
        WriteBytes(IndexPath(), text);
        EXPECT_TRUE(Fill({1, 1}).empty());
        EXPECT_EQ(ReadBytes(IndexPath()), text);
        EXPECT_TRUE(wxFileExists(folder + "a.txt"));
    }

    // Far larger than any index the program writes: not read at all.
    WriteIndex({Entry(folder + "a.txt")});
    // truncate pads the valid index with zero bytes up to 300 MiB; the unchanged size afterwards
    // shows the file was not rewritten either.
    ASSERT_EQ(::truncate(IndexPath().utf8_str().data(), static_cast<off_t>(300 * kMiB)), 0);
    EXPECT_TRUE(Fill({1, 1}).empty());
    struct stat info {};
    ASSERT_EQ(::stat(IndexPath().utf8_str().data(), &info), 0);
    EXPECT_EQ(static_cast<uint64_t>(info.st_size), 300 * kMiB);
    EXPECT_TRUE(wxFileExists(folder + "a.txt"));
}

TEST_F(RecentIndexCleanerTest, ALogThatCannotBeDeletedStaysListedAndInTheIndex)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString log = folder + "old.txt";
    MakeFile(log, 10, 400 * 86400);
    WriteIndex({Entry(log)});
    // With write permission taken from the folder, removing the log from it fails, both in Fill
    // and in DeleteLogFile.
    ASSERT_EQ(::chmod(folder.utf8_str().data(), 0555), 0);

    RecentIndexCleaner cleaner(folder);
    const std::vector<PastOperationRow> rows = cleaner.Fill({1, 0}, wxDateTime(static_cast<time_t>(kNow)));
    EXPECT_FALSE(cleaner.DeleteLogFile(log));

    ::chmod(folder.utf8_str().data(), 0755);
    // Write permission comes back before any ASSERT, which would return early and leave the folder
    // read-only.
    EXPECT_TRUE(wxFileExists(log));
    // A failed deletion keeps the log's row and its index entry.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, log);
    EXPECT_EQ(EntriesInIndex(), 1u);
}

// Logs that an earlier version wrote open to group and others become the
// user's alone when the list is read: only the logs the index lists. The
// job's folder, which may be a folder of the user's of the job's name, a
// file of the user's there, and what a listed link leads to keep their modes.
TEST_F(RecentIndexCleanerTest, OnlyTheLogsTheIndexListsAreMadeTheUsersAlone)
{
    // A file outside the folder, reached from inside through the listed link linked.txt; neither
    // its mode nor its contents may change.
    const wxString outside = PathOf("outside.txt");
    WriteBytes(outside, "the user's");
    ASSERT_EQ(::chmod(outside.utf8_str().data(), 0644), 0);
    ASSERT_EQ(::symlink(outside.utf8_str().data(), (folder + "linked.txt").utf8_str().data()), 0);
    // Only group and other bits are cleared: 0644 and 0664 become 0600, while 0600 and 0400 have
    // none and stay. Unlisted files keep their modes.
    const struct {
        const char* name;
        bool listed;
        mode_t before;
        mode_t after;
    } files[] = {
        {"2016-05-14-13-45-10.txt", true, 0644, 0600},
        {"2016-05-15-13-45-10.txt", true, 0664, 0600},
        {"2016-05-16-13-45-10.txt", true, 0600, 0600},
        {"2016-05-17-13-45-10.txt", true, 0400, 0400},
        {"diary.txt", false, 0644, 0644},
        {"todo.txt", false, 0664, 0664},
    };
    std::vector<std::string> entries{Entry(folder + "linked.txt")};
    for (const auto& file : files) {
        MakeFile(folder + file.name, 10, 0);
        ASSERT_EQ(::chmod((folder + file.name).utf8_str().data(), file.before), 0);
        if (file.listed)
            entries.push_back(Entry(folder + file.name));
    }
    WriteIndex(entries);
    // The folder is set to 0755 so that the check afterwards shows its mode was left alone.
    ASSERT_EQ(::chmod(folder.utf8_str().data(), 0755), 0);

    const std::vector<PastOperationRow> rows = Fill({});

    // Four rows for the four listed regular files; the listed link gets none.
    EXPECT_EQ(rows.size(), 4u);
    const auto modeOf = [](const wxString& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.utf8_str().data(), &info), 0) << path;
        // lstat with the 07777 mask compares the permission bits of the path itself, never of a
        // link's target.
        return info.st_mode & 07777;
    };
    for (const auto& file : files)
        EXPECT_EQ(modeOf(folder + file.name), file.after) << file.name;
    EXPECT_EQ(modeOf(folder), 0755u);
    EXPECT_EQ(modeOf(outside), 0644u);
    EXPECT_EQ(ReadBytes(outside), "the user's");
}

}  // namespace
