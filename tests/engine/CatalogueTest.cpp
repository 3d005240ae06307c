// Each job's catalogue "Backups.qvpb" and notes "BackupNotes.qvn": their exact
// form, loading into the job, the folder scan, reloads that add nothing,
// damaged files, archives that cannot be read, checked paths, and appends
// from several threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "core/ConfigManager.h"
#include "core/DataFileLimits.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/CatalogueLock.h"
#include "engine/UnreadableBackups.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "support/CurrentFolderScope.h"
#include "support/EventLoop.h"
#include "support/StoppedCalls.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"
#include "support/ZipBuilder.h"

using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;
using quorvel::test::ZipBuilder;

namespace {

const wxString kSep(kPathSeparator);
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string Manifest(const std::string& source, const std::string& type, const std::string& date)
{
    return "<BackupInfo><JobSource Source=\"" + source + "\"/><JobType Type=\"" + type +
           "\"/><DateTime><JobCreationDate Date=\"" + date + "\"/></DateTime></BackupInfo>";
}

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

std::string BackupLine(const wxString& path, const std::string& type, const std::string& date)
{
    return "  <Backup Path=\"" + Utf8(path) + "\" Type=\"" + type + "\" Date=\"" + date + "\"/>\n";
}

std::string Catalogue(const std::vector<std::string>& lines)
{
    std::string text = kDeclaration + "<Backups>\n";
    for (const std::string& line : lines)
        text += line;
    return text + "</Backups>\n";
}

// (date text, archive path, kind) of each entry, oldest first.
std::vector<std::string> Entries(const Job& job)
{
    std::vector<std::string> entries;
    for (const auto& entry : job.GetBackups())
        entries.push_back(Utf8(entry.first.FormatISOCombined('T') + " " + entry.second.first + " " +
                               entry.second.second));
    return entries;
}

class CatalogueTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Manager::Instance()->AddConfigManager(new ConfigManager);
        Manager::Instance()->GetConfigManager()->SetString("TempFolder", PathOf("work-root" + kSep));
        static int counter = 0;
        job.SetTitle(wxString::Format("Docs %d", ++counter));
        job.SetSource(PathOf("source"));
        job.SetDestination(PathOf("destination"));
    }

    wxString BackupFolder() const { return PathOf("destination/Quorvel/" + job.GetTitle() + "/"); }
    wxString CatalogueFile() const { return BackupsFolder() + job.GetTitle() + kSep + "Backups.qvpb"; }
    wxString NotesFile() const { return NotesFolder() + job.GetTitle() + kSep + "BackupNotes.qvn"; }

    // An archive of the job with a manifest, below its backup folder.
    wxString Archive(const wxString& relative, const std::string& type, const std::string& date)
    {
        const wxString path = BackupFolder() + relative;
        const std::string manifest = Manifest(Utf8(job.GetSource()), type, date);
        WriteBytes(path, ZipBuilder().Add("a.txt", "abc").Add(".quorvelinfo", manifest).Bytes());
        return path;
    }

    void Load()
    {
        BackupEngine::ReadBackupNotes(job);
        BackupEngine::ReadBackupsList(job);
    }

    // What the user was told, once the calls waiting for the GUI thread ran.
    static std::vector<wxString> Notifications()
    {
        quorvel::test::DrainEventLoop();
        Logger& logger = *Manager::Instance()->GetLogger();
        std::lock_guard<std::mutex> lock(logger.GetNotificationsMutex());
        return std::vector<wxString>(logger.GetNotifications().begin(), logger.GetNotifications().end());
    }

    static void ClearNotifications()
    {
        Logger& logger = *Manager::Instance()->GetLogger();
        std::lock_guard<std::mutex> lock(logger.GetNotificationsMutex());
        logger.GetNotifications().clear();
    }

    std::vector<wxString> KeptAside(const wxString& file) const
    {
        wxArrayString found;
        wxDir::GetAllFiles(ParentFolder(file), &found, LastPathComponent(file) + ".damaged-*", wxDIR_FILES);
        return std::vector<wxString>(found.begin(), found.end());
    }

    Job job;
};

}  // namespace

// Loading only reads: it makes none of the job's folders.
TEST_F(CatalogueTest, AJobWithoutFilesOrArchivesStaysEmptyAndGetsNoFolder)
{
    Load();

    EXPECT_TRUE(job.GetBackups().empty());
    EXPECT_TRUE(job.GetBackupNotes().empty());
    EXPECT_FALSE(wxFileExists(CatalogueFile()));
    EXPECT_FALSE(wxFileExists(NotesFile()));
    EXPECT_FALSE(wxDirExists(ParentFolder(CatalogueFile())));
    EXPECT_FALSE(wxDirExists(ParentFolder(NotesFile())));
    EXPECT_FALSE(wxDirExists(PathOf("destination")));
}

// The catalogue and the notes are written rarely (the notes perhaps never
// again): what a write of either cut off left beside it goes when the job's
// files are read, and nothing else.
TEST_F(CatalogueTest, ReadingAJobsFilesRemovesTheNewFilesTheirWritesLeft)
{
    const std::vector<wxString> left = {CatalogueFile() + ".new-Ab12Cd", NotesFile() + ".new-Ab12Cd"};
    const std::vector<wxString> kept = {CatalogueFile() + ".new-Ab12C", NotesFile() + ".damaged-2016",
                                        ParentFolder(NotesFile()) + kSep + "Other.qvn.new-Ab12Cd"};
    for (const wxString& path : left)
        WriteBytes(path, "<Backups/>");
    for (const wxString& path : kept)
        WriteBytes(path, "the user's");

    Load();

    for (const wxString& path : left)
        EXPECT_FALSE(wxFileExists(path)) << path;
    for (const wxString& path : kept)
        EXPECT_EQ(ReadBytes(path), "the user's") << path;
}

// The first write makes the job's folder in the program's data folder.
TEST_F(CatalogueTest, TheFirstAppendAndTheFirstNoteMakeTheirFolders)
{
    const wxString archive = Archive("_f_1.zip", "Full", "2016-05-14T13:45:10");
    EXPECT_TRUE(BackupEngine::AppendBackupsListEntry(job, archive, "Full"));
    EXPECT_TRUE(BackupEngine::SaveBackupNote(job, archive, "first"));
    EXPECT_TRUE(wxFileExists(CatalogueFile()));
    EXPECT_TRUE(wxFileExists(NotesFile()));
}

// A job whose destination is not a full path, loaded at start-up: nothing
// is made where the program was started, and archives lying there relative
// to it are not the job's.
TEST_F(CatalogueTest, ADestinationThatIsNotAFullPathIsNeitherScannedNorMade)
{
    const wxString here = PathOf("started-here");
    WriteBytes(here + "/relative/Quorvel/" + job.GetTitle() + "/_f_1.zip",
               ZipBuilder().Add(".quorvelinfo", Manifest(Utf8(job.GetSource()), "Full", "2016-05-14T13:45:10")).Bytes());
    WriteBytes(CatalogueFile(), Catalogue({BackupLine("relative/Quorvel/" + job.GetTitle() + "/_f_1.zip", "Full",
                                                      "2016-05-14T13:45:10")}));
    const std::string catalogue = ReadBytes(CatalogueFile());
    quorvel::test::CurrentFolderScope startedHere(here);
    for (const wxString& destination : {wxString(), wxString("relative")}) {
        SCOPED_TRACE(destination.utf8_string());
        job.SetDestination(destination);
        Load();
        EXPECT_TRUE(job.GetBackups().empty());

        Job listed = job;
        listed.SetTitle(job.GetTitle() + " listed");
        ASSERT_TRUE(Manager::Instance()->GetJobManager()->AddToJobsList(listed));
        BackupEngine::LoadBackupCatalogue();
        quorvel::test::DrainEventLoop();
        Manager::Instance()->GetJobManager()->ForEachListedJob(
            [](Job& each) { EXPECT_TRUE(each.GetBackups().empty()) << each.GetTitle(); });
        Manager::Instance()->GetJobManager()->DeleteJob(-1, listed);
    }
    EXPECT_EQ(ReadBytes(CatalogueFile()), catalogue);
    wxArrayString entries;
    wxDir::GetAllFiles(here, &entries, wxEmptyString, wxDIR_DEFAULT);
    EXPECT_EQ(entries.size(), 1u) << "only the archive put there";
    EXPECT_FALSE(wxDirExists(here + "/Quorvel"));
    EXPECT_FALSE(wxDirExists(NotesFolder() + job.GetTitle() + " listed"));
}

TEST_F(CatalogueTest, ArchivesInTheBackupFolderAreCataloguedOnceByTheirManifests)
{
    const wxString full = Archive("_f_2.zip", "Full", "2016-05-14T13:45:10");
    const wxString differential = Archive("sub/_d_1.zip", "Differential", "2016-05-13T08:00:00");
    WriteBytes(BackupFolder() + "plain.zip", ZipBuilder().Add("readme.txt", "no manifest").Bytes());
    WriteBytes(BackupFolder() + "readme.txt", "not an archive");

    const std::vector<std::string> expectedEntries = {
        "2016-05-13T08:00:00 " + Utf8(differential) + " Differential",
        "2016-05-14T13:45:10 " + Utf8(full) + " Full",
    };
    const std::string expectedFile = Catalogue({BackupLine(full, "Full", "2016-05-14T13:45:10"),
                                                BackupLine(differential, "Differential", "2016-05-13T08:00:00")});
    for (int load = 1; load <= 3; ++load) {
        Load();
        EXPECT_EQ(Entries(job), expectedEntries) << "load " << load;
        EXPECT_EQ(ReadBytes(CatalogueFile()), expectedFile) << "load " << load;
    }
}

TEST_F(CatalogueTest, OfTwoArchivesWithOneCreationDateTheLaterFoundStaysAndNothingDoubles)
{
    const wxString first = Archive("a.zip", "Full", "2016-10-30T02:30:00");
    const wxString second = Archive("b.zip", "Incremental", "2016-10-30T02:30:00");
    const std::string expectedFile = Catalogue(
        {BackupLine(first, "Full", "2016-10-30T02:30:00"), BackupLine(second, "Incremental", "2016-10-30T02:30:00")});

    for (int load = 1; load <= 3; ++load) {
        Load();
        EXPECT_EQ(Entries(job), std::vector<std::string>{"2016-10-30T02:30:00 " + Utf8(second) + " Incremental"})
            << "load " << load;
        EXPECT_EQ(ReadBytes(CatalogueFile()), expectedFile) << "load " << load;
    }
}

TEST_F(CatalogueTest, ListedEntriesAreCheckedBeforeTheirArchivesCount)
{
    const wxString kept = Archive("kept.zip", "Full", "2016-05-01T10:00:00");
    const wxString sameDateLater = Archive("later.zip", "Differential", "2016-05-01T10:00:00");
    const wxString deleted = BackupFolder() + "deleted.zip";
    const wxString outside = PathOf("elsewhere/_f_outside.zip");
    const std::string manifest = Manifest(Utf8(job.GetSource()), "Full", "2017-01-01T00:00:00");
    WriteBytes(outside, ZipBuilder().Add(".quorvelinfo", manifest).Bytes());
    const wxString up = ".." + kSep;
    const wxString climbing = BackupFolder() + up + up + up + "elsewhere" + kSep + "_f_outside.zip";
    const std::string file = Catalogue({
        BackupLine(kept, "Full", "2016-05-01T10:00:00"),
        BackupLine(deleted, "Full", "2016-05-02T10:00:00"),
        "  <Backup Path=\"" + Utf8(kept) + "\" Type=\"\" Date=\"2016-05-03T10:00:00\"/>\n",
        "  <Backup Path=\"" + Utf8(kept) + "\" Type=\"Full\" Date=\"not a date\"/>\n",
        "  <Backup Type=\"Full\" Date=\"2016-05-04T10:00:00\"/>\n",
        BackupLine(outside, "Full", "2016-05-05T10:00:00"),
        BackupLine(climbing, "Full", "2016-05-06T10:00:00"),
        "  <Other Path=\"" + Utf8(kept) + "\" Type=\"Full\" Date=\"2016-05-07T10:00:00\"/>\n",
        BackupLine(sameDateLater, "Differential", "2016-05-01T10:00:00"),
    });
    WriteBytes(CatalogueFile(), file);

    Load();

    EXPECT_EQ(Entries(job), std::vector<std::string>{"2016-05-01T10:00:00 " + Utf8(sameDateLater) + " Differential"});
    EXPECT_EQ(ReadBytes(CatalogueFile()), file) << "every archive on disk is listed: nothing to append";
}

// An archive named as one of the job's backups that cannot be read is never
// left out without a word, whether the catalogue lists it or the folder
// scan finds it: every reading tells its name and the system's reason, and
// the job keeps it among its unreadable backups for its Backups view, as
// it keeps a damaged one. The readable ones are listed as before; an
// unreadable file not named as a backup is left out as before. Permissions
// do not stop root: the case runs as another user.
TEST_F(CatalogueTest, ArchivesNamedAsBackupsThatCannotBeReadAreToldAtEveryReading)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString title = job.GetTitle();
    const wxString readable = Archive("_f" + title + "_2016-05-01-10-00-00.zip", "Full", "2016-05-01T10:00:00");
    const wxString listed = Archive("_i" + title + "_2016-05-04-10-00-00.zip", "Incremental", "2016-05-04T10:00:00");
    const wxString locked = Archive("_i" + title + "_2016-05-03-10-00-00.zip", "Incremental", "2016-05-03T10:00:00");
    const wxString deeper =
        Archive("older/_d" + title + "_2016-05-02-10-00-00.zip", "Differential", "2016-05-02T10:00:00");
    const wxString plain = Archive("plain.zip", "Full", "2016-05-06T10:00:00");
    const wxString damaged = BackupFolder() + "_f" + title + "_2016-05-05-10-00-00.zip";
    WriteBytes(damaged, "damaged: no archive");
    const std::string catalogue = Catalogue({BackupLine(listed, "Incremental", "2016-05-04T10:00:00")});
    WriteBytes(CatalogueFile(), catalogue);
    for (const wxString& unreadable : {listed, locked, deeper, plain})
        ASSERT_EQ(::chmod(unreadable.fn_str(), 0), 0);
    ClearNotifications();

    const wxString all = "Quorvel cannot read 4 backups of the job \"" + title +
                         "\", which are listed among its backups as Unreadable: \"" + listed +
                         "\": Permission denied; \"" + damaged + "\": " + kNotReadWholeReason + "; \"" + locked +
                         "\": Permission denied; \"" + deeper + "\": Permission denied.";
    for (int reading = 1; reading <= 2; ++reading) {
        SCOPED_TRACE(reading);
        Load();
        EXPECT_EQ(Entries(job), std::vector<std::string>{"2016-05-01T10:00:00 " + Utf8(readable) + " Full"});
        EXPECT_EQ(job.GetUnreadableBackups(), (UnreadableBackupList{{listed, "Permission denied"},
                                                                    {damaged, kNotReadWholeReason},
                                                                    {locked, "Permission denied"},
                                                                    {deeper, "Permission denied"}}));
        EXPECT_EQ(Notifications(), std::vector<wxString>(reading, all));
    }
    EXPECT_EQ(ReadBytes(CatalogueFile()), Catalogue({BackupLine(listed, "Incremental", "2016-05-04T10:00:00"),
                                                     BackupLine(readable, "Full", "2016-05-01T10:00:00")}));

    // Readable again (their owner changed, say), each is listed and no
    // longer told; the damaged one is deleted.
    ASSERT_TRUE(wxRemoveFile(damaged));
    for (const wxString& archive : {listed, deeper})
        ASSERT_EQ(::chmod(archive.fn_str(), 0600), 0);
    Load();
    EXPECT_EQ(Entries(job).size(), 3u);
    EXPECT_EQ(job.GetUnreadableBackups(), (UnreadableBackupList{{locked, "Permission denied"}}));
    EXPECT_EQ(Notifications().back(), "Quorvel cannot read the backup \"" + locked + "\" of the job \"" + title +
                                          "\": Permission denied. It is listed among the job's backups as Unreadable.");
    ASSERT_EQ(::chmod(locked.fn_str(), 0600), 0);
    const size_t told = Notifications().size();
    Load();
    EXPECT_EQ(Entries(job).size(), 4u);
    EXPECT_TRUE(job.GetUnreadableBackups().empty());
    EXPECT_EQ(Notifications().size(), told);
}

// A folder of the job's backups that is there but cannot be listed (a home
// restored for another user id keeps its 0700 folders) hides every backup
// in it: it is told at every reading, with the system's reason, and shown
// among the unreadable ones, as an archive that cannot be read is. A folder
// that is not there holds no backups and is not told.
TEST_F(CatalogueTest, FoldersOfBackupsThatCannotBeListedAreToldAtEveryReading)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString title = job.GetTitle();
    const wxString readable = Archive("_f" + title + "_2016-05-01-10-00-00.zip", "Full", "2016-05-01T10:00:00");
    const wxString hidden =
        Archive("older/_d" + title + "_2016-05-02-10-00-00.zip", "Differential", "2016-05-02T10:00:00");
    const wxString older = BackupFolder() + "older" + kSep;
    ASSERT_EQ(::chmod(older.fn_str(), 0), 0);
    ClearNotifications();
    const auto toldOfFolder = [&title](const wxString& folder) {
        return "Quorvel cannot read the folder \"" + folder + "\" of the job \"" + title +
               "\": Permission denied. The backups it holds are not listed among the job's backups.";
    };

    for (int reading = 1; reading <= 2; ++reading) {
        SCOPED_TRACE(reading);
        Load();
        EXPECT_EQ(Entries(job), std::vector<std::string>{"2016-05-01T10:00:00 " + Utf8(readable) + " Full"});
        EXPECT_EQ(job.GetUnreadableBackups(), (UnreadableBackupList{{older, "Permission denied"}}));
        EXPECT_EQ(Notifications(), std::vector<wxString>(reading, toldOfFolder(older)));
    }

    // With an unreadable archive beside it, both are named in one text.
    ASSERT_EQ(::chmod(readable.fn_str(), 0), 0);
    Load();
    EXPECT_TRUE(Entries(job).empty());
    EXPECT_EQ(Notifications().back(), "Quorvel cannot read these backups and folders of backups of the job \"" +
                                          title + "\"; each is listed among its backups as Unreadable, and the "
                                                  "backups the folders hold are not listed: \"" +
                                          older + "\": Permission denied; \"" + readable +
                                          "\": Permission denied.");
    ASSERT_EQ(::chmod(readable.fn_str(), 0600), 0);

    // The job's own folder: nothing in it can be known.
    ASSERT_EQ(::chmod(BackupFolder().fn_str(), 0), 0);
    Load();
    EXPECT_TRUE(Entries(job).empty());
    EXPECT_EQ(job.GetUnreadableBackups(), (UnreadableBackupList{{BackupFolder(), "Permission denied"}}));
    EXPECT_EQ(Notifications().back(), toldOfFolder(BackupFolder()));

    ASSERT_EQ(::chmod(BackupFolder().fn_str(), 0700), 0);
    ASSERT_EQ(::chmod(older.fn_str(), 0700), 0);
    const size_t told = Notifications().size();
    Load();
    EXPECT_EQ(Entries(job).size(), 2u) << Utf8(hidden);
    EXPECT_TRUE(job.GetUnreadableBackups().empty());
    EXPECT_EQ(Notifications().size(), told);

    // No folder at all is a job without backups yet.
    std::filesystem::remove_all(BackupFolder().utf8_string());
    Load();
    EXPECT_TRUE(job.GetUnreadableBackups().empty());
    EXPECT_EQ(Notifications().size(), told);
}

// A disk that fails to read the end of an archive named as one of the
// job's backups, where its directory lies, keeps it out of the job's
// backups with a word, as permissions that refuse it do: the reading tells
// its name and the system's reason, and the job keeps it among its
// unreadable backups. The archive is larger than the end that is read to
// tell it, and its other bytes can be read. Also for a job whose title is
// one character long, the shortest that an archive's name holds.
TEST_F(CatalogueTest, AnArchiveWhoseEndCannotBeReadIsTold)
{
    const std::string filler(300 * 1024, 'x');
    for (const wxString& title : {wxString("D"), job.GetTitle()}) {
        SCOPED_TRACE(Utf8(title));
        job.SetTitle(title);
        const wxString readable = Archive("_f" + title + "_2016-05-01-10-00-00.zip", "Full", "2016-05-01T10:00:00");
        const wxString failing = BackupFolder() + "_i" + title + "_2016-05-02-10-00-00.zip";
        const std::string manifest = Manifest(Utf8(job.GetSource()), "Incremental", "2016-05-02T10:00:00");
        WriteBytes(failing, ZipBuilder().Add("big.bin", filler).Add(".quorvelinfo", manifest).Bytes());
        const std::string failingPath = quorvel::test::RealPathOf(std::string(failing.fn_str()));
        const uint64_t size = std::filesystem::file_size(failingPath);
        ClearNotifications();

        // Its last 4 KiB cannot be read.
        int failed = 0;
        const auto failTheEnd = [&](const quorvel::test::StoppedCall& call) {
            if (quorvel::test::PathOfDescriptor(call.Descriptor()) != failingPath)
                return 0;
            const quorvel::test::CallRange range = quorvel::test::RangeOf(call);
            if (range.offset + range.size <= size - 4096)
                return 0;
            ++failed;
            return EIO;
        };
        ASSERT_EQ(quorvel::test::RunWithStoppedCalls(quorvel::test::ReadCalls(), failTheEnd, [this] { Load(); }), "");

        EXPECT_GT(failed, 0);
        EXPECT_EQ(Entries(job), std::vector<std::string>{"2016-05-01T10:00:00 " + Utf8(readable) + " Full"});
        EXPECT_EQ(job.GetUnreadableBackups(), (UnreadableBackupList{{failing, "Input/output error"}}));
        const std::vector<wxString> told = Notifications();
        EXPECT_EQ(told.size(), 1u);
        for (const wxString& text : told)
            EXPECT_TRUE(text.Contains("\"" + failing + "\"") && text.Contains("Input/output error")) << text;
    }
}

// An archive named as one of the job's backups that the folder scan cannot
// read whole (cut short, its manifest's header damaged, no manifest) is
// never left out without a word: every reading tells its name with the
// reason, and the job keeps it among its unreadable backups, as one the
// system refuses. What a backup being written leaves beside the archives
// is no damaged backup: the name it reserved (an empty file it holds
// locked, or one a writer that is gone left to the clean-up) and its
// temporary file; nor is a damaged archive not named as a backup.
TEST_F(CatalogueTest, ArchivesNamedAsBackupsThatCannotBeReadWholeAreTold)
{
    const std::string manifest = Manifest(Utf8(job.GetSource()), "Incremental", "2016-05-02T10:00:00");
    const std::string whole = ZipBuilder().Add("a.txt", "abc").Add(".quorvelinfo", manifest).Bytes();
    const struct {
        const char* what;
        const char* name;  // with the job's title for "%s"
        std::string bytes;
        bool heldLocked;
        bool told;
    } cases[] = {
        {"cut short", "_i%s_2016-05-02-10-00-00.zip", whole.substr(0, whole.size() / 2), false, true},
        {"its manifest's header damaged", "_i%s_2016-05-02-10-00-00.zip",
         ZipBuilder().Add("a.txt", "abc").Add(".quorvelinfo", "<BackupInfo><JobTy\x01\xff").Bytes(), false, true},
        {"without a manifest", "_d%s_2016-05-02-10-00-00.zip", ZipBuilder().Add("a.txt", "abc").Bytes(), false,
         true},
        {"a name reserved by a running backup", "_i%s_2016-05-02-10-00-00.zip", "", true, false},
        {"a name reserved by a backup that is gone", "_i%s_2016-05-02-10-00-00.zip", "", false, false},
        {"a backup being written", "_i%s_2016-05-02-10-00-00.zip.partial-Ab12Cd", whole.substr(0, 40), true, false},
        {"damaged, not named as a backup", "copy of %s.zip", whole.substr(0, 40), false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        job.SetTitle(wxString::Format("Damaged %d", ++n));
        const wxString readable =
            Archive("_f" + job.GetTitle() + "_2016-05-01-10-00-00.zip", "Full", "2016-05-01T10:00:00");
        const wxString spoiled = BackupFolder() + wxString::Format(c.name, job.GetTitle());
        WriteBytes(spoiled, c.bytes);
        const int held = c.heldLocked ? ::open(spoiled.fn_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (c.heldLocked) {
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        ClearNotifications();

        for (int reading = 1; reading <= 2; ++reading) {
            SCOPED_TRACE(reading);
            Load();
            EXPECT_EQ(Entries(job), std::vector<std::string>{"2016-05-01T10:00:00 " + Utf8(readable) + " Full"});
            const UnreadableBackupList unreadable =
                c.told ? UnreadableBackupList{{spoiled, kNotReadWholeReason}} : UnreadableBackupList{};
            EXPECT_EQ(job.GetUnreadableBackups(), unreadable);
            const wxString told = "Quorvel cannot read the backup \"" + spoiled + "\" of the job \"" +
                                  job.GetTitle() + "\": " + kNotReadWholeReason +
                                  ". It is listed among the job's backups as Unreadable.";
            EXPECT_EQ(Notifications(), c.told ? std::vector<wxString>(reading, told) : std::vector<wxString>{});
        }
        EXPECT_EQ(ReadBytes(CatalogueFile()), Catalogue({BackupLine(readable, "Full", "2016-05-01T10:00:00")}));
        if (held >= 0)
            ::close(held);
    }
}

TEST_F(CatalogueTest, ADamagedCatalogueIsKeptAsideAndRebuiltFromTheBackupFolder)
{
    const wxString first = Archive("a.zip", "Full", "2016-05-01T10:00:00");
    WriteBytes(CatalogueFile(), "<Backups><Backup Path=");

    Load();

    ASSERT_EQ(KeptAside(CatalogueFile()).size(), 1u);
    const wxString firstAside = KeptAside(CatalogueFile()).front();
    EXPECT_EQ(ReadBytes(firstAside), "<Backups><Backup Path=");
    EXPECT_EQ(ReadBytes(CatalogueFile()), Catalogue({BackupLine(first, "Full", "2016-05-01T10:00:00")}));
    EXPECT_EQ(Entries(job).size(), 1u);

    // Damaged again, then found by a worker's append: a second copy is kept,
    // the first one is not overwritten.
    WriteBytes(CatalogueFile(), "");
    const wxString second = Archive("b.zip", "Incremental", "2016-05-02T10:00:00");
    EXPECT_TRUE(BackupEngine::AppendBackupsListEntry(job, second, "Incremental"));

    EXPECT_EQ(KeptAside(CatalogueFile()).size(), 2u);
    EXPECT_EQ(ReadBytes(firstAside), "<Backups><Backup Path=");
    EXPECT_EQ(ReadBytes(CatalogueFile()), Catalogue({BackupLine(second, "Incremental", "2016-05-02T10:00:00")}));
    Load();
    EXPECT_EQ(Entries(job).size(), 2u);
}

TEST_F(CatalogueTest, FilesFarLargerThanAnyTheProgramWritesAreKeptAsideUnread)
{
    const wxString archive = Archive("a.zip", "Full", "2016-05-01T10:00:00");
    const std::string catalogue = Catalogue({BackupLine(archive, "Full", "2016-05-01T10:00:00")});
    const std::string notes =
        kDeclaration + "<BackupNotes>\n  <Note file=\"" + Utf8(archive) + "\" note=\"kept\"/>\n</BackupNotes>\n";
    // Each grows past its bound (with zero bytes, which take no room on disk).
    const auto writeOversized = [](const wxString& path, const std::string& bytes, uint64_t bound) {
        WriteBytes(path, bytes);
        std::filesystem::resize_file(path.fn_str().data(), bound + 1);
    };
    writeOversized(CatalogueFile(), catalogue, DataFileLimits::kBackupCatalogue);
    writeOversized(NotesFile(), notes, DataFileLimits::kBackupNotes);
    job.GetBackupNotes().emplace_back("stale.zip", "from an earlier load");

    Load();

    EXPECT_TRUE(job.GetBackupNotes().empty());
    EXPECT_EQ(KeptAside(NotesFile()).size(), 1u);
    EXPECT_FALSE(wxFileExists(NotesFile()));
    EXPECT_EQ(KeptAside(CatalogueFile()).size(), 1u);
    EXPECT_EQ(Entries(job), std::vector<std::string>{"2016-05-01T10:00:00 " + Utf8(archive) + " Full"});
    EXPECT_EQ(ReadBytes(CatalogueFile()), catalogue) << "rebuilt from the backup folder";

    // Writing a note or an entry sets such a file aside as well and starts
    // afresh.
    writeOversized(NotesFile(), notes, DataFileLimits::kBackupNotes);
    ASSERT_TRUE(BackupEngine::SaveBackupNote(job, archive, "new"));
    EXPECT_EQ(KeptAside(NotesFile()).size(), 2u);
    BackupEngine::ReadBackupNotes(job);
    EXPECT_EQ(job.GetBackupNotes(), (BackupNoteList{{archive, "new"}}));
    writeOversized(CatalogueFile(), catalogue, DataFileLimits::kBackupCatalogue);
    ASSERT_TRUE(BackupEngine::AppendBackupsListEntry(job, archive, "Full"));
    EXPECT_EQ(KeptAside(CatalogueFile()).size(), 2u);
    EXPECT_EQ(ReadBytes(CatalogueFile()), catalogue);
}

TEST_F(CatalogueTest, AnAppendWritesTheManifestsDateOnceAndKeepsAnyName)
{
    const wxString archive = Archive("a.zip", "Full", "2016-05-01T10:00:00");
    const std::string expected = Catalogue({BackupLine(archive, "Full", "2016-05-01T10:00:00")});

    EXPECT_TRUE(BackupEngine::AppendBackupsListEntry(job, archive, "Full"));
    EXPECT_EQ(ReadBytes(CatalogueFile()), expected);
    EXPECT_TRUE(BackupEngine::AppendBackupsListEntry(job, archive, "Full")) << "already listed";
    EXPECT_EQ(ReadBytes(CatalogueFile()), expected);

    WriteBytes(BackupFolder() + "plain.zip", ZipBuilder().Add("readme.txt", "no manifest").Bytes());
    EXPECT_FALSE(BackupEngine::AppendBackupsListEntry(job, BackupFolder() + "plain.zip", "Full")) << "no date";
    EXPECT_EQ(ReadBytes(CatalogueFile()), expected);

    // A name XML cannot hold as it is is kept in its recorded form and read
    // back exactly.
    const wxString oddName = Archive(wxString::FromUTF8("odd\x01name.zip"), "Full", "2016-05-02T10:00:00");
    EXPECT_TRUE(BackupEngine::AppendBackupsListEntry(job, oddName, "Full"));
    Job loaded = job;
    BackupEngine::ReadBackupsList(loaded);
    EXPECT_EQ(Entries(loaded), (std::vector<std::string>{"2016-05-01T10:00:00 " + Utf8(archive) + " Full",
                                                         "2016-05-02T10:00:00 " + Utf8(oddName) + " Full"}));
}

TEST_F(CatalogueTest, NotesAreSetPerArchiveInTheirExactForm)
{
    const wxString a = BackupFolder() + "a.zip";
    const wxString b = BackupFolder() + "b.zip";
    auto noteLine = [](const wxString& file, const std::string& note) {
        return "  <Note file=\"" + Utf8(file) + "\" note=\"" + note + "\"/>\n";
    };
    auto notesFile = [&](const std::vector<std::string>& lines) {
        std::string text = kDeclaration + "<BackupNotes>\n";
        for (const std::string& line : lines)
            text += line;
        return text + "</BackupNotes>\n";
    };

    EXPECT_TRUE(BackupEngine::SaveBackupNote(job, a, "first note"));
    EXPECT_EQ(ReadBytes(NotesFile()), notesFile({noteLine(a, "first note")}));
    EXPECT_TRUE(BackupEngine::SaveBackupNote(job, b, "Tom & \"Jerry\" <b>"));
    EXPECT_TRUE(BackupEngine::SaveBackupNote(job, a, "line one\nline two"));
    EXPECT_EQ(ReadBytes(NotesFile()), notesFile({noteLine(a, "line one&#xA;line two"),
                                                 noteLine(b, "Tom &amp; &quot;Jerry&quot; &lt;b&gt;")}));

    BackupEngine::ReadBackupNotes(job);
    EXPECT_EQ(job.GetBackupNotes(), (BackupNoteList{{a, "line one\nline two"}, {b, "Tom & \"Jerry\" <b>"}}));

    // An empty note is written; the reader passes it over.
    EXPECT_TRUE(BackupEngine::SaveBackupNote(job, a, ""));
    BackupEngine::ReadBackupNotes(job);
    EXPECT_EQ(job.GetBackupNotes(), (BackupNoteList{{b, "Tom & \"Jerry\" <b>"}}));
}

TEST_F(CatalogueTest, TheNotesReaderTakesEveryNoteWithBothTexts)
{
    WriteBytes(NotesFile(), kDeclaration + "<Anything>\n"
                                           "  <Note file=\"x.zip\" note=\"one\"/>\n"
                                           "  <Note file=\"x.zip\" note=\"two\"/>\n"
                                           "  <Note note=\"no file\"/>\n"
                                           "  <Other file=\"y.zip\" note=\"other element\"/>\n"
                                           "  <Note file=\"y.zip\" note=\"three\"/>\n"
                                           "</Anything>\n");
    job.GetBackupNotes().emplace_back("stale.zip", "from an earlier load");

    BackupEngine::ReadBackupNotes(job);

    EXPECT_EQ(job.GetBackupNotes(), (BackupNoteList{{"x.zip", "one"}, {"x.zip", "two"}, {"y.zip", "three"}}));
}

TEST_F(CatalogueTest, ANoteThatCannotBeSavedIsReportedAndChangesNothing)
{
    const wxString archive = BackupFolder() + "a.zip";
    const std::string damaged = "<BackupNotes><Note file=\"a.zip\" note=\"kept\"";
    WriteBytes(NotesFile(), damaged);
    EXPECT_FALSE(BackupEngine::SaveBackupNote(job, archive, "new note"));
    EXPECT_EQ(ReadBytes(NotesFile()), damaged) << "the user's other notes stay where they are";
    EXPECT_TRUE(KeptAside(NotesFile()).empty());

    wxRemoveFile(NotesFile());
    ASSERT_TRUE(BackupEngine::SaveBackupNote(job, archive, "good"));
    const std::string good = ReadBytes(NotesFile());
    EXPECT_FALSE(BackupEngine::SaveBackupNote(job, archive, wxString::FromUTF8("bell \x07 inside")));
    EXPECT_EQ(ReadBytes(NotesFile()), good);

    wxRemoveFile(NotesFile());
    ASSERT_TRUE(wxMkdir(NotesFile()));
    EXPECT_FALSE(BackupEngine::SaveBackupNote(job, archive, "no place to go"));
}

TEST_F(CatalogueTest, AppendsFromSeveralThreadsDuringLoadsLoseAndDoubleNothing)
{
    constexpr int kWorkers = 2;
    constexpr int kArchivesEach = 15;
    std::vector<std::vector<wxString>> archives(kWorkers);
    for (int w = 0; w < kWorkers; ++w) {
        for (int i = 0; i < kArchivesEach; ++i) {
            const std::string date = wxString::Format("2016-05-%02dT10:%02d:00", w + 1, i).ToStdString();
            archives[w].push_back(Archive(wxString::Format("_f_%d_%02d.zip", w, i), "Full", date));
        }
    }

    std::atomic<int> working{kWorkers};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            for (const wxString& archive : archives[w])
                EXPECT_TRUE(BackupEngine::AppendBackupsListEntry(job, archive, "Full"));
            --working;
        });
    }
    // Loads go on meanwhile, each on its own copy of the job.
    threads.emplace_back([&] {
        while (working > 0) {
            Job copy = job;
            BackupEngine::ReadBackupsList(copy);
        }
    });
    for (std::thread& thread : threads)
        thread.join();

    const std::string file = ReadBytes(CatalogueFile());
    for (const auto& own : archives) {
        for (const wxString& archive : own) {
            const std::string attribute = "Path=\"" + Utf8(archive) + "\"";
            const size_t at = file.find(attribute);
            EXPECT_NE(at, std::string::npos) << Utf8(archive);
            EXPECT_EQ(file.find(attribute, at + 1), std::string::npos) << "listed twice: " << Utf8(archive);
        }
    }
    Load();
    EXPECT_EQ(Entries(job).size(), size_t(kWorkers * kArchivesEach));
}

// A deleted backup's entries leave the catalogue's file, the others stay as
// they were; the file is written anew in one step, nothing left beside it.
// A file that lists none of it is not written; one that is missing stays
// missing, and one that is damaged stays for the next reading to keep
// aside.
TEST_F(CatalogueTest, ADeletedBackupsEntriesLeaveTheCatalogueFile)
{
    const wxString kept = BackupFolder() + "_f_kept.zip";
    const wxString deleted = BackupFolder() + "_i_deleted.zip";
    const std::string keptLine = BackupLine(kept, "Full", "2016-05-01T10:00:00");
    const std::string listed =
        Catalogue({keptLine, BackupLine(deleted, "Incremental", "2016-05-02T10:00:00"),
                   BackupLine(deleted, "Incremental", "2016-05-03T10:00:00"), BackupLine(kept, "Full", "2016-05-04T10:00:00")});
    const struct {
        const char* what;
        std::optional<std::string> before;  // none: missing
        std::optional<std::string> after;
    } cases[] = {
        {"listed twice", listed, Catalogue({keptLine, BackupLine(kept, "Full", "2016-05-04T10:00:00")})},
        {"not listed", Catalogue({keptLine}), Catalogue({keptLine})},
        {"no catalogue", std::nullopt, std::nullopt},
        {"a damaged catalogue", std::string("<Backups><Backup Path="), std::string("<Backups><Backup Path=")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wxRemoveFile(CatalogueFile());
        if (c.before)
            WriteBytes(CatalogueFile(), *c.before);

        EXPECT_TRUE(BackupEngine::RemoveBackupsListEntries(job, deleted));

        EXPECT_EQ(wxFileExists(CatalogueFile()), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(ReadBytes(CatalogueFile()), *c.after);
        }
        wxArrayString beside;
        wxDir::GetAllFiles(BackupsFolder() + job.GetTitle(), &beside, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        EXPECT_EQ(beside.size(), c.after ? 1u : 0u) << "nothing left beside the file";
    }
}

// Backups deleted while workers append new ones: each deletion takes out
// only its own entry and no append is lost, whatever their order.
TEST_F(CatalogueTest, DeletionsWhileWorkersAppendLoseNothing)
{
    constexpr int kEach = 15;
    std::vector<wxString> old;
    std::vector<wxString> added;
    for (int i = 0; i < kEach; ++i) {
        old.push_back(Archive(wxString::Format("_f_old_%02d.zip", i), "Full",
                              wxString::Format("2016-05-01T10:%02d:00", i).ToStdString()));
        ASSERT_TRUE(BackupEngine::AppendBackupsListEntry(job, old.back(), "Full"));
        added.push_back(Archive(wxString::Format("_f_new_%02d.zip", i), "Full",
                                wxString::Format("2016-05-02T10:%02d:00", i).ToStdString()));
    }

    std::thread appending([&] {
        for (const wxString& archive : added)
            EXPECT_TRUE(BackupEngine::AppendBackupsListEntry(job, archive, "Full"));
    });
    std::thread deleting([&] {
        for (const wxString& archive : old)
            EXPECT_TRUE(BackupEngine::RemoveBackupsListEntries(job, archive));
    });
    appending.join();
    deleting.join();

    const std::string file = ReadBytes(CatalogueFile());
    for (const wxString& archive : old)
        EXPECT_EQ(file.find("Path=\"" + Utf8(archive) + "\""), std::string::npos) << Utf8(archive);
    for (const wxString& archive : added)
        EXPECT_NE(file.find("Path=\"" + Utf8(archive) + "\""), std::string::npos) << Utf8(archive);
}

TEST_F(CatalogueTest, LoadBackupCatalogueFillsEveryListedJobWhileWorkersAppend)
{
    JobManager* jobs = JobManager::Instance();
    ASSERT_TRUE(jobs->AddToJobsList(job));
    const wxString listed = Archive("listed.zip", "Full", "2016-05-01T10:00:00");
    ASSERT_TRUE(BackupEngine::SaveBackupNote(job, listed, "before the load"));
    std::vector<wxString> appended;
    for (int i = 0; i < 10; ++i)
        appended.push_back(Archive(wxString::Format("late_%d.zip", i), "Incremental",
                                   wxString::Format("2016-05-02T10:00:%02d", i).ToStdString()));

    // A worker records its backups the way the engine does: the job in
    // memory under the job list lock, then the file under the catalogue lock.
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i) {
            jobs->AddBackup(job, BackupEngine::FindCreationDate(appended[i]), appended[i], "Incremental");
            EXPECT_TRUE(BackupEngine::AppendBackupsListEntry(job, appended[i], "Incremental"));
        }
    });
    BackupEngine::LoadBackupCatalogue();
    worker.join();
    quorvel::test::DrainEventLoop();

    const Job loaded = jobs->FindJob(job);
    EXPECT_EQ(loaded.GetBackups().size(), 11u);
    EXPECT_EQ(loaded.GetBackupNotes(), (BackupNoteList{{listed, "before the load"}}));
}
