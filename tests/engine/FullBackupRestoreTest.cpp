// Round trips over real files: back up a tree in full, restore it into a
// chosen folder and compare byte for byte; and what happens when the
// archive, the destination or the user says otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <zlib.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/regex.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>
#include <wx/zipstrm.h>

#include "core/FileUtil.h"
#include "core/Format.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/RestorePrompts.h"
#include "engine/BackupEngine.h"
#include "jobs/JobManager.h"
#include "support/CurrentFolderScope.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"
#include "support/StampedTree.h"
#include "support/Unprivileged.h"
#include "support/ZipBuilder.h"

namespace {

using quorvel::test::ReadBytes;

// Fake prompts that record what the restore asks and give back answers set in advance. Tests set
// folder and answer before a restore, then read folderQuestions and asked afterwards.
class AnsweringPrompts : public RestorePrompts {
public:
    // Both arguments are ignored: every call returns the same folder and adds one to the question
    // count.
    wxString ChooseFolder(const wxString&, bool) override
    {
        ++folderQuestions;
        return folder;
    }
    // Only the message is kept. Each call overwrites asked, so after several questions it holds
    // the last one.
    Answer Ask(const wxString& message, const wxString&) override
    {
        asked = message;
        return answer;
    }

    wxString folder;
    // Yes by default, so restores into a folder that already exists go ahead unless a test says
    // otherwise.
    Answer answer = Answer::Yes;
    int folderQuestions = 0;
    wxString asked;
};

// Returns zlib's CRC-32 of the bytes, starting from 0, as eight lowercase hex digits. A CRC of
// 0x1a gives "0000001a", so values line up with checksums written in a manifest.
std::string Crc32Hex(const std::string& bytes)
{
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    // Eight digits and the terminating NUL fit exactly. snprintf with sizeof text could not
    // overrun even if the format changed.
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}

// A full backup's manifest recording the given files (name, checksum).
std::string ManifestOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    // Only the "Full" job type and the File records are written. A hand-built archive carries no
    // DateTime node, so ManifestRecords leaves created untouched for it.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n";
    xml += "  <JobType Type=\"Full\"/>\n";
    // Names and checksums are pasted in as they are, without XML escaping, so callers pass only
    // plain names. The size attribute is always "1" whatever the content.
    for (const auto& file : files)
        xml += "  <File name=\"" + file.first + "\" checksum=\"" + file.second + "\" size=\"1\"/>\n";
    return xml + "</BackupInfo>\n";
}

// Lines one per row, so that a difference reads plainly.
std::string Joined(const std::vector<wxString>& lines)
{
    std::string text;
    for (const wxString& line : lines)
        text += line.utf8_string() + "\n";
    return text;
}

// Returns deterministic pseudo-random bytes: the same size and seed always give the same bytes,
// and different seeds give different trees. This lets tests compare restored files with what they
// wrote without keeping copies.
std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so the step is well defined for every seed.
        seed = seed * 1103515245u + 12345u;
        // The shift keeps the state's higher bits, which vary more than the low ones. The cast to
        // char keeps the low eight of those, bits 23 to 30.
        c = static_cast<char>(seed >> 23);
    }
    return bytes;
}

// Every file entry of an archive, name -> content.
std::map<wxString, std::string> ArchiveEntries(const wxString& archive)
{
    // Reads the archive with wxWidgets' own zip reader, not the engine's, so the checks do not
    // depend on the code under test.
    std::map<wxString, std::string> entries;
    wxFFileInputStream file(archive);
    wxZipInputStream zip(file);
    // The unique_ptr owns each entry, and reset frees the previous one when the next is read. The
    // loop ends when GetNextEntry returns null at the end of the archive.
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        // Folder entries carry no content and would only get in the way of the map comparisons.
        if (entry->IsDir())
            continue;
        std::string content;
        char buffer[65536];
        // Reads until a read returns nothing. The 64 KiB buffer keeps memory flat for large
        // entries.
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            content.append(buffer, zip.LastRead());
        // Names are keyed in Unix form, so "a/b/c/deep.bin" matches the source map's keys. If two
        // entries share a name, the later one wins.
        entries[entry->GetName(wxPATH_UNIX)] = content;
    }
    return entries;
}

// Attribute texts as they stand in the manifest, compared as strings: an unreadable file's size is
// the text "-1".
struct ManifestRecord {
    wxString checksum;
    wxString size;
};

// The "File" records of a manifest, name -> record, and its creation date.
wxDateTime ParsedIso(const wxString& text)
{
    wxDateTime when;
    // On a parse failure the expectation fails and the caller gets an invalid wxDateTime, so a
    // later comparison fails as well.
    EXPECT_TRUE(when.ParseISOCombined(text, 'T')) << text;
    return when;
}

// Fills created from the Date attribute of DateTime's first child, if the manifest has one and the
// caller passed a pointer. A malformed manifest fails the Load expectation and gives an empty map.
std::map<wxString, ManifestRecord> ManifestRecords(const std::string& manifest, wxString* created = nullptr)
{
    std::map<wxString, ManifestRecord> records;
    wxMemoryInputStream stream(manifest.data(), manifest.size());
    wxXmlDocument document;
    EXPECT_TRUE(document.Load(stream, "UTF-8"));
    // Only the root's direct children are visited; File records nested deeper are not read. A
    // document without a root yields no records.
    for (wxXmlNode* child = document.GetRoot() ? document.GetRoot()->GetChildren() : nullptr; child;
         child = child->GetNext()) {
        if (child->GetName() == "File")
            records[child->GetAttribute("name")] = {child->GetAttribute("checksum"), child->GetAttribute("size")};
        if (child->GetName() == "DateTime" && created && child->GetChildren())
            *created = child->GetChildren()->GetAttribute("Date");
    }
    return records;
}

// Builds on the engine fixture with the restore prompts replaced. Each restore is then answered by
// AnsweringPrompts and lands under the test root's "restored" folder, in a subfolder named after
// the job.
class FullBackupRestoreTest : public quorvel::test::EngineFixture {
protected:
    void SetUp() override
    {
        // The base fixture runs first, so the test root and the Manager exist before the prompts
        // are installed and PathOf is used.
        EngineFixture::SetUp();
        // The handle keeps the fake installed until TearDown uninstalls it, which happens before
        // the base fixture is torn down, the reverse of SetUp.
        promptsInstalled = Installed<RestorePrompts>(prompts);
        prompts.folder = PathOf("restored");
        // A raw pointer owned by the Manager, valid for as long as the fixture's Manager lives.
        engine = Manager::Instance()->GetBackupEngine();
    }

    void TearDown() override
    {
        promptsInstalled.Uninstall();
        EngineFixture::TearDown();
    }

    // A tree with nested folders, an empty file, odd names and a binary file;
    // returns the relative names and contents of what a plain job stores.
    std::map<wxString, std::string> MakeSource(const wxString& source)
    {
        // Seven files: one empty, one of 300000 bytes three folders down, a folder with a space,
        // non-ASCII names, a hidden folder and an .mp3. The filter tests count on this set: four
        // of the names end in .txt.
        const std::map<wxString, std::string> files = {
            {"top.txt", "top level"},
            {"empty.dat", ""},
            {"a/b/c/deep.bin", Pattern(300000, 1)},
            {"with space/name with spaces.txt", "spaces"},
            {wxString::FromUTF8("d\xc3\xa9j\xc3\xa0/\xe6\x97\xa5\xe6\x9c\xac \xc3\xbc.txt"), "unicode"},
            {".hidden/dot.txt", "hidden"},
            {"music/song.mp3", Pattern(5000, 2)},
        };
        for (const auto& file : files)
            quorvel::test::WriteBytes(source + file.first, file.second);
        return files;
    }

    Job ListedJob(const wxString& title)
    {
        // MakeJob only builds the job; it is added to the job list here, so the catalogue and
        // status can be read back with FindJob.
        Job job = MakeJob(title);
        // The job list outlives a test: an earlier test of the process may
        // have listed a job of the same title.
        Manager::Instance()->GetJobManager()->DeleteJob(-1, job);
        // Adding fails if a job of that title is still listed, which the delete just above rules
        // out.
        EXPECT_TRUE(Manager::Instance()->GetJobManager()->AddToJobsList(job)) << title;
        return job;
    }

    // Tests that write large sources pass the amount of work on, as BackUp does with the source's
    // total size.
    bool WaitForIdle(uint64_t bytesOfWork = 0) { return WaitForEngineIdle(bytesOfWork); }

    wxArrayString ArchivesOf(const Job& job) const
    {
        wxArrayString found;
        // Archives live in the "Quorvel" folder under the destination, in a subfolder named after
        // the job.
        const wxString folder = job.GetDestination() + "Quorvel/" + job.GetTitle() + "/";
        // A job that never wrote anything has no folder, which gives an empty list rather than an
        // error.
        if (wxDirExists(folder))
            wxDir::GetAllFiles(folder, &found, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        // Archive names share a prefix and end in a year-to-second stamp, so sorting them by name
        // puts them in time order. This is why BackUp takes Last() as the newest archive.
        found.Sort();
        return found;
    }

    JobStatus StatusOf(const Job& job) const
    {
        // Reads the listed copy of the job, because the engine updates the job list and not the
        // test's own Job value.
        return Manager::Instance()->GetJobManager()->FindJob(job).GetStatus();
    }

    size_t CatalogueSize(const Job& job) const
    {
        return Manager::Instance()->GetJobManager()->FindJob(job).GetBackups().size();
    }

    wxString BackUp(const Job& job)
    {
        // Starts a full backup of the job, waits for the engine to go idle, then returns the
        // newest archive, or an empty string if none was made.
        engine->CreateFullBackup(job);
        EXPECT_TRUE(WaitForIdle(wxDir::GetTotalSize(job.GetSource()).GetValue()));
        const wxArrayString archives = ArchivesOf(job);
        return archives.empty() ? wxString() : archives.Last();
    }

    // Every file below `folder`, relative name -> content.
    std::map<wxString, std::string> TreeOf(const wxString& folder) const
    {
        std::map<wxString, std::string> tree;
        wxArrayString files;
        // wxDIR_DIRS makes the listing recurse; only files are returned, so empty folders never
        // show up in the map.
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        for (const wxString& file : files)
            tree[RelativePath(folder, file)] = ReadBytes(file);
        return tree;
    }

    // A source whose walk meets a stored file in a subfolder, an excluded
    // folder, an excluded file, two files that are gone before the archive
    // reads them ("early.txt", "late.txt") and one that grows in between
    // ("a.txt").
    Job JobWithFilesThatGoAway(const wxString& title)
    {
        // Not removed from the job list first, so each title passed here must be unused.
        Job job = MakeJob(title);
        const wxString source = job.GetSource();
        for (const char* name : {"keep/sub.txt", "tmp/x.txt", "a.txt", "early.txt", "late.txt", "skip.mp3"})
            quorvel::test::WriteBytes(source + name, std::string("content of ") + name);
        // The excluded folder and the excluded file still show up in the walk's lines, which
        // AFullBackupLogsTheTextOfEachStepInOrder relies on.
        job.SetExcludedFileFilter(".mp3");
        job.AddExcludedFolder(source + "tmp/");
        Manager::Instance()->GetJobManager()->AddToJobsList(job);
        // The hook runs on each log line of the fixture's windows, including lines written while
        // the backup runs. Both the removals and the growth happen before the hook returns.
        factory.onLine = [this, source](const wxString& line) {
            {
                // The lock is needed because lines are appended here while the backup runs, and
                // tests read logged under the same lock.
                std::lock_guard<std::mutex> lock(loggedMutex);
                logged.push_back(line);
            }
            // A file is handed to the archive just after its line: these
            // change before the archive reads them, whenever that is.
            if (line == "Found: \"early.txt\".")
                wxRemoveFile(source + "early.txt");
            if (line == "Found: \"late.txt\".")
                wxRemoveFile(source + "late.txt");
            if (line == "Found: \"a.txt\".")
                quorvel::test::WriteBytes(source + "a.txt", "grown after it was found");
        };
        return job;
    }

    // The log lines (not the task texts) of the jobs made by
    // JobWithFilesThatGoAway, in order.
    std::vector<wxString> logged;
    // Guards logged between the hook and the test body.
    std::mutex loggedMutex;

    // The lines the restore of `archive` leaves in the job's log window.
    std::vector<wxString> RestoreLines(Job& job, const wxString& archive)
    {
        // The folder comes from the fake prompts, so this writes into prompts.folder plus the
        // job's title.
        engine->RestoreFullBackupFile(job, archive);
        EXPECT_TRUE(WaitForIdle());
        // Copied into a vector so that tests can index, search and compare the lines with back().
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        return std::vector<wxString>(lines.begin(), lines.end());
    }

    static bool HasLine(const std::vector<wxString>& lines, const wxString& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Declared before promptsInstalled, so the prompts are built before they are installed and
    // outlive the handle.
    AnsweringPrompts prompts;
    Installed<RestorePrompts> promptsInstalled;
    BackupEngine* engine = nullptr;
};

}  // namespace

TEST_F(FullBackupRestoreTest, ABackedUpTreeRestoresByteForByte)
{
    Job job = ListedJob("Docs");
    std::map<wxString, std::string> expected = MakeSource(job.GetSource());

    const wxString archive = BackUp(job);
    ASSERT_FALSE(archive.empty());
    // A full backup's archive is named "_f", the job title, then the start time from year to
    // second.
    EXPECT_TRUE(wxRegEx("/destination/Quorvel/Docs/_fDocs_[0-9]{4}(-[0-9]{2}){5}\\.zip$").Matches(archive))
        << archive;
    // Exactly one file in the job's folder: whatever the backup wrote while working is gone once
    // it is done.
    EXPECT_EQ(ArchivesOf(job).size(), 1u) << "no temporary file is left beside the archive";
    // Runs the external unzip in test mode, quietly, to check every entry's CRC independently of
    // the engine. Exit status 0 means the archive is intact.
    EXPECT_EQ(std::system(("unzip -tqq '" + archive.utf8_string() + "' > /dev/null").c_str()), 0);
    EXPECT_FALSE(wxFileExists(job.GetSource() + ".quorvelinfo")) << "the source is never written to";
    EXPECT_EQ(CatalogueSize(job), 1u);
    // The catalogue maps a date to a pair whose first member is the archive's path.
    EXPECT_EQ(Manager::Instance()->GetJobManager()->FindJob(job).GetBackups().begin()->second.first, archive);
    EXPECT_EQ(StatusOf(job), JobStatusDisabled);

    // The restore is given the listed job, the same one the catalogue was read from.
    Job restoring = Manager::Instance()->GetJobManager()->FindJob(job);
    engine->RestoreFullBackupFile(restoring, archive);
    ASSERT_TRUE(WaitForIdle());
    // The restore lands in a folder named after the job inside the folder the prompts chose.
    std::map<wxString, std::string> restored = TreeOf(prompts.folder + "/Docs/");
    // The archive's manifest is restored with the files and is taken out before the comparison
    // with the source.
    ASSERT_EQ(restored.count(".quorvelinfo"), 1u) << "the restored folder keeps the manifest";
    restored.erase(".quorvelinfo");
    EXPECT_EQ(restored, expected);
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    EXPECT_TRUE(LogWindowOf(job)->GetLogLines().back() == "Performing post-backup actions.");
}

// Files come back with their permission bits (set-id and sticky bits left
// out) and modification times, from a restore and from unzip alike;
// folders keep the default mode.
TEST_F(FullBackupRestoreTest, ModesAndTimesComeBackFromARestoreAndFromUnzip)
{
    Job job = ListedJob("Stamped");
    const wxString source = job.GetSource();
    // The set-id file and the read-only one test that the restore neither keeps the special bits
    // nor fails on a file it cannot write again.
    const struct {
        const char* name;
        unsigned mode;
        int64_t modified;
    } files[] = {
        {"run.sh", 0755, 1000000001},         {"private.txt", 0600, 1100000002},
        {"group/shared.txt", 0640, 1200000003}, {"tools/setuid", 04755, 1300000004},
        {"read-only.txt", 0444, 978307205},   {"empty.txt", 0604, 1400000006},
    };
    for (const auto& file : files)
        quorvel::test::WriteStamped(source + file.name, std::string("content of ") + file.name, file.mode,
                                    file.modified);
    // The folder's mode is changed after its files were written into it. The folder's own checks
    // below use 0700, not the files' modes.
    ASSERT_EQ(::chmod((source + "group").fn_str(), 0700), 0);
    struct stat group {};
    ASSERT_EQ(::stat((source + "group").fn_str(), &group), 0);
    // Taken after the last write into the folder, so it is the folder's final modification time.
    // chmod changes only the change time, not this one.
    const int64_t groupTime = group.st_mtim.tv_sec;
    // AsRestored turns the source's modes into what a restore is expected to produce. The same
    // expectation serves both the engine's restore and unzip.
    const quorvel::test::StampedTree expected = quorvel::test::AsRestored(quorvel::test::StampedTreeOf(source));

    const wxString archive = BackUp(job);
    ASSERT_FALSE(archive.empty());
    engine->RestoreFullBackupFile(job, archive);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    const wxString restored = prompts.folder + "/Stamped/";
    quorvel::test::StampedTree tree = quorvel::test::StampedTreeOf(restored);
    EXPECT_EQ(tree.erase(".quorvelinfo"), 1u);
    quorvel::test::ExpectSameStampedTree(tree, expected);

    // Extracting with the external unzip shows that the modes and times are stored in the archive
    // in a form other tools read, not only the engine.
    const wxString unzipped = PathOf("unzipped/");
    ASSERT_EQ(std::system(("unzip -qq '" + archive.utf8_string() + "' -d '" + unzipped.utf8_string() + "'").c_str()),
              0);
    tree = quorvel::test::StampedTreeOf(unzipped);
    EXPECT_EQ(tree.erase(".quorvelinfo"), 1u);
    quorvel::test::ExpectSameStampedTree(tree, expected);

    // The folder too, from both.
    for (const wxString& folder : {restored, unzipped}) {
        struct stat status {};
        ASSERT_EQ(::stat((folder + "group").fn_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
        EXPECT_EQ(status.st_mtim.tv_sec, groupTime) << folder;
    }
}

TEST_F(FullBackupRestoreTest, TheJobsFiltersSelectTheSameFilesOnRestore)
{
    Job job = MakeJob("Filtered");
    // Starts from all seven files, then drops the four that the filters below must leave out.
    std::map<wxString, std::string> expected = MakeSource(job.GetSource());
    // The .mp3 and .bin filters remove song.mp3 and deep.bin. The named file and the excluded
    // folder remove two more, leaving three files to compare.
    job.SetExcludedFileFilter(".mp3,.bin");
    job.AddExcludedFile(job.GetSource() + "top.txt");
    job.AddExcludedFolder(job.GetSource() + "with space/");
    Manager::Instance()->GetJobManager()->AddToJobsList(job);
    for (const char* gone : {"music/song.mp3", "a/b/c/deep.bin", "top.txt", "with space/name with spaces.txt"})
        expected.erase(gone);

    const wxString archive = BackUp(job);
    ASSERT_FALSE(archive.empty());
    engine->RestoreFullBackupFile(job, archive);
    ASSERT_TRUE(WaitForIdle());
    std::map<wxString, std::string> restored = TreeOf(prompts.folder + "/Filtered/");
    restored.erase(".quorvelinfo");
    EXPECT_EQ(restored, expected);

    // A second job with only an include filter, over the same tree.
    Job included = MakeJob("Included");
    MakeSource(included.GetSource());
    included.SetIncludedFileFilter(".txt");
    Manager::Instance()->GetJobManager()->AddToJobsList(included);
    engine->RestoreFullBackupFile(included, BackUp(included));
    ASSERT_TRUE(WaitForIdle());
    restored = TreeOf(prompts.folder + "/Included/");
    restored.erase(".quorvelinfo");
    for (const auto& file : restored)
        EXPECT_TRUE(file.first.EndsWith(".txt")) << file.first;
    // Four of MakeSource's names end in .txt: top.txt, the one with spaces, the non-ASCII one and
    // .hidden/dot.txt. Every one of them has to come back.
    EXPECT_EQ(restored.size(), 4u);
}

TEST_F(FullBackupRestoreTest, ANewArchiveTakesASecondNoArchiveOfAnyKindOfTheJobCarries)
{
    Job job = ListedJob("Kinds");
    const wxString folder = job.GetBackupFolder();
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL));
    // 2017-01-09 08:05:03, the same second the first archive below is stamped with.
    const wxDateTime fixed(9, wxDateTime::Jan, 2017, 8, 5, 3);
    // One archive of each kind at successive seconds: every kind looks past them all.
    quorvel::test::WriteBytes(folder + "_dKinds_2017-01-09-08-05-03.zip", "differential");
    quorvel::test::WriteBytes(folder + "_iKinds_2017-01-09-08-05-04.zip", "incremental");
    quorvel::test::WriteBytes(folder + "_fKinds_2017-01-09-08-05-05.zip", "full");
    // The kinds share one sequence of seconds: a name is free only if no archive of any kind for
    // this title holds that second.
    for (const char* kind : {"_f", "_d", "_i"}) {
        SCOPED_TRACE(kind);
        wxDateTime stamped;
        EXPECT_EQ(BackupEngine::NewArchivePath(folder, kind, "Kinds", fixed, &stamped),
                  folder + kind + "Kinds_2017-01-09-08-05-06.zip");
        // The stamp written back matches the name, so the manifest and catalogue can carry the
        // second the file was actually named for.
        EXPECT_EQ(stamped, fixed + wxTimeSpan::Seconds(3));
    }
    // Another job's archives take nothing from this one.
    wxDateTime stamped;
    // Archives of Kinds do not count for Other, which gets the fixed second itself.
    EXPECT_EQ(BackupEngine::NewArchivePath(folder, "_f", "Other", fixed, &stamped),
              folder + "_fOther_2017-01-09-08-05-03.zip");
}

TEST_F(FullBackupRestoreTest, TwoBackupsInOneSecondKeepTwoArchives)
{
    Job job = ListedJob("Twice");
    MakeSource(job.GetSource());
    const wxString folder = job.GetBackupFolder();

    // A name taken when a backup starts: the next free second.
    const wxDateTime fixed(9, wxDateTime::Jan, 2017, 8, 5, 3);
    wxDateTime stamped;
    // No archive of Twice is in the folder yet, so the fixed second is taken as it is.
    const wxString taken = BackupEngine::NewArchivePath(folder, "_f", "Twice", fixed, &stamped);
    EXPECT_EQ(taken, folder + "_fTwice_2017-01-09-08-05-03.zip");
    EXPECT_EQ(stamped, fixed);
    quorvel::test::WriteBytes(taken, "taken");
    // With :03 taken on disk, the same call moves on by one second.
    EXPECT_EQ(BackupEngine::NewArchivePath(folder, "_f", "Twice", fixed, &stamped),
              folder + "_fTwice_2017-01-09-08-05-04.zip");
    EXPECT_EQ(stamped, fixed + wxTimeSpan::Second());
    wxRemoveFile(taken);

    // A name taken while the backup is written, as another process's backup
    // of the same second does: the backup commits at the next free second,
    // and its manifest and catalogue entry carry that second.
    const wxString first = BackUp(job);
    wxString clash;
    // Runs once, at the first file the second backup adds, while its archive still has a temporary
    // name.
    LogWindowOf(job)->onLine = [&](const wxString& line) {
        if (!clash.empty() || !line.StartsWith("Adding file to full backup"))
            return;
        wxArrayString partial;
        // While the backup is written, the job's folder holds exactly one file matching
        // "*.partial-*".
        wxDir::GetAllFiles(folder, &partial, "*.partial-*", wxDIR_FILES);
        ASSERT_EQ(partial.size(), 1u);
        // Cutting the name at its last dot drops the ".partial-" part and gives the name the
        // archive is about to be committed under.
        clash = partial[0].BeforeLast('.');
        // Writes that name first, as another process committing in the same second would.
        quorvel::test::WriteBytes(clash, "another process's archive");
    };
    const wxString second = BackUp(job);
    ASSERT_FALSE(clash.empty());
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    // The other process's file is not overwritten.
    EXPECT_EQ(ReadBytes(clash), "another process's archive");
    // The three files are the first archive, the clashing file and the second backup's archive.
    // The clashing file is not catalogued, so the catalogue holds two entries.
    EXPECT_EQ(ArchivesOf(job).size(), 3u);
    ASSERT_EQ(CatalogueSize(job), 2u);

    const wxArrayString archives = ArchivesOf(job);
    EXPECT_EQ(archives[0], first);
    // Sorting by name puts the clash between the two: it is newer than the first archive and older
    // than the second backup's final name.
    EXPECT_EQ(archives[1], clash);
    const wxString committed = archives[2];
    EXPECT_EQ(second, committed);
    wxString created;
    ManifestRecords(ArchiveEntries(committed)[".quorvelinfo"], &created);
    // TimestampName of the manifest's creation date gives back the committed name, so the name and
    // the manifest agree on the second.
    EXPECT_EQ(committed, folder + "_fTwice_" + TimestampName(ParsedIso(created)) + ".zip");
    bool catalogued = false;
    const Job listed = Manager::Instance()->GetJobManager()->FindJob(job);
    for (const auto& entry : listed.GetBackups())
        catalogued = catalogued || (entry.second.first == committed && entry.first.FormatISOCombined('T') == created);
    EXPECT_TRUE(catalogued) << created;
}

TEST_F(FullBackupRestoreTest, TheManifestSaysExactlyWhatTheArchiveHolds)
{
    Job job = JobWithFilesThatGoAway("Vanishing");
    const wxString archive = BackUp(job);
    ASSERT_FALSE(archive.empty());
    // Not everything was stored: the job shows Warnings, and so does the
    // notification, with the count.
    EXPECT_EQ(StatusOf(job), JobStatusWarnings);
    ASSERT_FALSE(Notifications().empty());
    EXPECT_TRUE(Notifications().back().Contains("Full Backup Creation Completed with Warnings"))
        << Notifications().back();
    EXPECT_TRUE(Notifications().back().EndsWith("Reason: Files that could not be read: 2.")) << Notifications().back();

    std::map<wxString, std::string> entries = ArchiveEntries(archive);
    const std::map<wxString, ManifestRecord> records = ManifestRecords(entries[".quorvelinfo"]);
    entries.erase(".quorvelinfo");
    // a.txt is stored with the content it had when the archive read it, not the content it had
    // when the walk found it.
    EXPECT_EQ(entries, (std::map<wxString, std::string>{{"keep/sub.txt", "content of keep/sub.txt"},
                                                        {"a.txt", "grown after it was found"}}));
    // Four records: the two stored files and the two that went away. Excluded files get no record
    // at all.
    ASSERT_EQ(records.size(), 4u);
    for (const auto& [name, record] : records) {
        SCOPED_TRACE(name);
        const auto stored = entries.find(name);
        if (stored == entries.end()) {
            EXPECT_EQ(record.checksum, "unreadable");
            EXPECT_EQ(record.size, "-1");
            continue;
        }
        // The entry is copied to a file so that its checksum comes from the program's own
        // FileCrc32, the function the manifest is checked against.
        const wxString copy = PathOf("entry");
        quorvel::test::WriteBytes(copy, stored->second);
        // For stored files, the checksum and size describe the bytes that are in the archive.
        EXPECT_EQ(record.checksum, FileCrc32(copy));
        EXPECT_EQ(record.size, wxString::Format("%zu", stored->second.size()));
    }
    EXPECT_EQ(records.at("early.txt").checksum, "unreadable");
    EXPECT_EQ(records.at("late.txt").checksum, "unreadable");
}

// Every text a full backup logs, in the order of its steps, against the
// texts the program is meant to show.
TEST_F(FullBackupRestoreTest, AFullBackupLogsTheTextOfEachStepInOrder)
{
    Job job = JobWithFilesThatGoAway("Logged");
    ASSERT_FALSE(BackUp(job).empty());

    const struct {
        const char* text;
        const char* value;
    } expected[] = {
        {"Performing pre-backup actions.", nullptr},
        {"Full backup starting.", nullptr},
        {"Performing backup source analysis.", nullptr},
        {"Searching directory.", nullptr},
        {"Found: \"%s\".", "keep/sub.txt"},
        {"Folder excluded: \"%s\" .", "tmp/"},
        {"Found: \"%s\".", "a.txt"},
        {"Found: \"%s\".", "early.txt"},
        {"Found: \"%s\".", "late.txt"},
        {"File excluded: \"%s\" .", "skip.mp3"},
        {"Search complete. Found %s files.", "5"},
        {"Adding file to full backup: \"%s\".", "keep/sub.txt"},
        {"Adding file to full backup: \"%s\".", "a.txt"},
        {"File could not be read: \"%s\".", "early.txt"},
        {"File could not be read: \"%s\".", "late.txt"},
        {"Adding file to full backup: \"%s\".", ".quorvelinfo"},
        {"Files that could not be read: %s.", "2"},
        {"Full backup completed with warnings: what could not be read is not in it.", nullptr},
        {"Performing post-backup actions.", nullptr},
    };
    std::vector<wxString> lines;
    // Entries with a value are run through Format. "Found: \"%s\"." with "a.txt" becomes the exact
    // line the hook saw.
    for (const auto& line : expected)
        lines.push_back(line.value ? wxString::Format(line.text, line.value) : wxString(line.text));
    std::lock_guard<std::mutex> lock(loggedMutex);
    // The lock is held for the comparison, though the backup is idle by now.
    EXPECT_EQ(logged, lines);
}

// The archive is written while the source is walked; its lines still all
// follow the walk's, in the walk's order.
TEST_F(FullBackupRestoreTest, TheWalksLinesAllComeBeforeTheArchivesOnALargerTree)
{
    Job job = ListedJob("Overlapped");
    std::vector<wxString> names;
    // Six folders of fifty files each, 300 in all. Sizes grow by 97 bytes from 2000, and each file
    // has its own seed, so no two files are alike.
    for (int folder = 0; folder < 6; ++folder) {
        for (int file = 0; file < 50; ++file) {
            const wxString name = wxString::Format("d%d/f%02d.txt", folder, file);
            // "%02d" keeps names such as f05 before f10, so the creation order is also the order
            // of the names.
            quorvel::test::WriteBytes(job.GetSource() + name, Pattern(2000 + 97 * file, folder * 100 + file));
            names.push_back(name);
        }
    }
    factory.onLine = [this](const wxString& line) {
        std::lock_guard<std::mutex> lock(loggedMutex);
        logged.push_back(line);
    };
    ASSERT_FALSE(BackUp(job).empty());
    // Cleared so that later log lines do not keep growing logged.
    factory.onLine = nullptr;

    std::lock_guard<std::mutex> lock(loggedMutex);
    const std::vector<wxString> lines = logged;
    std::vector<wxString> found;
    std::vector<wxString> added;
    // The markers start past the end of lines, so a missing line makes the checks below fail
    // rather than pass by chance.
    size_t lastFound = 0;
    size_t firstAdded = lines.size();
    size_t searchComplete = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        wxString name;
        if (lines[i].StartsWith("Found: \"", &name)) {
            found.push_back(name.BeforeLast('"'));
            lastFound = i;
        } else if (lines[i].StartsWith("Adding file to full backup: \"", &name)) {
            added.push_back(name.BeforeLast('"'));
            firstAdded = std::min(firstAdded, i);
        } else if (lines[i] == "Search complete. Found 301 files.") {
            searchComplete = i;
        }
    }
    EXPECT_EQ(found, names);
    // The manifest is added after all 300 source files.
    names.push_back(".quorvelinfo");
    EXPECT_EQ(added, names);
    EXPECT_LT(lastFound, searchComplete);
    // The first added file comes straight after the search summary: no Adding line is written
    // while the walk is still going.
    EXPECT_EQ(searchComplete + 1, firstAdded) << Joined(lines);
    EXPECT_EQ(lines.back(), "Performing post-backup actions.");
}

// A file that cannot be read when the archive comes to it (gone, or no
// longer readable, after the walk found it) is recorded as not stored,
// logged and counted; the backup completes and the rest restores exactly.
TEST_F(FullBackupRestoreTest, AFileUnreadableOnceFoundIsRecordedAndCountedAndTheRestRestores)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job job = MakeJob("Unreadable");
    const wxString source = job.GetSource();
    std::map<wxString, std::string> expected = MakeSource(source);
    // Three files that the walk will find and that then become unreadable: one removed, two with
    // all permissions taken away.
    for (const char* name : {"gone.txt", "locked.txt", "sub/locked too.txt"})
        quorvel::test::WriteBytes(source + name, name);
    // Removed first and added again, so a job of the same title from an earlier test cannot stand
    // in for this one.
    Manager::Instance()->GetJobManager()->DeleteJob(-1, job);
    ASSERT_TRUE(Manager::Instance()->GetJobManager()->AddToJobsList(job));
    factory.onLine = [source](const wxString& line) {
        if (line == "Found: \"gone.txt\".")
            wxRemoveFile(source + "gone.txt");
        if (line == "Found: \"locked.txt\".")
            ::chmod(wxString(source + "locked.txt").fn_str(), 0);
        if (line == "Found: \"sub/locked too.txt\".")
            ::chmod(wxString(source + "sub/locked too.txt").fn_str(), 0);
    };
    const wxString archive = BackUp(job);
    // Cleared before any assertion can return, so later backups are not affected by the hook.
    factory.onLine = nullptr;
    ASSERT_FALSE(archive.empty());
    ASSERT_FALSE(Notifications().empty());
    EXPECT_TRUE(Notifications().back().Contains("Full Backup Creation Completed with Warnings")) << Notifications().back();
    const std::list<wxString> logLines = LogWindowOf(job)->GetLogLines();
    const std::vector<wxString> lines(logLines.begin(), logLines.end());
    for (const char* name : {"gone.txt", "locked.txt", "sub/locked too.txt"})
        EXPECT_TRUE(HasLine(lines, wxString::Format("File could not be read: \"%s\".", name))) << name;
    EXPECT_TRUE(HasLine(lines, "Files that could not be read: 3.")) << Joined(lines);

    std::map<wxString, std::string> entries = ArchiveEntries(archive);
    const std::map<wxString, ManifestRecord> records = ManifestRecords(entries[".quorvelinfo"]);
    entries.erase(".quorvelinfo");
    // The archive holds exactly the seven MakeSource files: nothing for the three unreadable ones.
    EXPECT_EQ(entries, expected);
    // Ten records: the seven stored files plus one for each unreadable file.
    EXPECT_EQ(records.size(), expected.size() + 3);
    for (const char* name : {"gone.txt", "locked.txt", "sub/locked too.txt"}) {
        ASSERT_EQ(records.count(name), 1u) << name;
        EXPECT_EQ(records.at(name).checksum, "unreadable");
        EXPECT_EQ(records.at(name).size, "-1");
    }

    Job restoring = Manager::Instance()->GetJobManager()->FindJob(job);
    engine->RestoreFullBackupFile(restoring, archive);
    ASSERT_TRUE(WaitForIdle());
    std::map<wxString, std::string> restored = TreeOf(prompts.folder + "/Unreadable/");
    restored.erase(".quorvelinfo");
    // The restore brings back the seven files, and nothing is written for the three unreadable
    // ones.
    EXPECT_EQ(restored, expected);
}

// A cancel while the source is still being walked stops the walk and the
// archive's writing at once and leaves nothing behind.
TEST_F(FullBackupRestoreTest, ACancelDuringTheWalkLeavesNoArchive)
{
    Job job = ListedJob("Cancelled walk");
    // 200 files of 3000 bytes each, enough that the walk is still running when it reaches file100.
    for (int i = 0; i < 200; ++i)
        quorvel::test::WriteBytes(job.GetSource() + wxString::Format("file%03d.bin", i), Pattern(3000, i));

    // The walk is held at a file in its middle until the cancel has taken
    // the record (and interrupted the worker).
    std::atomic<bool> reached{false};
    std::atomic<int> foundAfter{0};
    // Called on the worker's log line, so the wait below holds the walk. It ends once the active
    // count drops to 0 or the wait limit passes.
    factory.onLine = [&](const wxString& line) {
        // reached is set only after this check on file100's own line, so that line is not counted:
        // any count here means the walk went on.
        if (reached && line.StartsWith("Found: "))
            ++foundAfter;
        if (line == "Found: \"file100.bin\".") {
            reached = true;
            const auto limit = std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit();
            while (engine->GetActiveOperationCount() != 0 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    engine->CreateFullBackup(job);
    // Runs the event loop, and the cancel is sent only once the walk is held at file100.
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return reached.load(); }));
    engine->CancelOperation(LogWindowOf(job));
    ASSERT_TRUE(WaitForIdle());
    factory.onLine = nullptr;
    EXPECT_EQ(foundAfter.load(), 0) << "the walk stops at its next file";
    // The archive's removal is polled until the folder is empty, within the event loop's limit.
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return ArchivesOf(job).empty(); }));
    EXPECT_EQ(CatalogueSize(job), 0u);
    for (const wxString& line : LogWindowOf(job)->GetLogLines()) {
        EXPECT_FALSE(line.StartsWith("Search complete.")) << line;
        EXPECT_FALSE(line.StartsWith("Adding file to full backup")) << line;
    }
}

TEST_F(FullBackupRestoreTest, AMissingSourceEndsFailedWithoutAnArchive)
{
    Job job = ListedJob("Gone");
    // The source folder is removed before the backup starts, so the engine's first access to it
    // fails.
    wxFileName::Rmdir(job.GetSource());
    engine->CreateFullBackup(job);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_TRUE(ArchivesOf(job).empty());
    // The failure is the first log line, and it names the source path and the system's error text.
    EXPECT_EQ(LogWindowOf(job)->GetLogLines().front(),
              "Full backup aborted: Could not access Job folder \"" + job.GetSource() + "\" (No such file or directory).");
}

TEST_F(FullBackupRestoreTest, AFailedArchiveWriteEndsFailedAndLeavesNothing)
{
    struct Case {
        const char* name;
        std::function<void(Job&)> spoil;
    };
    const std::vector<Case> cases = {
        {"destination is a file", [&](Job& job) { quorvel::test::WriteBytes(job.GetDestination() + "Quorvel", "x"); }},
        {"disk full", [&](Job& job) { quorvel::test::WriteBytes(job.GetSource() + "big.bin", Pattern(3000000, 9)); }},
    };
    // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of the signal
    // ending the test process.
    signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Titles come from the case name: "destination is a file" starts with "de" and gives
        // "Spoiled A"; "disk full" gives "Spoiled B".
        Job job = MakeJob(wxString("Spoiled ") + (c.name[0] == 'd' && c.name[1] == 'e' ? "A" : "B"));
        // Each case gets its own destination, so one case's leftovers cannot affect the other.
        job.SetDestination(PathOf(wxString("dest-") + job.GetTitle()));
        MakeSource(job.GetSource());
        c.spoil(job);
        Manager::Instance()->GetJobManager()->AddToJobsList(job);

        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        if (wxString(c.name) == "disk full") {
            rlimit small = previous;
            // Only the soft limit is lowered; the hard limit is kept, so the previous limit can be
            // set back.
            small.rlim_cur = 1000000;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        engine->CreateFullBackup(job);
        const bool idle = WaitForIdle();
        // The limit is set back before the assertion, so a failed wait cannot leave the process
        // under the small limit.
        setrlimit(RLIMIT_FSIZE, &previous);
        ASSERT_TRUE(idle);

        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_EQ(CatalogueSize(job), 0u);
        wxArrayString left;
        // In the first case "Quorvel" is a file, not a folder, so the listing is skipped and
        // nothing is found.
        if (wxDirExists(job.GetDestination() + "Quorvel"))
            wxDir::GetAllFiles(job.GetDestination() + "Quorvel", &left, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        EXPECT_TRUE(left.empty()) << (left.empty() ? wxString() : left[0]);
        EXPECT_NE(LogWindowOf(job)->GetLogLines().back(), "Performing post-backup actions.");
    }
}

TEST_F(FullBackupRestoreTest, ACancelInTheMiddleLeavesNoArchiveAndNoCatalogueEntry)
{
    Job job = ListedJob("Cancelled");
    // 100 files of 1000 bytes: the cancel must land between the first added file and the last.
    for (int i = 0; i < 100; ++i)
        quorvel::test::WriteBytes(job.GetSource() + wxString::Format("file%03d.bin", i), Pattern(1000, i));

    // The worker is held at its first file until the cancel has taken its
    // record (and interrupted it), so the cancel lands in the middle however
    // slow the machine. It is held inside the logger, so the cancel's own
    // log lines wait for it: it cannot wait for the whole cancel.
    std::atomic<int> added{0};
    factory.onLine = [&](const wxString& line) {
        // Only the first Adding line holds the worker. Later lines pass straight through and go on
        // counting.
        if (line.StartsWith("Adding file to full backup") && ++added == 1) {
            const auto limit = std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit();
            while (engine->GetActiveOperationCount() != 0 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    engine->CreateFullBackup(job);
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return added > 0; }));
    engine->CancelOperation(LogWindowOf(job));
    ASSERT_TRUE(WaitForIdle());
    // Fewer than 100 files were added, so the cancel stopped the writing before the end.
    EXPECT_LT(added.load(), 100);
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return ArchivesOf(job).empty(); }));
    EXPECT_EQ(CatalogueSize(job), 0u);
    EXPECT_NE(LogWindowOf(job)->GetLogLines().back(), "Full backup completed successfully.");
}

TEST_F(FullBackupRestoreTest, DamagedArchivesRestoreAsFailuresThatSayWhatIsWrong)
{
    Job job = ListedJob("Damaged");
    MakeSource(job.GetSource());
    const wxString archive = BackUp(job);
    const std::string whole = ReadBytes(archive);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string flipped = whole;
    // Finds top.txt's content in the raw archive bytes; the assertion shows that small files are
    // stored so that their text can be found.
    const size_t at = whole.find("top level");
    ASSERT_NE(at, std::string::npos) << "small files are stored readable enough to find";
    // Flipping 0x20 changes the case of an ASCII letter: 't' (0x74) becomes 'T' (0x54). The
    // entry's data then no longer matches its CRC.
    flipped[at] ^= 0x20;
    const std::vector<Case> cases = {
        {"flipped", flipped},
        {"truncated", whole.substr(0, whole.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString copy = PathOf(wxString(c.name) + ".zip");
        quorvel::test::WriteBytes(copy, c.bytes);
        // Each case restores into a folder of its own, so no overwrite question comes from the
        // previous case.
        prompts.folder = PathOf(wxString("restored-") + c.name);
        engine->RestoreFullBackupFile(job, copy);
        ASSERT_TRUE(WaitForIdle());
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_TRUE(LogWindowOf(job)->GetLogLines().back().StartsWith("Full backup restore failed:"))
            << LogWindowOf(job)->GetLogLines().back();
    }
}

TEST_F(FullBackupRestoreTest, RestoringNeverWritesOutsideTheChosenFolder)
{
    Job job = ListedJob("Hostile");
    // Entries whose names climb out of the folder with "..", some with NUL bytes after the dots.
    // One plain entry must still be restored.
    const wxString hostile = WriteFile("hostile.zip", quorvel::test::ZipBuilder()
                                                          .Add("../escaped.txt", "x")
                                                          .Add("a/../../../escaped2.txt", "x")
                                                          .Add(quorvel::test::LiteralBytes("..\0/escaped3.txt"), "x")
                                                          .Add(quorvel::test::LiteralBytes("a/..\0/..\0/..\0/escaped4.txt"), "x")
                                                          .Add("fine.txt", "fine")
                                                          .Bytes());
    const std::vector<wxString> lines = RestoreLines(job, hostile);
    // Checked both in the restored folder and in the test root, where a climb of one or more
    // levels would land.
    for (const char* name : {"restored/escaped.txt", "escaped.txt", "escaped2.txt", "restored/escaped3.txt",
                             "restored/escaped4.txt", "escaped4.txt"})
        EXPECT_FALSE(wxFileExists(PathOf(name))) << name;
    EXPECT_EQ(ReadBytes(PathOf("restored/Hostile/fine.txt")), "fine");
    const wxString root = prompts.folder + "/Hostile/";
    // In the log, NUL bytes are shown as "\x00", so a name cut at its NUL cannot pass for a
    // harmless one.
    for (const char* shown : {"../escaped.txt", "..\\x00/escaped3.txt", "a/..\\x00/..\\x00/..\\x00/escaped4.txt"})
        EXPECT_TRUE(HasLine(lines, wxString::Format("Refused archive entry \"%s\": it would be written outside \"%s\".",
                                                    shown, root)))
            << shown;
    // Refusing entries fails the job even though fine.txt is written.
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_TRUE(lines.back().StartsWith("Full backup restore failed:")) << lines.back();
}

TEST_F(FullBackupRestoreTest, AnOverwriteQuestionNotAnsweredYesWritesNothing)
{
    Job job = ListedJob("Asked");
    MakeSource(job.GetSource());
    const wxString archive = BackUp(job);
    // One file of the user's own makes the destination folder exist, which is what prompts the
    // overwrite question.
    quorvel::test::WriteBytes(PathOf("restored/Asked/mine.txt"), "keep me");

    // The user's cancel ends the restore "Canceled": no failure of the job.
    const int before = StatusOf(job);
    // No and Cancel lead to the same result: nothing written and the job's status kept.
    for (RestorePrompts::Answer answer : {RestorePrompts::Answer::No, RestorePrompts::Answer::Cancel}) {
        prompts.answer = answer;
        engine->RestoreFullBackupFile(job, archive);
        ASSERT_TRUE(WaitForIdle());
        EXPECT_EQ(prompts.asked, "The destination directory already exists. Overwrite all files?");
        // Only mine.txt is there: no file of the archive was written.
        EXPECT_EQ(TreeOf(PathOf("restored/Asked/")).size(), 1u);
        EXPECT_EQ(StatusOf(job), before);
        ASSERT_FALSE(Notifications().empty());
        EXPECT_TRUE(Notifications().back().StartsWith("Job: \"Asked\" Full Backup Restore Canceled."))
            << Notifications().back();
    }

    prompts.answer = RestorePrompts::Answer::Yes;
    engine->RestoreFullBackupFile(job, archive);
    ASSERT_TRUE(WaitForIdle());
    // Overwriting writes the archive's files but does not remove files the archive does not have.
    EXPECT_EQ(ReadBytes(PathOf("restored/Asked/mine.txt")), "keep me");
    EXPECT_EQ(ReadBytes(PathOf("restored/Asked/top.txt")), "top level");
}

// Files over 4 GiB: a sparse source file, restored in full. Labelled slow.
class FullBackupRestoreSlow : public FullBackupRestoreTest {};

TEST_F(FullBackupRestoreSlow, AFileOver4GiBRoundTrips)
{
    Job job = ListedJob("Large");
    const wxString big = job.GetSource() + "big.img";
    quorvel::test::WriteBytes(big, "head");
    // 2^32 + 12345 = 4294979641 bytes, larger than the 32-bit size fields of the classic ZIP
    // format can hold.
    const int64_t size = (int64_t(1) << 32) + 12345;
    // Extending with truncate makes a sparse file: "head" at the start, zeros in between, and no
    // disk space used for them.
    ASSERT_EQ(::truncate(big.fn_str(), size), 0);
    {
        wxFile tail(big, wxFile::read_write);
        // "tail" is written in the last four bytes, so both ends of the file are checked by the
        // CRC comparison.
        tail.Seek(size - 4);
        tail.Write("tail", 4);
    }
    quorvel::test::WriteBytes(job.GetSource() + "small.txt", "small");

    // Compressing 4 GiB at a loaded machine's pace.
    const wxString archive = BackUp(job);
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(std::system(("unzip -tqq '" + archive.utf8_string() + "' > /dev/null").c_str()), 0);
    engine->RestoreFullBackupFile(job, archive);
    // The restore is given the file's size as the amount of work, as BackUp does for the backup.
    ASSERT_TRUE(WaitForIdle(size));
    EXPECT_NE(StatusOf(job), JobStatusFailed);

    const wxString restored = prompts.folder + "/Large/big.img";
    EXPECT_EQ(FileSize(restored), size);
    // The CRCs of the whole restored file and of the source must match, zero run included.
    EXPECT_EQ(FileCrc32(restored), FileCrc32(big));
    EXPECT_EQ(ReadBytes(prompts.folder + "/Large/small.txt"), "small");
}

// The destination is checked first: the record is never listed, no
// pre-backup action runs, and nothing is made where the program was started.
TEST_F(FullBackupRestoreTest, EveryBackupStartRefusesADestinationThatIsNotAFullPathAtOnce)
{
    const wxString here = PathOf("started-here");
    ASSERT_TRUE(wxMkdir(here));
    using Start = void (BackupEngine::*)(const Job&);
    const struct {
        const char* title;
        const char* destination;
        Start start;
        const char* line;
    } cases[] = {
        {"Full empty", "", &BackupEngine::CreateFullBackup,
         "Full backup failed: the destination \"\" is not a full path."},
        {"Full relative", "relative", &BackupEngine::CreateFullBackup,
         "Full backup failed: the destination \"relative/\" is not a full path."},
        {"Differential", "relative/dest", &BackupEngine::CreateDifferentialBackup,
         "Differential backup failed: the destination \"relative/dest/\" is not a full path."},
        {"Incremental", "", &BackupEngine::CreateIncrementalBackup,
         "Incremental backup failed: the destination \"\" is not a full path."},
    };
    // While the loop runs, the current folder is here, so anything made at a relative destination
    // would show up in it.
    quorvel::test::CurrentFolderScope startedHere(here);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.title);
        Job job = MakeJob(each.title);
        job.SetDestination(each.destination);
        // The action would make a folder under the test root, so its absence shows the action
        // never ran.
        job.AddPreBackupAction("action: command:mkdir " + PathOf(wxString("pre-") + each.title));
        ASSERT_TRUE(Manager::Instance()->GetJobManager()->AddToJobsList(job));

        (engine->*each.start)(job);

        // Checked right after the call, before any waiting: the refusal happens during the call
        // itself.
        EXPECT_EQ(engine->GetActiveOperationCount(), 0u) << "the record is never listed";
        quorvel::test::FakeLogWindow* window = LogWindowOf(job);
        ASSERT_NE(window, nullptr);
        const std::list<wxString> lines = window->GetLogLines();
        // Exactly one log line: the refusal. Nothing of a backup's start was logged before it.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines.front().EndsWith(each.line)) << lines.front();
        ASSERT_TRUE(WaitForIdle());
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_FALSE(wxDirExists(PathOf(wxString("pre-") + each.title))) << "no pre-backup action ran";
    }
    // After every case, nothing was made in the folder the program ran in.
    EXPECT_TRUE(quorvel::test::IsEmptyFolder(here));
}

TEST_F(FullBackupRestoreTest, ARelativeDestinationEndsFailedAndWritesNothing)
{
    Job job = MakeJob("Relative");
    MakeSource(job.GetSource());
    job.SetDestination("relative/destination");
    Manager::Instance()->GetJobManager()->AddToJobsList(job);
    const wxString here = wxGetCwd();
    // The working folder is the test root while the backup runs, so "relative/destination" would
    // be made under it. It is set back before the assertion.
    wxSetWorkingDirectory(Root());
    engine->CreateFullBackup(job);
    const bool idle = WaitForIdle();
    wxSetWorkingDirectory(here);
    ASSERT_TRUE(idle);
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_FALSE(wxDirExists(PathOf("relative")));
}

TEST_F(FullBackupRestoreTest, OddNamesRoundTripAsTheyAre)
{
    Job job = ListedJob("Odd");
    // "a\\b.txt" is one name with a backslash, while "a/b.txt" is b.txt in folder a: both must
    // come back without mixing them up.
    const std::map<wxString, std::string> expected = {
        {"a\\b.txt", "backslash in the name"},
        {"a/b.txt", "file b in folder a"},
        {"back\\slash folder\\/inner.txt", "inside a folder named with backslashes"},
        {"\\leading backslash", "leading backslash"},
        {".\\dot and backslash", "dot and backslash"},
        {"ends with a backslash\\", "trailing backslash"},
        {"sub/\\\\/x\\", "backslashes at both ends, in a folder"},
        {" leading space", "leading space"},
        {"trailing space ", "trailing space"},
        {"-leading dash", "leading dash"},
        {"--", "two dashes"},
        {"*?:\"<>|.txt", "characters other systems forbid"},
        {"ends with a dot.", "trailing dot"},
        {"...", "only dots"},
        {"&amp; <tag> 'quotes'", "markup characters"},
        {"#hash ~tilde %percent $dollar", "shell characters"},
        {wxString::FromUTF8("\xc3\xa9t\xc3\xa9/\xe2\x82\xac \xf0\x9f\x98\x80.txt"), "unicode, an emoji included"},
    };
    for (const auto& file : expected)
        quorvel::test::WriteBytes(job.GetSource() + file.first, file.second);

    const wxString archive = BackUp(job);
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(std::system(("unzip -tqq '" + archive.utf8_string() + "' > /dev/null").c_str()), 0);
    const std::vector<wxString> lines = RestoreLines(job, archive);

    std::map<wxString, std::string> restored = TreeOf(prompts.folder + "/Odd/");
    restored.erase(".quorvelinfo");
    EXPECT_EQ(restored, expected);
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    // One "verified" line for each of the 17 files, so every name is found again through the
    // manifest.
    const size_t verified = std::count_if(lines.begin(), lines.end(), [](const wxString& line) {
        return line.EndsWith("restored successfully. File integrity verified.");
    });
    EXPECT_EQ(verified, expected.size()) << "every name in the manifest matches its restored file";
    EXPECT_EQ(lines.back(), "Performing post-backup actions.");
}

TEST_F(FullBackupRestoreTest, ALinkInsideAnExistingDestinationIsNotWrittenThrough)
{
    Job job = ListedJob("Linked");
    // The source's "Linked/a/x.txt" restores to "Linked/Linked/a/x.txt" inside the destination,
    // the path that is made a link below.
    quorvel::test::WriteBytes(job.GetSource() + "Linked/a/x.txt", "would land elsewhere");
    quorvel::test::WriteBytes(job.GetSource() + "plain.txt", "plain");
    quorvel::test::WriteBytes(job.GetSource() + "was-a-link.txt", "replaces the link");
    const wxString archive = BackUp(job);
    ASSERT_FALSE(archive.empty());

    const wxString elsewhere = PathOf("elsewhere/");
    ASSERT_TRUE(wxMkdir(elsewhere));
    const wxString outsideFile = WriteFile("outside.txt", "untouched");
    const wxString destination = prompts.folder + "/Linked/";
    ASSERT_TRUE(wxFileName::Mkdir(destination + "Linked", 0777, wxPATH_MKDIR_FULL));
    // The folder "a" in the destination is a link to a folder outside it, so writing x.txt there
    // would land in elsewhere.
    ASSERT_EQ(::symlink(elsewhere.fn_str(), (destination + "Linked/a").fn_str()), 0);
    // A link to a file outside the destination, standing where the archive has a regular file of
    // the same name.
    ASSERT_EQ(::symlink(outsideFile.fn_str(), (destination + "was-a-link.txt").fn_str()), 0);

    const std::vector<wxString> lines = RestoreLines(job, archive);
    wxArrayString leaked;
    wxDir::GetAllFiles(elsewhere, &leaked, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    EXPECT_TRUE(leaked.empty()) << "nothing is written through the link";
    EXPECT_EQ(ReadBytes(outsideFile), "untouched");
    // The link to a file is replaced by the archive's content, and the outside file stays as it
    // was.
    EXPECT_EQ(ReadBytes(destination + "was-a-link.txt"), "replaces the link");
    EXPECT_EQ(ReadBytes(destination + "plain.txt"), "plain");
    // The entry refused because of the folder link fails the restore, even though the other files
    // are written.
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const wxString& line) {
        return line.StartsWith("Refused archive entry \"Linked/a/x.txt\"");
    }));
    EXPECT_TRUE(lines.back().StartsWith("Full backup restore failed:")) << lines.back();
}

TEST_F(FullBackupRestoreTest, ADamagedEntryLosesOnlyItselfAndIsCountedTruly)
{
    Job job = ListedJob("OneDamaged");
    std::map<wxString, std::string> expected = MakeSource(job.GetSource());
    const wxString archive = BackUp(job);
    std::string bytes = ReadBytes(archive);
    const size_t at = bytes.find("top level");
    ASSERT_NE(at, std::string::npos);
    // Changes one letter of top.txt's data, so only that entry's CRC fails: 't' becomes 'T'.
    bytes[at] ^= 0x20;
    const wxString damaged = PathOf("damaged.zip");
    quorvel::test::WriteBytes(damaged, bytes);

    // The destination holds an older copy of the damaged file: it is kept.
    quorvel::test::WriteBytes(prompts.folder + "/OneDamaged/top.txt", "older top");

    const std::vector<wxString> lines = RestoreLines(job, damaged);
    std::map<wxString, std::string> restored = TreeOf(prompts.folder + "/OneDamaged/");
    EXPECT_EQ(restored.count(".quorvelinfo"), 1u) << "entries after the damaged one are restored, the manifest too";
    restored.erase(".quorvelinfo");
    // The damaged entry is not unpacked, so the older copy is what the destination still holds.
    expected["top.txt"] = "older top";
    EXPECT_EQ(restored, expected);
    // Six files are left, the number the summary below reports as restored.
    expected.erase("top.txt");
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const wxString& line) {
        return line.StartsWith("File: \"") && line.Contains("top.txt\" restored successfully");
    })) << "the older copy is not verified as if it were restored";
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_TRUE(HasLine(lines, "Damaged archive entry \"top.txt\": its data could not be read whole; it was not "
                               "unpacked."));
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                             [](const wxString& line) { return line.EndsWith("is missing from the restored backup."); }))
        << "a damaged entry is not also counted missing";
    EXPECT_TRUE(HasLine(lines, "The backup \"" + damaged + "\" could not be read whole."));
    // Six restored, one damaged. The manifest is not counted among the restored files.
    EXPECT_EQ(lines.back(), wxString::Format("Full backup restore failed: %d file(s) restored, 0 not written, 1 "
                                             "damaged, 0 missing, 0 not backed up.",
                                             static_cast<int>(expected.size())));
}

TEST_F(FullBackupRestoreTest, FilesThatWereNotBackedUpAreReportedButDoNotFailTheRestore)
{
    struct Case {
        const char* name;
        bool alsoMissing;  // the manifest names a backed-up file the archive lacks
    };
    // Each case is a copy, and each runs with its own job and its own archive.
    for (const Case c : {Case{"NotBackedUp", false}, Case{"NotBackedUpAndMissing", true}}) {
        SCOPED_TRACE(c.name);
        Job job = ListedJob(c.name);
        // The two "unreadable" records stand for files the backup could not read. The archive
        // holds only kept.txt.
        std::vector<std::pair<std::string, std::string>> records = {
            {"kept.txt", Crc32Hex("kept")},
            {"locked.db", "unreadable"},
            {"sub/vanished.txt", "unreadable"},
        };
        if (c.alsoMissing)
            records.push_back({"lost.txt", Crc32Hex("lost")});
        // The archive is built by hand with ZipBuilder, with only kept.txt and the manifest.
        const wxString archive =
            WriteFile(wxString(c.name) + ".zip",
                      quorvel::test::ZipBuilder().Add("kept.txt", "kept").Add(".quorvelinfo", ManifestOf(records)).Bytes());

        const std::vector<wxString> lines = RestoreLines(job, archive);
        const wxString folder = prompts.folder + "/" + c.name + "/";
        EXPECT_EQ(ReadBytes(folder + "kept.txt"), "kept");
        for (const char* name : {"locked.db", "sub/vanished.txt"}) {
            EXPECT_TRUE(HasLine(lines, "File: \"" + folder + name +
                                           "\" was not backed up: it could not be read when the backup was made."))
                << name;
            // A file that was not backed up is never also reported as missing.
            EXPECT_FALSE(HasLine(lines, "File: \"" + folder + name + "\" is missing from the restored backup."))
                << name;
        }
        if (c.alsoMissing) {
            EXPECT_TRUE(HasLine(lines, "File: \"" + folder + "lost.txt\" is missing from the restored backup."));
            // kept.txt restored, lost.txt missing, and the two unreadable ones counted as not
            // backed up. Only the missing file fails the restore.
            EXPECT_EQ(lines.back(),
                      "Full backup restore failed: 1 file(s) restored, 0 not written, 0 damaged, 1 missing, 2 not "
                      "backed up.");
            EXPECT_EQ(StatusOf(job), JobStatusFailed);
        } else {
            EXPECT_TRUE(HasLine(lines, "2 file(s) of the source were not in the backup."));
            EXPECT_TRUE(HasLine(lines, "Restore from full backup completed successfully."));
            EXPECT_EQ(lines.back(), "Performing post-backup actions.");
            EXPECT_NE(StatusOf(job), JobStatusFailed);
        }
    }
}

// Every text a full restore writes to its log, in order, for each way it
// ends.
TEST_F(FullBackupRestoreTest, TheLogLinesOfAFullRestore)
{
    Job job = ListedJob("Lines");
    quorvel::test::WriteBytes(job.GetSource() + "one.txt", "one");
    const wxString whole = BackUp(job);
    ASSERT_FALSE(whole.empty());
    // changed.txt's content does not match the checksum recorded for it, and gone.txt is named in
    // the manifest but not in the archive.
    const wxString mismatched = WriteFile(
        "mismatched.zip", quorvel::test::ZipBuilder()
                              .Add("changed.txt", "changed")
                              .Add(".quorvelinfo", ManifestOf({{"changed.txt", Crc32Hex("original")},
                                                               {"gone.txt", Crc32Hex("gone")}}))
                              .Bytes());
    // A path under the test root where no file is ever written.
    const wxString absent = PathOf("no such backup.zip");

    const wxString folder = prompts.folder + "/Lines/";
    struct Case {
        const char* name;
        wxString archive;
        std::vector<wxString> expected;
    };
    const std::vector<Case> cases = {
        {"completed",
         whole,
         {
             "Full backup restore: \"Lines\" beginning.",
             "Restoring backup...",
             "Analyzed: \"one.txt\".",
             "Analyzed: \".quorvelinfo\".",
             "Verifying restored backup.",
             "File: \"" + folder + "one.txt\" restored successfully. File integrity verified.",
             "Restore from full backup completed successfully.",
             "Performing post-backup actions.",
         }},
        {"archive missing",
         absent,
         {
             "Full backup restore: \"Lines\" beginning.",
             "Restoring backup...",
             "Full backup: \"" + absent + "\" missing. Full Backup Restore Failed.",
         }},
        {"changed and missing files",
         mismatched,
         {
             "Full backup restore: \"Lines\" beginning.",
             "Restoring backup...",
             "Analyzed: \"changed.txt\".",
             "Analyzed: \".quorvelinfo\".",
             "Verifying restored backup.",
             "File: \"" + folder +
                 "changed.txt\" restored successfully but its integrity could not be verified. File may be corrupt "
                 "or modified.",
             "File: \"" + folder + "gone.txt\" is missing from the restored backup.",
             "Full backup restore failed: 0 file(s) restored, 0 not written, 1 damaged, 1 missing, 0 not backed "
             "up.",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The restore folder is emptied before each case, so each restore starts without a
        // destination already in place.
        quorvel::test::RemoveTree(std::string(prompts.folder.fn_str()));
        // Comparing the joined texts shows any difference line by line.
        EXPECT_EQ(Joined(RestoreLines(job, c.archive)), Joined(c.expected));
    }
}
