// What the engine reads from backup archives: the manifest's kind, parent
// and creation date, the job's most recent archive, the whole archive
// unpacked; damaged, foreign and hostile archives; no work folder left.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>
#include <wx/filefn.h>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ZipNames.h"
#include "core/ui/LogWindow.h"
#include "core/ui/WindowFactory.h"
#include "engine/BackupEngine.h"
#include "jobs/Job.h"
#include "platform/FileEntries.h"
#include "support/CurrentFolderScope.h"
#include "support/CallRecordingLogWindow.h"
#include "support/Cancelled.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"
#include "support/ZipBuilder.h"

using quorvel::test::DrainEventLoop;
using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;
using quorvel::test::ZipBuilder;

namespace {

// Expected paths are joined with the platform's separator, the same way the engine's returned
// paths are compared below, as in the extracted manifest's path.
const wxString kSep(kPathSeparator);

// A manifest as the backup writers make it; `dateTimePrefix` goes before
// "JobCreationDate" inside "DateTime".
std::string Manifest(const std::string& source, const std::string& type, const std::string& date,
                     const std::string& parent = "", const std::string& dateTimePrefix = "")
{
    // The header's elements come in the order the writers put them: name, source, kind, date, then
    // the parent only when one is given.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"Docs\"/>\n";
    xml += "  <JobSource Source=\"" + source + "\"/>\n";
    xml += "  <JobType Type=\"" + type + "\"/>\n";
    xml += "  <DateTime>" + dateTimePrefix + "<JobCreationDate Date=\"" + date + "\"/></DateTime>\n";
    // An empty parent writes no element at all, so a full backup's manifest has none and its
    // parent reads back as "".
    if (!parent.empty())
        xml += "  <AssociatedParentBackup ParentBackup=\"" + parent + "\"/>\n";
    // One file record closes each manifest made here, so its header always comes before the
    // records; the reordering test builds its manifests by hand.
    xml += "  <File name=\"a.txt\" checksum=\"352441c2\" size=\"3\"/>\n</BackupInfo>\n";
    return xml;
}

std::string Text(const wxDateTime& when)
{
    // Gives ISO text with a 'T' between date and time, e.g. "2016-05-14T13:45:10", so a failed
    // comparison shows both dates; an invalid date becomes "invalid" instead of being formatted.
    return when.IsValid() ? when.FormatISOCombined('T').ToStdString() : "invalid";
}

using RecorderFactory = quorvel::test::CallRecordingFactory;

// Each test gets its own temporary folder and a config manager whose TempFolder is "work-root", so
// WorkRootIsEmpty can see whether a lookup left a work folder there.
class LookupsTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The config manager has to be in place before TempFolder is set on it.
        Manager::Instance()->AddConfigManager(new ConfigManager);
        // The trailing separator lets workRoot + ".quorvelinfo" name a file directly inside the
        // root.
        workRoot = PathOf("work-root" + kSep);
        Manager::Instance()->GetConfigManager()->SetString("TempFolder", workRoot);
        job.SetTitle("Docs");
        job.SetSource(PathOf("source"));
        job.SetDestination(PathOf("destination"));
        // Manifests record this source; FindMostRecentBackup passes over archives that recorded
        // another one.
        source = job.GetSource().ToStdString();
    }

    // Writes an archive below the job's backup folder.
    wxString Archive(const wxString& relative, const ZipBuilder& zip)
    {
        // Archives go below the job's backup folder, where FindMostRecentBackup searches;
        // `relative` may name a subfolder, as "old" + kSep does.
        const wxString path = job.GetBackupFolder() + relative;
        WriteBytes(path, zip.Bytes());
        return path;
    }

    wxString FullArchive(const wxString& relative, const std::string& date)
    {
        // One data entry, then the manifest last, as the writers put it.
        return Archive(relative, ZipBuilder().Add("a.txt", "abc").Add(".quorvelinfo", Manifest(source, "Full", date)));
    }

    // True once no name is left below the root, i.e. every lookup's work folder is gone.
    bool WorkRootIsEmpty() const { return platform::ListFolder(workRoot).names.empty(); }

    Job job;
    std::string source;
    wxString workRoot;
};

}  // namespace

TEST_F(LookupsTest, TheReadersTakeKindParentAndDateFromTheManifest)
{
    // The date in the name and in the manifest agree; the readers take the one in the manifest.
    const wxString full = FullArchive("_fDocs_2016-05-14-13-45-10.zip", "2016-05-14T13:45:10");
    const wxString incremental =
        Archive("_iDocs_2016-05-15-08-00-00.zip",
                ZipBuilder()
                    .Add(".newfiles/new.txt", "new")
                    .Add(".quorvelinfo", Manifest(source, "Incremental", "2016-05-15T08:00:00",
                                                   full.ToStdString(), "<Other Date=\"1999-01-01T00:00:00\"/>")));

    EXPECT_EQ(BackupEngine::FindBackupType(full), "Full");
    // The full manifest has no AssociatedParentBackup element, hence "".
    EXPECT_EQ(BackupEngine::FindParentBackup(full), "");
    EXPECT_EQ(Text(BackupEngine::FindCreationDate(full)), "2016-05-14T13:45:10");
    EXPECT_EQ(BackupEngine::FindBackupType(incremental), "Incremental");
    // The parent is the path recorded in the manifest, here the full archive's own path.
    EXPECT_EQ(BackupEngine::FindParentBackup(incremental), full);
    EXPECT_EQ(Text(BackupEngine::FindCreationDate(incremental)), "2016-05-15T08:00:00")
        << "a DateTime's other children before JobCreationDate are passed over";
    EXPECT_TRUE(WorkRootIsEmpty()) << "every lookup removes its work folder";
}

TEST_F(LookupsTest, AnArchiveWithoutAReadableManifestGivesTheEmptyResults)
{
    // The 4000-byte entry makes the archive long enough that its first 2000 bytes stop before the
    // central directory, which a zip keeps at its end.
    const std::string whole = ZipBuilder()
                                  .Add("a.txt", std::string(4000, 'x'))
                                  .Add(".quorvelinfo", Manifest(source, "Full", "2016-05-14T13:45:10"))
                                  .Bytes();
    const struct {
        const char* what;
        // False leaves nothing at the path, for the missing-file case.
        bool written;
        std::string bytes;
    } cases[] = {
        {"a missing file", false, ""},
        {"not a zip archive", true, "this is no archive"},
        {"an archive cut short", true, whole.substr(0, 2000)},
        {"an empty archive", true, ZipBuilder().Bytes()},
        {"no manifest entry", true, ZipBuilder().Add("a.txt", "abc").Bytes()},
        {"the name only as a folder", true, ZipBuilder().Add(".quorvelinfo/", "").Bytes()},
        {"a manifest only outside the archive's tree", true,
         ZipBuilder().Add("../.quorvelinfo", Manifest(source, "Full", "2016-05-14T13:45:10")).Bytes()},
        {"a manifest that is no XML", true, ZipBuilder().Add(".quorvelinfo", "<BackupInfo><JobType Type=").Bytes()},
        {"empty attributes", true,
         ZipBuilder().Add(".quorvelinfo", "<BackupInfo><JobType Type=\"\"/><DateTime><JobCreationDate Date=\"\"/>"
                                          "</DateTime><AssociatedParentBackup ParentBackup=\"\"/></BackupInfo>")
             .Bytes()},
        {"a date that does not parse", true,
         ZipBuilder().Add(".quorvelinfo", "<BackupInfo><DateTime><JobCreationDate Date=\"2016-13-45T99:00:00\"/>"
                                          "</DateTime></BackupInfo>")
             .Bytes()},
    };
    // Case numbers count from 1, so "no manifest entry", the fifth case, lies at case5/backup.zip,
    // the archive reused below.
    int n = 0;
    for (const auto& c : cases) {
        const wxString archive = PathOf(wxString::Format("case%d/backup.zip", ++n));
        if (c.written)
            WriteBytes(archive, c.bytes);
        // Every reader answers each kind of unreadable archive alike: "" for text, an invalid date
        // for the date.
        EXPECT_EQ(BackupEngine::FindBackupType(archive), "") << c.what;
        EXPECT_EQ(BackupEngine::FindParentBackup(archive), "") << c.what;
        EXPECT_FALSE(BackupEngine::FindCreationDate(archive).IsValid()) << c.what;
    }
    // The entry "../.quorvelinfo", unpacked in a work folder directly below the root, would land
    // at this path.
    EXPECT_FALSE(wxFileExists(workRoot + ".quorvelinfo")) << "nothing is written outside the work folder";
    EXPECT_TRUE(WorkRootIsEmpty());

    wxString infoPath = "unchanged";
    // Case 5 has no manifest entry: the extraction reports false and leaves infoPath as the caller
    // set it.
    EXPECT_FALSE(BackupEngine::ExtractBackupInfo(PathOf("case5/backup.zip"), PathOf("out"), infoPath));
    EXPECT_EQ(infoPath, "unchanged");
}

TEST_F(LookupsTest, ARestoredBackupInsideTheTreeDoesNotHideTheArchivesOwnManifest)
{
    // The source held a restored backup of another job, manifest and all;
    // the archive's own manifest comes last, as the writer puts it.
    const wxString archive =
        Archive("_fDocs_2016-05-14-13-45-10.zip",
                ZipBuilder()
                    .Add("restored/Other/.quorvelinfo",
                         Manifest("/elsewhere/", "Incremental", "2020-01-01T00:00:00", "/elsewhere/parent.zip"))
                    .Add("restored/Other/file.txt", "x")
                    .Add(".quorvelinfo", Manifest(source, "Full", "2016-05-14T13:45:10")));

    // Reading the nested manifest would give "Incremental", the parent "/elsewhere/parent.zip" and
    // a 2020 date.
    EXPECT_EQ(BackupEngine::FindBackupType(archive), "Full");
    EXPECT_EQ(BackupEngine::FindParentBackup(archive), "");
    EXPECT_EQ(Text(BackupEngine::FindCreationDate(archive)), "2016-05-14T13:45:10");
    // The nested manifest's other source does not keep the archive from being the job's most
    // recent full backup.
    EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, "Full", false), archive);

    wxString infoPath;
    const wxString destination = PathOf("extracted" + kSep);
    ASSERT_TRUE(BackupEngine::ExtractBackupInfo(archive, destination, infoPath));
    // The path named is the root's manifest, not the one below "restored/Other".
    EXPECT_EQ(infoPath, destination + ".quorvelinfo");
}

TEST_F(LookupsTest, AManifestOnlyDeeperInsideIsUsedAndHostileNamesAreSkipped)
{
    const wxString archive = PathOf("nested.zip");
    // Three names that try to climb out come before the usable ones, one of them holding a NUL
    // byte after "..".
    WriteBytes(archive, ZipBuilder()
                            .Add(quorvel::test::LiteralBytes("..\0/.quorvelinfo"),
                                 Manifest("/hostile/", "Full", "2030-01-01T00:00:00"))
                            .Add("../../.quorvelinfo", Manifest("/hostile/", "Full", "2030-01-01T00:00:00"))
                            .Add("..\\.quorvelinfo", Manifest("/hostile/", "Full", "2030-01-01T00:00:00"))
                            .Add("deeper/inside/.quorvelinfo", Manifest(source, "Differential", "2016-05-14T13:45:10"))
                            .Add("other/.quorvelinfo", Manifest(source, "Incremental", "2016-05-15T13:45:10"))
                            .Bytes());
    // The destination sits two levels down, so an entry climbing one level would land in "jail"
    // and one climbing two in the test's folder; both are checked below.
    const wxString destination = PathOf("jail" + kSep + "dest" + kSep);

    wxString infoPath;
    ASSERT_TRUE(BackupEngine::ExtractBackupInfo(archive, destination, infoPath));

    // With no manifest at the root, the first usable one in entry order is taken: "deeper/inside"
    // comes before "other".
    EXPECT_EQ(infoPath, destination + "deeper" + kSep + "inside" + kSep + ".quorvelinfo");
    EXPECT_FALSE(wxFileExists(PathOf(".quorvelinfo")));
    EXPECT_FALSE(wxFileExists(PathOf("jail" + kSep + ".quorvelinfo")));
    // The header readers pick the same entry, so the kind is Differential, not Incremental.
    EXPECT_EQ(BackupEngine::FindBackupType(archive), "Differential");
}

TEST_F(LookupsTest, TheMostRecentBackupIsChosenByRecordedSourceKindAndDate)
{
    FullArchive("_fDocs_1.zip", "2016-05-01T10:00:00");
    // In a subfolder and dated a day after _fDocs_1, so the search reaches subfolders and goes by
    // the recorded date.
    const wxString olderFolderNewerFull = FullArchive("old" + kSep + "_fDocs_2.zip", "2016-05-02T10:00:00");
    const wxString differential = Archive(
        "_dDocs_3.zip", ZipBuilder().Add(".quorvelinfo", Manifest(source, "Differential", "2016-05-03T10:00:00")));
    // The "_x" name does not stop it being found; its lowercase kind and the newest date of this
    // source decide the cases below.
    const wxString lowerCase =
        Archive("_xDocs_4.zip", ZipBuilder().Add(".quorvelinfo", Manifest(source, "full", "2016-05-04T10:00:00")));
    // A job whose source was changed after this one was made.
    Archive("_fDocs_5.zip", ZipBuilder().Add(".quorvelinfo", Manifest("/old/source/", "Full", "2017-01-01T00:00:00")));
    // A manifest with no DateTime: this archive is chosen in none of the cases below.
    Archive("_fDocs_6.zip", ZipBuilder().Add(".quorvelinfo",
                                             "<BackupInfo><JobSource Source=\"" + source +
                                                 "\"/><JobType Type=\"Full\"/></BackupInfo>"));
    Archive("plain.zip", ZipBuilder().Add("readme.txt", "no manifest"));
    // A ".part" name with the job's source and a 2018 date, yet never chosen.
    WriteBytes(job.GetBackupFolder() + "_fDocs_7.zip.part",
               ZipBuilder().Add(".quorvelinfo", Manifest(source, "Full", "2018-01-01T00:00:00")).Bytes());

    const struct {
        const char* type;
        bool anyType;
        // The archive the lookup must return, "" where none fits.
        wxString expected;
    } cases[] = {
        {"Full", false, olderFolderNewerFull},
        {"Differential", false, differential},
        {"", true, lowerCase},
        {"Incremental", false, ""},
        {"full", false, lowerCase},
    };
    // Kinds match exactly: "Full" skips the "full" archive and gets the 05-02 one, "full" gets
    // only the 05-04 one, and any kind also gets 05-04, the newest dated one of this source.
    for (const auto& c : cases)
        EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, c.type, c.anyType), c.expected) << c.type;
    EXPECT_TRUE(WorkRootIsEmpty());
}

TEST_F(LookupsTest, TiesGoToTheFirstPathAndAnUnreadableDateCountsAsNow)
{
    FullArchive("b.zip", "2016-05-14T13:45:10");
    // Written after b.zip with the same date, yet chosen: ties go by path, not by the order
    // written.
    const wxString first = FullArchive("a.zip", "2016-05-14T13:45:10");
    EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, "Full", false), first);

    // "yesterday" does not parse, counts as now and so beats every 2016 date.
    const wxString undated = FullArchive("c.zip", "yesterday");
    EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, "Full", false), undated);
}

// A lookup only reads: a missing backup folder stays missing.
TEST_F(LookupsTest, AMissingBackupFolderHasNoMostRecentBackupAndIsNotMade)
{
    EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, "Full", true), "");
    EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, "Full", false), "");
    // The destination folder was never made by the setup, and the lookups do not make it either.
    EXPECT_FALSE(wxDirExists(PathOf("destination")));
}

// A destination that is not a full path names no folder: the lookup reports
// nothing, also when archives of the job's source lie relative to the folder
// the program was started in, and makes nothing there.
TEST_F(LookupsTest, ADestinationThatIsNotAFullPathHasNoMostRecentBackup)
{
    const wxString here = PathOf("started-here");
    // The archive lies where the relative destination would point if read from the folder the
    // program was started in.
    WriteBytes(here + kSep + "relative" + kSep + "Quorvel" + kSep + "Docs" + kSep + "_fDocs_1.zip",
               ZipBuilder().Add(".quorvelinfo", Manifest(source, "Full", "2016-05-01T10:00:00")).Bytes());
    quorvel::test::CurrentFolderScope startedHere(here);
    // Both an empty destination and a bare relative name.
    for (const wxString& destination : {wxString(), wxString("relative")}) {
        SCOPED_TRACE(destination.utf8_string());
        job.SetDestination(destination);
        EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, "Full", true), "");
        EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, "Full", false), "");
    }
    EXPECT_FALSE(wxDirExists(here + kSep + "Quorvel"));
    // Only the folder written by this test is there: the lookups made nothing beside it.
    EXPECT_EQ(platform::ListFolder(here).names, std::vector<wxString>{"relative"});
}

TEST_F(LookupsTest, ACancelLeavesNoWorkFolderBehind)
{
    const wxString archive = FullArchive("_fDocs_1.zip", "2016-05-01T10:00:00");
    // Each reader that makes a work folder, plus the most-recent search, which reads every
    // archive's manifest.
    const std::function<void()> lookups[] = {
        [&] { BackupEngine::FindBackupType(archive); },
        [&] { BackupEngine::FindParentBackup(archive); },
        [&] { BackupEngine::FindCreationDate(archive); },
        [&] { BackupEngine::FindMostRecentBackup(job, "Full", false); },
    };
    for (const auto& lookup : lookups) {
        // Cancelled before the lookup begins: it stops at its first
        // interruption point, with its work folder already made.
        EXPECT_TRUE(quorvel::test::RunCancelled(lookup));
        // Checked after each lookup, so a folder left by any one of them fails at that lookup.
        EXPECT_TRUE(WorkRootIsEmpty());
    }
}

TEST_F(LookupsTest, ExtractBackupZipUnpacksEveryEntryAndShowsItsProgress)
{
    RecorderFactory factory;
    // The recording factory makes the log window, so every progress call to it can be compared as
    // text.
    Installed<WindowFactory> factoryInstalled(factory);
    Manager::Instance()->AddInterfaceManager(new InterfaceManager);
    Logger* logger = Manager::Instance()->GetLogger();
    logger->OpenLogDialog(&job, "Docs: Full Backup Restore", false);
    // OpenLogDialog made exactly one window, the one the extraction reports to.
    ASSERT_EQ(factory.windows.size(), 1u);

    const wxString outside = PathOf("outside.txt");
    WriteBytes(outside, "untouched");
    const wxString destination = PathOf("restore" + kSep);
    ASSERT_TRUE(wxMkdir(destination));
    // A link at the first entry's target, pointing at a file outside the destination.
    ASSERT_EQ(::symlink(outside.fn_str(), (destination + "a.txt").fn_str()), 0);
    const wxString archive = Archive("_fDocs_1.zip",
                                     ZipBuilder()
                                         .Add("a.txt", "abc")
                                         .Add("sub/b.txt", "bcd")
                                         .Add(".quorvelinfo", Manifest(source, "Full", "2016-05-01T10:00:00")));

    EXPECT_TRUE(BackupEngine::ExtractBackupZip(archive, destination, job));
    // The window's calls are read only after pending events are handled.
    DrainEventLoop();

    EXPECT_EQ(ReadBytes(destination + "a.txt"), "abc");
    EXPECT_EQ(ReadBytes(outside), "untouched") << "a link at the target is replaced, not written through";
    EXPECT_EQ(ReadBytes(destination + "sub" + kSep + "b.txt"), "bcd");
    EXPECT_TRUE(wxFileExists(destination + ".quorvelinfo"));
    // The range is the entry count, 3 with the manifest; each entry then gives a task, a running
    // status and a value rising 1, 2, 3, its name in the platform's form.
    const std::vector<wxString> expected = {
        "range 3",
        "task Analyzed: \"a.txt\".",
        "status Analyzed: 1",
        "value 1",
        "task Analyzed: \"sub" + kSep + "b.txt\".",
        "status Analyzed: 2",
        "value 2",
        "task Analyzed: \".quorvelinfo\".",
        "status Analyzed: 3",
        "value 3",
    };
    EXPECT_EQ(factory.windows[0]->Calls(), expected);

    // An entry that would land outside is refused and told; the rest is
    // unpacked and the result says the archive was not unpacked whole.
    const wxString hostile = PathOf("hostile.zip");
    WriteBytes(hostile, ZipBuilder().Add("../escaped.txt", "x").Add("kept.txt", "kept").Bytes());
    const wxString second = PathOf("second" + kSep);
    // False, as one of the two entries was refused.
    EXPECT_FALSE(BackupEngine::ExtractBackupZip(hostile, second, job));
    DrainEventLoop();
    EXPECT_FALSE(wxFileExists(PathOf("escaped.txt")));
    EXPECT_EQ(ReadBytes(second + "kept.txt"), "kept");
    // The same window goes on recording, so this extraction's calls begin right after the first
    // one's; its range of 2 counts the refused entry too.
    EXPECT_EQ(factory.windows[0]->Calls()[expected.size()],
              "range 2") << "the range is the central directory's entry count";
    EXPECT_TRUE(factory.windows[0]->Calls()[expected.size() + 1].StartsWith(
        "add Refused archive entry \"../escaped.txt\""));

    // The factory is uninstalled and the interface manager removed, so neither outlives this test.
    factoryInstalled.Uninstall();
    delete Manager::Instance()->RemoveInterfaceManager();
}

// The manifest format lets readers find elements by name, so the header's
// elements may come in any order, before or after the files' records, with
// elements the program does not know among them: each lookup finds the
// same kind, parent and date, and the job's most recent backup.
TEST_F(LookupsTest, TheHeadersElementsAreFoundInAnyOrder)
{
    const std::string name = "  <JobName Title=\"Docs\"/>\n";
    const std::string jobSource = "  <JobSource Source=\"" + source + "\"/>\n";
    const auto kind = [](const std::string& type) { return "  <JobType Type=\"" + type + "\"/>\n"; };
    const std::string date = "  <DateTime><JobCreationDate Date=\"2016-05-15T08:00:00\"/></DateTime>\n";
    const std::string parent = "  <AssociatedParentBackup ParentBackup=\"/backups/parent.zip\"/>\n";
    // `count` File records with distinct names and no size attribute.
    const auto records = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "  <File name=\"folder/file" + std::to_string(i) + ".txt\" checksum=\"352441c2\"/>\n";
        return text;
    };
    // An element the readers do not know, with a child of its own, which they must pass over.
    const std::string unknown = "  <Comment By=\"another program\"><Line Text=\"x\"/></Comment>\n";
    const std::string change = "  <FileForDeletion file=\"old.txt\"/>\n";
    const struct {
        const char* what;
        std::string elements;
        const char* type;
        const char* parent;
    } cases[] = {
        {"as the writers put them", name + jobSource + kind("Incremental") + date + parent + records(3) + change,
         "Incremental", "/backups/parent.zip"},
        {"the kind after the first record", name + jobSource + date + parent + records(1) + kind("Incremental") +
                                                records(2),
         "Incremental", "/backups/parent.zip"},
        {"the kind after a thousand records", name + jobSource + date + parent + records(1000) +
                                                  kind("Differential") + records(2),
         "Differential", "/backups/parent.zip"},
        {"an unknown element before the job's name", unknown + name + jobSource + kind("Incremental") + date +
                                                         parent + records(3),
         "Incremental", "/backups/parent.zip"},
        {"the date after the kind's records and changes", name + parent + kind("Incremental") + jobSource +
                                                              records(5) + change + date + records(1),
         "Incremental", "/backups/parent.zip"},
        {"the parent last", name + jobSource + kind("Incremental") + date + records(5) + unknown + parent,
         "Incremental", "/backups/parent.zip"},
        {"a full backup's kind after its records", name + jobSource + date + records(5) + kind("Full") + records(1),
         "Full", ""},
        {"the source after the date", name + kind("Full") + date + records(1) + jobSource, "Full", ""},
        {"two kinds: the first counts", name + jobSource + date + records(1) + kind("Full") + kind("Incremental"),
         "Full", ""},
    };
    // Each case gets its own destination, so its archive, always of the same name, is alone in its
    // backup folder.
    int round = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        job.SetDestination(PathOf(wxString::Format("destination%d", ++round)));
        const std::string manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n" + each.elements +
                                     "</BackupInfo>\n";
        const wxString archive =
            Archive("_iDocs_2016-05-15-08-00-00.zip", ZipBuilder().Add("a.txt", "abc").Add(".quorvelinfo", manifest));

        // One read gives kind, parent and date together, and must agree with the single-field
        // readers.
        const BackupHeader header = BackupEngine::ReadBackupHeader(archive);
        EXPECT_EQ(header.type, each.type);
        EXPECT_EQ(header.parent, each.parent);
        EXPECT_EQ(Text(header.created), "2016-05-15T08:00:00");
        // Any kind and the exact kind both find the one archive.
        EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, "", true), archive);
        EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, each.type, false), archive);

        // A copy is rescanned; its backups are keyed by creation date, each with the kind second
        // in its pair.
        Job scanned = job;
        BackupEngine::RescanBackupFolder(scanned);
        ASSERT_EQ(scanned.GetBackups().size(), 1u);
        EXPECT_EQ(Text(scanned.GetBackups().begin()->first), "2016-05-15T08:00:00");
        EXPECT_EQ(scanned.GetBackups().begin()->second.second, each.type);
    }
    EXPECT_TRUE(WorkRootIsEmpty());
}

// The archive's manifest is the one at its root, the last there where there
// are more, as the writers write it last and an extraction leaves it; a
// user's own ".quorvelinfo" deeper inside is not it, wherever it comes.
// Every reader takes the same one: the header read, and the manifest
// unpacked for a restore's verification.
TEST_F(LookupsTest, EveryReaderTakesTheLastManifestAtTheArchivesRoot)
{
    const std::string own = Manifest(source, "Full", "2016-05-14T13:45:10");
    // Its kind, date and parent differ from `own` in every field, so taking it would fail each
    // check.
    const std::string other = Manifest(source, "Incremental", "2020-01-01T00:00:00", "/elsewhere/parent.zip");
    const struct {
        const char* what;
        ZipBuilder zip;
        const char* inside;  // where the manifest taken lies, below the root
    } cases[] = {
        {"a user's own one in a folder before the root's",
         ZipBuilder().Add("sub/.quorvelinfo", other).Add("a.txt", "abc").Add(".quorvelinfo", own), ""},
        {"a user's own one in a folder after the root's",
         ZipBuilder().Add(".quorvelinfo", own).Add("sub/.quorvelinfo", other).Add("a.txt", "abc"), ""},
        {"two at the root, the later last as written",
         ZipBuilder().Add(".quorvelinfo", other).Add("a.txt", "abc").Add(".quorvelinfo", own), ""},
        {"two at the root, neither last",
         ZipBuilder().Add(".quorvelinfo", other).Add(".quorvelinfo", own).Add("a.txt", "abc"), ""},
        {"none at the root: the first deeper inside",
         ZipBuilder().Add("first/.quorvelinfo", own).Add("second/.quorvelinfo", other).Add("a.txt", "abc"),
         "first/"},
    };
    int round = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // A separate destination per case, as each archive carries the same name.
        job.SetDestination(PathOf(wxString::Format("destination%d", ++round)));
        const wxString archive = Archive("_fDocs_2016-05-14-13-45-10.zip", each.zip);

        EXPECT_EQ(BackupEngine::FindBackupType(archive), "Full");
        EXPECT_EQ(BackupEngine::FindParentBackup(archive), "");
        EXPECT_EQ(Text(BackupEngine::FindCreationDate(archive)), "2016-05-14T13:45:10");
        EXPECT_EQ(BackupEngine::FindMostRecentBackup(job, "Full", false), archive);

        const wxString destination = PathOf(wxString::Format("extracted%d", round) + kSep);
        wxString infoPath;
        ASSERT_TRUE(BackupEngine::ExtractBackupInfo(archive, destination, infoPath));
        // For the last case the manifest taken is the one below "first/", the earlier of the two
        // in entry order.
        EXPECT_EQ(infoPath, destination + NativeZipName(each.inside) + ".quorvelinfo");
        // The bytes unpacked are the root's own manifest, the same one the header readers used.
        EXPECT_EQ(ReadBytes(infoPath), own);
    }
}
