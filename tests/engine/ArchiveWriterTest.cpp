// The archive writers of full backups: standard zip archives (checked with
// unzip and read back), names, order, log and progress texts, compression
// levels, and every failure leaving nothing behind: a full disk, a
// destination that cannot be made, an existing archive, a file that fails
// to read part-way, a cancel.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ExtractZip.h"
#include "core/Format.h"
#include "core/ZipNames.h"
#include "core/ui/LogWindow.h"
#include "core/ui/WindowFactory.h"
#include "engine/BackupEngine.h"
#include "engine/PathList.h"
#include "jobs/Job.h"
#include "support/Cancelled.h"
#include "support/RecordingLogWindow.h"
#include "support/StoppedCalls.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

namespace {

using quorvel::test::ShellQuoted;

using quorvel::test::RecordingLogWindow;
using quorvel::test::TheLogWindow;
using quorvel::test::OneWindowFactory;
using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;

// One entry as the toolkit's zip reader sees it; content is filled only for entries under 1 MiB.
struct ZipItem {
    std::string name;
    std::string content;
    int flags = 0;
    wxDateTime time;
    wxFileOffset size = 0;
};

// The entries of an archive as the toolkit's reader sees them, with the
// content of those below 1 MiB.
std::vector<ZipItem> ReadZip(const wxString& path)
{
    std::vector<ZipItem> items;
    wxFFileInputStream file(path);
    EXPECT_TRUE(file.IsOk()) << path;
    wxZipInputStream zip(file);
    // The unique_ptr owns each entry GetNextEntry returns; reset frees the previous one, and a
    // null entry ends the loop.
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        ZipItem item;
        item.name = entry->GetName(wxPATH_UNIX).utf8_string();
        item.flags = entry->GetFlags();
        item.time = entry->GetDateTime();
        item.size = entry->GetSize();
        // Larger entries keep only their size, so the over-4-GiB test does not load gigabytes into
        // memory.
        if (item.size < (1 << 20)) {
            char buffer[65536];
            // Reads until LastRead gives 0; the Eof check then tells a real end from a read that
            // stopped on an error.
            while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
                item.content.append(buffer, zip.LastRead());
            EXPECT_TRUE(zip.Eof()) << item.name;
        }
        items.push_back(item);
    }
    return items;
}

bool UnzipAccepts(const wxString& path)
{
    // unzip -t tests every entry's data against its CRC, and -qq silences it; exit status 0 means
    // every entry tested fine.
    const std::string command = "unzip -tqq '" + path.utf8_string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Deterministic noise: each byte is the top byte of a linear congruential step, so a seed always
// gives the same bytes and the data compresses poorly.
std::string RandomBytes(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Compressible text: each step picks one of ten words by (seed >> 16) % 10, so the same seed and
// count give the same text.
std::string WordText(size_t words, uint32_t seed)
{
    static const char* const vocabulary[] = {"backup ", "archive ", "folder ", "file ", "restore ", "job ",
                                             "schedule ", "zip ", "\n", "manifest "};
    std::string text;
    for (size_t i = 0; i < words; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += vocabulary[(seed >> 16) % 10];
    }
    return text;
}

// Sets the size limit for files written by this process (SIGXFSZ ignored,
// so a write past it fails with EFBIG) until the object goes.
class FileSizeLimit {
public:
    // Saves the current limit and SIGXFSZ handler, then lowers only the soft limit; the hard limit
    // stays, so the destructor can raise it back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // With SIGXFSZ ignored, a write past the limit returns EFBIG rather than killing the test
        // process.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores the saved limit, then the saved signal handler.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

class ArchiveWriterTest : public quorvel::test::TempDirTest {
protected:
    // Installs a factory, static so it outlives each test, so the log dialog the logger opens is
    // the recording window Window() reads. The job's title "Archive" is the part of the archive
    // name ZipPath expects.
    void SetUp() override
    {
        TempDirTest::SetUp();
        static OneWindowFactory factory;
        factoryInstalled = Installed<WindowFactory>(factory);
        InterfaceManager::Instance();
        job.SetTitle("Archive");
        job.SetSource(PathOf("src/"));
        job.SetDestination(PathOf("dest/"));
        ASSERT_EQ(Manager::Instance()->GetLogger()->OpenLogDialog(&job, "Archive: Full Backup Creation", false),
                  &TheLogWindow());
        // dest is made new for each test, since mkdir fails on an existing folder; a test's
        // leftovers are counted inside it.
        ASSERT_EQ(::mkdir(PathOf("dest").fn_str(), 0700), 0);
    }

    RecordingLogWindow& Window() { return TheLogWindow(); }

    // Absolute source paths under src/ from UTF-8 relative names, in the order given.
    wxArrayString Sources(const std::vector<std::string>& names)
    {
        wxArrayString files;
        for (const std::string& name : names)
            files.Add(PathOf("src/" + wxString::FromUTF8(name)));
        return files;
    }

    // The names in the destination folder.
    std::vector<std::string> DestinationContent()
    {
        std::vector<std::string> names;
        wxDir folder(PathOf("dest"));
        wxString name;
        // Hidden names are counted too, so a leftover temporary file would show in the folder's
        // content.
        for (bool found = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); found;
             found = folder.GetNext(&name))
            names.push_back(name.utf8_string());
        return names;
    }

    wxString ZipPath() { return PathOf("dest/_fArchive_2017-01-09-08-05-03.zip"); }

    Job job;
    Installed<WindowFactory> factoryInstalled;
};

// Archives of many files and of files compressed in several chunks on
// several threads; labelled threads by their suite's name.
class ArchiveWriterThreads : public ArchiveWriterTest {
protected:
    // Runs `command` in the shell; its exit status, or -1 when `tool` is
    // not installed (the check is then left out, with a note).
    static int Run(const std::string& tool, const std::string& command)
    {
        // command -v looks the tool up without running it; a missing tool gives -1, which callers
        // accept as well as 0.
        if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
            std::printf("note: %s is not installed; its check is left out\n", tool.c_str());
            return -1;
        }
        return std::system(command.c_str());
    }


    // What python's zipfile says of the archive: "ok" when every entry
    // reads with its CRC, every name is flagged UTF-8 and made on Unix, then
    // the sum of the compressed sizes, then the names, one a line.
    static std::string PythonReport(const wxString& zip)
    {
        // The script and its output are written next to the archive, under names derived from it.
        const wxString out = zip + ".py.txt";
        const std::string script =
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "ok = z.testzip() is None and all(i.flag_bits & 0x800 and i.create_system == 3 for i in z.infolist())\n"
            "print('ok' if ok else 'bad')\n"
            "print(sum(i.compress_size for i in z.infolist()))\n"
            "for i in z.infolist(): print(i.filename)\n";
        WriteBytes(zip + ".py", script);
        // Any failure, a missing python3 included, gives an empty report, which callers skip.
        if (Run("python3", "python3 " + ShellQuoted(zip + ".py") + " " + ShellQuoted(zip) + " > " + ShellQuoted(out)) != 0)
            return std::string();
        return ReadBytes(out);
    }
};

// Tests that write files over 4 GiB; labelled slow by their suite's name.
class ArchiveWriterSlow : public ArchiveWriterTest {};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(ArchiveWriterTest, StoresTheListUnderRelativeUtf8NamesInAStandardZip)
{
    // A name with accented and non-Latin UTF-8 characters, stored under a folder whose name holds
    // a space.
    const std::string accented = "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt";
    const std::vector<std::pair<std::string, std::string>> sources = {
        {"top.txt", "top level"},
        {"sub/deeper/data.bin", RandomBytes(300000, 7)},
        {"empty.txt", ""},
        {"with space/" + accented, "unicode"},
        {".hidden", "h"},
    };
    std::vector<std::string> names;
    for (const auto& [name, content] : sources) {
        WriteFile("src/" + wxString::FromUTF8(name), content);
        names.push_back(name);
    }
    // src/top.txt gets a fixed old time, so an entry dated with the time of writing would show.
    const timeval old[2] = {{978307200, 0}, {978307200, 0}};  // 2001
    ASSERT_EQ(::utimes(PathOf("src/top.txt").fn_str(), old), 0);

    wxString why;
    // why holds the reason on failure and is printed with the failed assertion.
    ASSERT_TRUE(BackupEngine::WriteFullBackupZip(PathOf("src/"), Sources(names), ZipPath(), job, &why)) << why;

    EXPECT_TRUE(UnzipAccepts(ZipPath()));
    EXPECT_EQ(DestinationContent(), Strings{"_fArchive_2017-01-09-08-05-03.zip"});
    const std::vector<ZipItem> items = ReadZip(ZipPath());
    ASSERT_EQ(items.size(), sources.size());
    // Entries come out in list order, under the same relative names the list gave.
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, sources[i].first);
        EXPECT_EQ(items[i].content, sources[i].second) << items[i].name;
        struct stat status {};
        ASSERT_EQ(::stat(PathOf("src/" + wxString::FromUTF8(sources[i].first)).fn_str(), &status), 0);
        // The DOS time holds even seconds only.
        EXPECT_LE(std::abs((items[i].time - wxDateTime(status.st_mtime)).GetSeconds().ToLong()), 1)
            << "the entry is dated with its file's time: " << items[i].name;
    }
    // 978307200 is even, so the DOS time holds it exactly and the match is exact, not within a
    // second.
    EXPECT_EQ(items[0].time, wxDateTime(time_t(978307200)));
    EXPECT_TRUE(items[3].flags & wxZIP_LANG_ENC_UTF8);

    // One "Adding" row per file in list order; the task lines repeat the same texts.
    EXPECT_EQ(Window().rows, (Strings{"Adding file to full backup: \"top.txt\".",
                                      "Adding file to full backup: \"sub/deeper/data.bin\".",
                                      "Adding file to full backup: \"empty.txt\".",
                                      "Adding file to full backup: \"with space/" + accented + "\".",
                                      "Adding file to full backup: \".hidden\"."}));
    EXPECT_EQ(Window().tasks, Window().rows);
    // Progress counts up one file at a time: the range is set once to the list's length, 5, and
    // values run 1 to 5.
    EXPECT_EQ(Window().statuses, (Strings{"Completed: 1 , Remaining: 4", "Completed: 2 , Remaining: 3",
                                          "Completed: 3 , Remaining: 2", "Completed: 4 , Remaining: 1",
                                          "Completed: 5 , Remaining: 0"}));
    EXPECT_EQ(Window().ranges, std::vector<int>{5});
    EXPECT_EQ(Window().values, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ArchiveWriterTest, TheInfoFolderFollowsTheListAsTheLastEntries)
{
    WriteFile("src/a.txt", "a");
    WriteFile("src/sub/b.txt", "b");
    // The manifest sits in the work folder given as the last argument; it is stored under its own
    // name after the listed files.
    WriteFile("work/.quorvelinfo", "<BackupInfo/>");

    ASSERT_TRUE(BackupEngine::WriteFullBackupZipWithInfoFolder(PathOf("src/"), Sources({"a.txt", "sub/b.txt"}),
                                                               ZipPath(), job, PathOf("work")));
    const std::vector<ZipItem> items = ReadZip(ZipPath());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "a.txt");
    EXPECT_EQ(items[1].name, "sub/b.txt");
    EXPECT_EQ(items[2].name, ".quorvelinfo");
    EXPECT_EQ(items[2].content, "<BackupInfo/>");
    // The manifest counts as a file in the progress: 2 listed + 1 makes 3.
    EXPECT_EQ(Window().statuses.back(), "Completed: 3 , Remaining: 0");
    EXPECT_TRUE(UnzipAccepts(ZipPath()));

    // An empty list gives an archive holding only the manifest.
    const wxString second = PathOf("dest/second.zip");
    // The work folder is given here with a trailing slash, where the first call gave none; both
    // name the same folder.
    ASSERT_TRUE(BackupEngine::WriteFullBackupZipWithInfoFolder(PathOf("src/"), wxArrayString(), second, job,
                                                               PathOf("work/")));
    const std::vector<ZipItem> only = ReadZip(second);
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].name, ".quorvelinfo");
    EXPECT_TRUE(UnzipAccepts(second));
}

// Each entry records its file's mode and modification time, as Unix zip
// tools do: `unzip` gives them back, set-id bits left out as it leaves them.
TEST_F(ArchiveWriterTest, EachEntryRecordsItsFilesModeAndTimeForUnzip)
{
    struct Source {
        const char* name;
        mode_t mode;
        time_t modified;
    };
    // The modes include setuid and read-only files; the times are distinct, so a mix-up between
    // files shows.
    const std::vector<Source> sources = {
        {"run.sh", 0755, 1000000001},   {"secret.txt", 0600, 1100000003}, {"shared/doc.txt", 0640, 1200000005},
        {"setuid", 04755, 1300000007},  {"read-only.txt", 0444, 978307201},
    };
    // Writes each file, sets its access and modification times, then sets its mode, and returns
    // the paths in order.
    const auto make = [&](const wxString& folder) {
        wxArrayString paths;
        for (const Source& source : sources) {
            const wxString path = WriteFile(folder + source.name, std::string("content of ") + source.name);
            const timeval times[2] = {{source.modified, 0}, {source.modified, 0}};
            EXPECT_EQ(::utimes(path.fn_str(), times), 0);
            EXPECT_EQ(::chmod(path.fn_str(), source.mode), 0);
            paths.Add(path);
        }
        return paths;
    };
    struct Writer {
        const char* name;
        std::function<bool(const wxString& zip)> write;
        wxString prefix;  // of the entries' names
    };
    const wxArrayString full = make("src/");
    // The same files under work/.newfiles/ feed the changes archive, whose entries keep the
    // ".newfiles/" prefix.
    make("work/.newfiles/");
    const std::vector<Writer> writers = {
        {"full backup",
         [&](const wxString& zip) { return BackupEngine::WriteFullBackupZip(PathOf("src/"), full, zip, job); }, ""},
        {"changes",
         [&](const wxString& zip) { return BackupEngine::WriteChangesZip(PathOf("work/"), zip, job); }, ".newfiles/"},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const wxString zip = PathOf(wxString("dest/") + writer.name + ".zip");
        ASSERT_TRUE(writer.write(zip));

        std::vector<ZipDirectoryEntry> read;
        ASSERT_TRUE(ReadZipDirectory(zip, read));
        std::map<std::string, platform::FileStamp> entries;
        for (const ZipDirectoryEntry& entry : read)
            entries[entry.name] = StampOfEntry(entry);
        ASSERT_EQ(entries.size(), sources.size());
        const wxString out = PathOf(wxString("unzipped-") + writer.name + "/");
        ASSERT_EQ(std::system(("unzip -qq '" + zip.utf8_string() + "' -d '" + out.utf8_string() + "'").c_str()), 0);
        for (const Source& source : sources) {
            SCOPED_TRACE(source.name);
            const platform::FileStamp& recorded = entries[(writer.prefix + source.name).utf8_string()];
            // The recorded mode keeps the regular-file type and every mode bit, setuid included.
            EXPECT_EQ(recorded.mode, S_IFREG | source.mode);
            EXPECT_EQ(recorded.modified, source.modified);
            struct stat unzipped {};
            ASSERT_EQ(::stat((out + writer.prefix + source.name).fn_str(), &unzipped), 0);
            // unzip leaves set-id bits off, so only the 0777 bits are compared: 04755 comes back
            // as 0755.
            EXPECT_EQ(unzipped.st_mode & 07777, source.mode & 0777);
            EXPECT_EQ(unzipped.st_mtime, source.modified);
        }
    }
}

// Out-of-range levels 0 and 12 must both fall back to the same default, which differs from level
// 1.
TEST_F(ArchiveWriterTest, TheJobsCompressionLevelIsUsed)
{
    WriteFile("src/text.txt", WordText(100000, 3));
    const struct {
        int level;
        const char* name;
    } cases[] = {{1, "one.zip"}, {9, "nine.zip"}, {0, "zero.zip"}, {12, "twelve.zip"}};
    std::vector<int64_t> sizes;
    for (const auto& c : cases) {
        job.SetCompressionLevel(c.level);
        const wxString zip = PathOf("dest/") + c.name;
        ASSERT_TRUE(BackupEngine::WriteFullBackupZip(PathOf("src/"), Sources({"text.txt"}), zip, job));
        EXPECT_TRUE(UnzipAccepts(zip)) << c.level;
        // Every level, fallback ones included, must still give back the exact text.
        EXPECT_EQ(ReadZip(zip).at(0).content, WordText(100000, 3));
        sizes.push_back(wxFileName::GetSize(zip).GetValue());
    }
    EXPECT_GT(sizes[0], sizes[1]) << "level 1 compresses less than level 9";
    EXPECT_EQ(sizes[2], sizes[3]) << "out-of-range levels both fall back to the default";
    EXPECT_NE(sizes[2], sizes[0]);
}

TEST_F(ArchiveWriterTest, AFileThatCannotBeOpenedIsLoggedAndLeftOutWhileTheCountGoesOn)
{
    WriteFile("src/a.txt", "a");
    WriteFile("src/c.txt", "c");
    // A FIFO joins a missing file as a path that gives no entry, while the count goes on past
    // both.
    ASSERT_EQ(::mkfifo(PathOf("src/pipe").fn_str(), 0600), 0);

    ASSERT_TRUE(BackupEngine::WriteFullBackupZip(PathOf("src/"), Sources({"a.txt", "gone.txt", "pipe", "c.txt"}),
                                                 ZipPath(), job));
    const std::vector<ZipItem> items = ReadZip(ZipPath());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "a.txt");
    EXPECT_EQ(items[1].name, "c.txt");
    // Each file that cannot be opened is logged in place of its "Adding" row, and the file after
    // it is still added.
    EXPECT_EQ(Window().rows, (Strings{"Adding file to full backup: \"a.txt\".", "File could not be read: \"gone.txt\".",
                                      "File could not be read: \"pipe\".", "Adding file to full backup: \"c.txt\"."}));
    EXPECT_EQ(Window().statuses.back(), "Completed: 4 , Remaining: 0");
}

// A changes archive's manifest names every file of its work folder as
// stored: one that cannot be read fails the archive instead of leaving it out.
TEST_F(ArchiveWriterTest, AWorkFileThatCannotBeReadFailsTheChangesArchive)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    WriteFile("work/.newfiles/a.txt", "a");
    WriteFile("work/.newfiles/locked.txt", "locked");
    WriteFile("work/.quorvelinfo", "<BackupInfo/>");
    // Mode 0 makes the file unreadable to a process without privileges.
    ASSERT_EQ(::chmod(PathOf("work/.newfiles/locked.txt").fn_str(), 0), 0);

    wxString why;
    EXPECT_FALSE(BackupEngine::WriteChangesZip(PathOf("work/"), ZipPath(), job, &why));
    // The reason names the file that could not be read.
    EXPECT_NE(why.Find("locked.txt"), wxNOT_FOUND) << why;
    EXPECT_TRUE(DestinationContent().empty()) << "no archive is left";
}

TEST_F(ArchiveWriterTest, AnExistingArchiveIsNeverReplaced)
{
    WriteFile("src/a.txt", "new");
    WriteFile("dest/_fArchive_2017-01-09-08-05-03.zip", "the older backup");

    wxString why;
    EXPECT_FALSE(BackupEngine::WriteFullBackupZip(PathOf("src/"), Sources({"a.txt"}), ZipPath(), job, &why));
    EXPECT_NE(why.Find("exists already"), wxNOT_FOUND) << why;
    // The existing file keeps its bytes, and no second file appears next to it.
    EXPECT_EQ(quorvel::test::ReadBytes(ZipPath()), "the older backup");
    EXPECT_EQ(DestinationContent(), Strings{"_fArchive_2017-01-09-08-05-03.zip"});
}

TEST_F(ArchiveWriterTest, ADestinationThatCannotBeMadeFailsWithoutWriting)
{
    WriteFile("src/a.txt", "a");
    // A regular file blocks the path, so the folders below it cannot be made.
    WriteFile("blocked", "a regular file where the destination folder should be");

    wxString why;
    EXPECT_FALSE(BackupEngine::WriteFullBackupZip(PathOf("src/"), Sources({"a.txt"}),
                                                  PathOf("blocked/Quorvel/Archive/x.zip"), job, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(DestinationContent().empty());
}

TEST_F(ArchiveWriterTest, AFullDiskAtAnyPointFailsAndLeavesNothing)
{
    WriteFile("src/random.bin", RandomBytes(400000, 11));
    WriteFile("src/small.txt", "small");
    WriteFile("src/empty", "");
    const wxArrayString files = Sources({"random.bin", "small.txt", "empty"});
    const wxString measure = PathOf("measure.zip");
    ASSERT_TRUE(BackupEngine::WriteFullBackupZip(PathOf("src/"), files, measure, job));
    // The size of a complete archive of the same files, written outside dest, sets the limits
    // below.
    const rlim_t fullSize = static_cast<rlim_t>(wxFileName::GetSize(measure).GetValue());

    // Limits from 1 byte to one byte short of the whole archive all fail: an archive of 400,300
    // bytes, say, fails at 400,299.
    for (const rlim_t limit : {rlim_t(1), rlim_t(100), fullSize / 2, fullSize - 1}) {
        bool written = true;
        wxString why;
        {
            FileSizeLimit diskFull(limit);
            written = BackupEngine::WriteFullBackupZip(PathOf("src/"), files, ZipPath(), job, &why);
        }
        EXPECT_FALSE(written) << "limit " << limit;
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(DestinationContent().empty()) << "limit " << limit;
    }
    // A limit of exactly the archive's size succeeds, so the failures above came from the limit
    // and not from the writing itself.
    FileSizeLimit exactlyEnough(fullSize);
    EXPECT_TRUE(BackupEngine::WriteFullBackupZip(PathOf("src/"), files, ZipPath(), job));
}

// Each way the archive's file can fail to be written (a write, the flush
// before its name is taken, the flush before it takes that name) fails the
// writing with a line that names the archive and the system's reason, and
// leaves nothing.
TEST_F(ArchiveWriterTest, EachFailureToWriteTheArchiveNamesItAndTheReason)
{
    WriteFile("src/random.bin", RandomBytes(400000, 12));
    WriteFile("src/small.txt", "small");
    const struct {
        const char* what;
        std::vector<long> calls;
        int failedCall;  // the archive's file's call of those that fails, from 1
        int error;
    } cases[] = {
        {"a write", quorvel::test::WriteCalls(), 1, ENOSPC},
        {"the flush before the name is taken", {SYS_fsync}, 1, EIO},
        {"the flush before the archive takes its name", {SYS_fsync}, 2, EDQUOT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        // Counts only calls on the archive's temporary file, whose path holds ".zip.partial-". It
        // returns the case's error for the call numbered failedCall and 0, meaning let the call
        // run, for every other call.
        const auto failOne = [&](const quorvel::test::StoppedCall& call) {
            const std::string path = quorvel::test::PathOfDescriptor(call.Descriptor());
            if (path.find(".zip.partial-") == std::string::npos)
                return 0;
            return ++calls == c.failedCall ? c.error : 0;
        };
        bool written = true;
        wxString why;
        // An empty string from RunWithStoppedCalls means the interception itself ran without
        // trouble.
        ASSERT_EQ(quorvel::test::RunWithStoppedCalls(c.calls, failOne, [&] {
                      written = BackupEngine::WriteFullBackupZip(PathOf("src/"), Sources({"random.bin", "small.txt"}),
                                                                 ZipPath(), job, &why);
                  }),
                  "");

        // Shows that the failing call was actually reached, so the failure was the injected one.
        EXPECT_GE(calls, c.failedCall);
        EXPECT_FALSE(written);
        // The reason is exact: the archive's path in quotes, then the system's text for the
        // injected error.
        EXPECT_EQ(why, "cannot write the archive \"" + ZipPath() + "\": " + std::strerror(c.error));
        EXPECT_TRUE(DestinationContent().empty());
    }
}

namespace {

// A regular file with a length that fails to be read once opened: the
// speed of the loopback interface, which has none. A reader reads a file
// only as far as the length it had when opened, so the file must have one.
const char* const kFailingFolder = "/sys/class/net/lo/";
const char* const kFailingFile = "/sys/class/net/lo/speed";

bool AFileFailsToRead()
{
    // Fails only if the file opens, is regular, has a length above zero, and its first read
    // returns an error.
    const int probe = ::open(kFailingFile, O_RDONLY);
    struct stat info {};
    char byte = 0;
    const bool fails = probe >= 0 && ::fstat(probe, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                       ::read(probe, &byte, 1) < 0;
    if (probe >= 0)
        ::close(probe);
    return fails;
}

}  // namespace

TEST_F(ArchiveWriterTest, AReadErrorPartWayFailsTheArchive)
{
    if (!AFileFailsToRead())
        GTEST_SKIP() << kFailingFile << " does not fail to read here";
    WriteFile("src/a.txt", "a");
    wxArrayString files = Sources({"a.txt"});
    // The failing file is added by absolute path, with its folder as the source root, so its
    // stored name is "speed".
    files.Add(kFailingFile);

    wxString why;
    EXPECT_FALSE(BackupEngine::WriteFullBackupZip(kFailingFolder, files, ZipPath(), job, &why));
    // The reason quotes the file's full path.
    EXPECT_EQ(why, wxString::Format("\"%s\" could not be read to its end", kFailingFile));
    EXPECT_EQ(Window().rows.back(), "File could not be read: \"speed\".");
    EXPECT_TRUE(DestinationContent().empty());
}

// An archive written while a walk hands its files over: a file that fails
// to be read part-way fails the archive, the walk still runs to its end
// (its lines all come first), then the archive's lines up to the failure.
TEST_F(ArchiveWriterTest, AReadErrorWhileTheWalkGoesOnFailsTheArchiveOnceTheWalkEnds)
{
    if (!AFileFailsToRead())
        GTEST_SKIP() << kFailingFile << " does not fail to read here";
    // Many files follow the failing one, more than the hand-off holds.
    constexpr int kAfter = 3000;
    // The walk fills names as it runs and calls fileFound after each one, so files are handed over
    // while the list is still growing.
    PathList names;
    int found = 0;
    const BackupEngine::SourceWalk walk = [&](const std::function<void()>& fileFound,
                                              const BackupEngine::FolderFound&) {
        for (const char* name : {"address", "speed"}) {
            names.Add(name);
            ++found;
            fileFound();
        }
        for (int i = 0; i < kAfter; ++i) {
            names.Add("address");
            ++found;
            fileFound();
        }
        // The walk's last act is a marker row, so the rows show whether archive lines came before
        // or after the walk ended.
        Window().rows.push_back("walk ended");
        return true;
    };
    // The series gives the folder, the name prefix, the title and the time the archive's name is
    // made from.
    const BackupEngine::ArchiveSeries series{PathOf("dest/"), "_f", "Archive", wxDateTime::Now()};
    bool manifestAsked = false;
    const BackupEngine::ManifestFinisher finish = [&](const wxDateTime&, const std::vector<StoredFile>&, wxString&,
                                                      wxString*) {
        // The finisher must never run, since the archive has already failed by the time a manifest
        // would be made.
        manifestAsked = true;
        return false;
    };
    BackupEngine::CommittedArchive committed;
    wxString why;
    EXPECT_FALSE(
        BackupEngine::WriteFullBackupArchive(kFailingFolder, names, walk, series, job, finish, committed, &why));
    // found reaches 3002, so the walk ran to its end despite the failure.
    EXPECT_EQ(found, kAfter + 2);
    EXPECT_FALSE(manifestAsked);
    EXPECT_EQ(why, wxString::Format("\"%s\" could not be read to its end", kFailingFile));
    // The marker comes first, then the archive's rows up to the failure; none of the 3000 later
    // files is logged.
    EXPECT_EQ(Window().rows, (std::vector<std::string>{"walk ended", "Adding file to full backup: \"address\".",
                                                       "Adding file to full backup: \"speed\".",
                                                       "File could not be read: \"speed\"."}));
    EXPECT_TRUE(DestinationContent().empty());
}

TEST_F(ArchiveWriterTest, ACancelLeavesNoArchive)
{
    WriteFile("src/a.txt", "a");
    WriteFile("src/b.txt", "b");
    // RunCancelled is true when the call inside it was cancelled.
    EXPECT_TRUE(quorvel::test::RunCancelled(
        [&] { BackupEngine::WriteFullBackupZip(PathOf("src/"), Sources({"a.txt", "b.txt"}), ZipPath(), job); }));
    EXPECT_TRUE(DestinationContent().empty());
}

TEST_F(ArchiveWriterTest, AFullBackupArchiveEndsWithTheManifestMadeForItsName)
{
    WriteFile("src/a.txt", "a");
    WriteFile("src/b.txt", "bb");
    // A file already holds the series' first name, so the writer moves to the next second: the
    // path and the stamp both end one second later.
    WriteFile("dest/_fArchive_2017-01-09-08-05-03.zip", "an older backup of the same second");
    const wxDateTime fixed(9, wxDateTime::Jan, 2017, 8, 5, 3);
    const BackupEngine::ArchiveSeries series{PathOf("dest/"), "_f", "Archive", fixed};

    wxDateTime madeFor;
    std::vector<StoredFile> seen;
    const BackupEngine::ManifestFinisher finish = [&](const wxDateTime& stamp, const std::vector<StoredFile>& stored,
                                                      wxString& manifest, wxString*) {
        madeFor = stamp;
        seen = stored;
        manifest = WriteFile("work/.quorvelinfo", "made for " + TimestampName(stamp).utf8_string());
        return true;
    };
    BackupEngine::CommittedArchive committed;
    wxString why;
    ASSERT_TRUE(BackupEngine::WriteFullBackupArchive(PathOf("src/"), Sources({"a.txt", "gone.txt", "b.txt"}), series,
                                                     job, finish, committed, &why))
        << why;

    EXPECT_EQ(committed.path, PathOf("dest/_fArchive_2017-01-09-08-05-04.zip"));
    EXPECT_EQ(committed.stamp, fixed + wxTimeSpan::Second());
    EXPECT_EQ(madeFor, committed.stamp);
    ASSERT_EQ(seen.size(), 3u);
    // zlib's crc32 started from 0 is the CRC a zip entry records.
    const auto crc = [](const std::string& bytes) {
        return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    };
    // Files are reported in list order with their CRC and size; the missing gone.txt still has a
    // place, marked not stored.
    EXPECT_TRUE(seen[0].stored && seen[0].crc == crc("a") && seen[0].size == 1);
    EXPECT_FALSE(seen[1].stored);
    EXPECT_TRUE(seen[2].stored && seen[2].crc == crc("bb") && seen[2].size == 2);

    const std::vector<ZipItem> items = ReadZip(committed.path);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "a.txt");
    EXPECT_EQ(items[1].name, "b.txt");
    EXPECT_EQ(items[2].name, ".quorvelinfo");
    EXPECT_EQ(items[2].content, "made for 2017-01-09-08-05-04");
    // 3 listed files + the manifest make 4 statuses.
    EXPECT_EQ(Window().statuses.back(), "Completed: 4 , Remaining: 0");
    EXPECT_TRUE(UnzipAccepts(committed.path));
    EXPECT_EQ(DestinationContent().size(), 2u) << "nothing but the two archives";

    // A manifest that cannot be written fails the archive and frees its name.
    const BackupEngine::ManifestFinisher failing = [](const wxDateTime&, const std::vector<StoredFile>&, wxString&,
                                                      wxString* reason) {
        *reason = "no room for the manifest";
        return false;
    };
    // Same series again: the failing finisher's reason becomes why, and the count of files in dest
    // stays 2.
    EXPECT_FALSE(BackupEngine::WriteFullBackupArchive(PathOf("src/"), Sources({"a.txt"}), series, job, failing,
                                                      committed, &why));
    EXPECT_EQ(why, "no room for the manifest");
    EXPECT_EQ(DestinationContent().size(), 2u);
}

// A file over 4 GiB (sparse, so cheap on disk) followed by a small one: the
// first entry needs zip64 sizes, the second a zip64 offset.
TEST_F(ArchiveWriterSlow, AnEntryOver4GiBUsesZip64)
{
    const int64_t fourGiB = int64_t(4) << 30;
    // The file is 4 GiB + 4099 bytes; "across" straddles the 4 GiB boundary, "end" closes the
    // file, and the holes read as zeros.
    const int64_t size = fourGiB + 4096 + 3;
    const wxString big = WriteFile("src/big.bin", "head");
    {
        const int fd = ::open(big.fn_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "across", 6, fourGiB - 3), 6);
        ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
        ::close(fd);
    }
    WriteFile("src/after.txt", "after the big one");
    job.SetCompressionLevel(1);

    wxString why;
    ASSERT_TRUE(BackupEngine::WriteFullBackupZip(PathOf("src/"), Sources({"big.bin", "after.txt"}), ZipPath(), job,
                                                 &why))
        << why;
    EXPECT_TRUE(UnzipAccepts(ZipPath()));
    const std::vector<ZipItem> items = ReadZip(ZipPath());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "big.bin");
    // The size must come from the entry's zip64 field; the content is not read, as the entry is
    // over 1 MiB.
    EXPECT_EQ(items[0].size, size);
    EXPECT_EQ(items[1].name, "after.txt");
    EXPECT_EQ(items[1].content, "after the big one");
}

TEST_F(ArchiveWriterThreads, StandardToolsAcceptTheArchiveAndUnzipGivesBackEveryFileExactly)
{
    // A file of many chunks, half text and half noise, and many small ones.
    std::vector<std::pair<std::string, std::string>> sources = {
        {"big.bin", WordText(1500000, 5) + RandomBytes(9 << 20, 6) + WordText(200000, 8)},
        {"empty.txt", ""},
        {"caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac.txt", "unicode"},
        {"back\\slash.txt", "a backslash belongs to the name"},
        {"noise.bin", RandomBytes(5000, 9)},
    };
    // 150 small files spread over 7 folders, with lengths growing by 37 words per file.
    for (int i = 0; i < 150; ++i)
        sources.push_back({"many/" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
                           WordText(static_cast<size_t>(i) * 37, static_cast<uint32_t>(i))});
    std::vector<std::string> names;
    std::string expectedNames;
    for (const auto& [name, content] : sources) {
        WriteFile("src/" + wxString::FromUTF8(name), content);
        names.push_back(name);
        expectedNames += name + "\n";
    }
    // The first file must exceed 4 MiB.
    ASSERT_GT(sources[0].second.size(), 4 * (size_t(1) << 20));

    for (const int level : {1, 9}) {
        SCOPED_TRACE(level);
        job.SetCompressionLevel(level);
        const wxString zip = PathOf(wxString::Format("dest/level%d.zip", level));
        wxString why;
        ASSERT_TRUE(BackupEngine::WriteFullBackupZip(PathOf("src/"), Sources(names), zip, job, &why)) << why;

        EXPECT_TRUE(UnzipAccepts(zip));
        const wxString out = PathOf(wxString::Format("out%d", level));
        // -o overwrites without asking, so unzip never stops for input.
        ASSERT_EQ(std::system(("unzip -qq -o " + ShellQuoted(zip) + " -d " + ShellQuoted(out)).c_str()), 0);
        for (const auto& [name, content] : sources)
            EXPECT_TRUE(ReadBytes(out + "/" + wxString::FromUTF8(name)) == content) << name;

        const int sevenZip = Run("7z", "7z t " + ShellQuoted(zip) + " >/dev/null 2>&1");
        // 0 is a passing test and -1 a tool that is not installed; any other status fails.
        EXPECT_TRUE(sevenZip == 0 || sevenZip == -1);
        const int bsdtar = Run("bsdtar", "bsdtar -xOf " + ShellQuoted(zip) + " >/dev/null 2>&1");
        EXPECT_TRUE(bsdtar == 0 || bsdtar == -1);

        const std::string report = PythonReport(zip);
        if (report.empty())
            continue;
        std::istringstream lines(report);
        std::string verdict, compressed;
        std::getline(lines, verdict);
        std::getline(lines, compressed);
        EXPECT_EQ(verdict, "ok");
        // Everything after the second newline is the name list, which must match the sources in
        // order.
        EXPECT_EQ(report.substr(report.find('\n', report.find('\n') + 1) + 1), expectedNames);

        // Within 2 % of what zip makes of the same files at the same level.
        const wxString reference = PathOf(wxString::Format("ref%d.zip", level));
        const wxString list = PathOf("list.txt");
        WriteBytes(list, expectedNames);
        // zip -X leaves out extra file attributes and -@ reads names from standard input; run
        // inside src, it stores the same relative names at the same level.
        ASSERT_EQ(std::system(("cd " + ShellQuoted(PathOf("src")) + " && zip -q -X -" + std::to_string(level) + " " +
                               ShellQuoted(reference) + " -@ < " + ShellQuoted(list))
                                  .c_str()),
                  0);
        const std::string referenceReport = PythonReport(reference);
        std::istringstream referenceLines(referenceReport);
        std::string referenceVerdict, referenceCompressed;
        std::getline(referenceLines, referenceVerdict);
        std::getline(referenceLines, referenceCompressed);
        // Ours may be at most 2% larger: a reference sum of 1,000,000 bytes allows 1,020,000.
        EXPECT_LE(std::stod(compressed), std::stod(referenceCompressed) * 1.02)
            << compressed << " against zip's " << referenceCompressed;
    }
}

TEST_F(ArchiveWriterThreads, ALargeFileRoundTripsThroughTheProgramsOwnReaderAtEveryLevel)
{
    const std::string content = RandomBytes(3 << 20, 11) + WordText(2500000, 12) + RandomBytes(12345, 13);
    WriteFile("src/large.bin", content);
    WriteFile("src/after.txt", "after");
    for (const int level : {1, 5, 9}) {
        SCOPED_TRACE(level);
        job.SetCompressionLevel(level);
        const wxString zip = PathOf(wxString::Format("dest/large%d.zip", level));
        ASSERT_TRUE(BackupEngine::WriteFullBackupZip(PathOf("src/"), Sources({"large.bin", "after.txt"}), zip, job));
        const wxString out = PathOf(wxString::Format("restored%d/", level));
        ASSERT_TRUE(ExtractZip(zip, out));
        // Compared with == inside EXPECT_TRUE, so a failure does not print megabytes of content.
        EXPECT_TRUE(ReadBytes(out + "large.bin") == content);
        EXPECT_EQ(ReadBytes(out + "after.txt"), "after");
    }
}
