// The manifest of a full backup: its exact bytes, the files it selects and
// the order, the log and progress texts, the shadow-copy rules, unreadable
// files, and that the user's source is never written to.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/dir.h>
#include <wx/filename.h>

#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/LogWindow.h"
#include "core/XmlFile.h"
#include "core/ui/WindowFactory.h"
#include "engine/FullBackupInfoFileCreator.h"
#include "engine/OpenedFile.h"
#include "jobs/Job.h"
#include "support/Cancelled.h"
#include "support/RecordingLogWindow.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"
#include "core/RecordedNames.h"

namespace {

using quorvel::test::RecordingLogWindow;
using quorvel::test::TheLogWindow;
using quorvel::test::OneWindowFactory;

// Gives the CRC-32 of the bytes as eight lowercase hex digits, zero-padded, which is the form
// FileLine puts in a record's checksum attribute; a CRC of 0x1a2b becomes "00001a2b".
std::string Crc(const std::string& bytes)
{
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    // Nine characters hold the eight digits and the terminating null.
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}

// Runs `grow` with the path of every file opened for reading, right after
// its opening, while the object lives.
class GrowOnOpening {
public:
    // Installs the hook for as long as this object lives; the destructor clears it with nullptr so
    // that later tests never run it. Copying is deleted so that exactly one object clears the
    // hook.
    explicit GrowOnOpening(OpenedFile::OpenedHook grow) { OpenedFile::SetOpenedHook(std::move(grow)); }
    ~GrowOnOpening() { OpenedFile::SetOpenedHook(nullptr); }
    GrowOnOpening(const GrowOnOpening&) = delete;
    GrowOnOpening& operator=(const GrowOnOpening&) = delete;
};

// Builds one manifest record exactly as the saved file holds it: a two-space indent, the name as
// passed (the caller supplies any XML escaping), the CRC text and the byte count. For example, "a"
// gives size="1".
std::string FileLine(const std::string& name, const std::string& content)
{
    return "  <File name=\"" + name + "\" checksum=\"" + Crc(content) + "\" size=\"" +
           std::to_string(content.size()) + "\"/>\n";
}

// Every file below the folder, relative, sorted.
std::vector<std::string> FilesBelow(const wxString& folder)
{
    // wxDIR_HIDDEN is needed so that dot files such as .quorvelinfo are listed too.
    wxArrayString files;
    wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    // Mid strips the folder's own path, so the folder should end with "/" for the names to have no
    // leading slash, as with PathOf("src/").
    std::vector<std::string> relative;
    for (const wxString& file : files)
        relative.push_back(file.Mid(folder.length()).utf8_string());
    // Sorting makes the comparison independent of the order the listing returns.
    std::sort(relative.begin(), relative.end());
    return relative;
}

class ManifestTest : public quorvel::test::TempDirTest {
protected:
    // The factory is static so that it outlives each test's Installed guard. OpenLogDialog must
    // return the recording window, or Window() would see nothing. The "work" folder is where the
    // creator saves the manifest.
    void SetUp() override
    {
        TempDirTest::SetUp();
        static OneWindowFactory factory;
        factoryInstalled = Installed<WindowFactory>(factory);
        InterfaceManager::Instance();
        job.SetTitle("Docs");
        job.SetSource(PathOf("src"));
        ASSERT_EQ(Manager::Instance()->GetLogger()->OpenLogDialog(&job, "Docs: Full Backup Creation", false),
                  &TheLogWindow());
        ASSERT_EQ(::mkdir(PathOf("work").fn_str(), 0700), 0);
    }

    RecordingLogWindow& Window() { return TheLogWindow(); }

    // Copies each name the creator collected into a std::string, so that the result compares
    // directly with Strings.
    std::vector<std::string> RelativeFiles(const FullBackupInfoFileCreator& creator)
    {
        std::vector<std::string> relative;
        for (size_t i = 0; i < creator.GetNames().size(); ++i)
            relative.emplace_back(creator.GetNames()[i]);
        return relative;
    }

    // The record of the source folder's own mode and time.
    static std::string SourceFolderLine(const wxString& folder)
    {
        // Masking with 07777 keeps only the permission bits and drops the file type, so 0755
        // prints as "0755". Only whole seconds of the modification time are recorded.
        struct stat status {};
        EXPECT_EQ(::stat(folder.fn_str(), &status), 0);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return std::string("  <SourceFolder Mode=\"") + mode + "\" Modified=\"" +
               std::to_string(status.st_mtim.tv_sec) + "\"/>\n";
    }

    // The header of a manifest of the folder `walked` below the test's
    // folder, the job's source or the same folder on a shadow copy.
    std::string Header(const std::string& date, const wxString& walked = "src")
    {
        // JobSource is always the real source with a trailing slash. The SourceFolder line comes
        // from `walked`, which differs on a shadow copy. The returned text stops before the
        // records and the closing tag.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<BackupInfo>\n"
               "  <JobName Title=\"Docs\"/>\n"
               "  <JobSource Source=\"" +
               PathOf("src/").utf8_string() +
               "\"/>\n" + SourceFolderLine(PathOf(walked)) +
               "  <JobType Type=\"Full\"/>\n"
               "  <DateTime>\n"
               "    <JobCreationDate Date=\"" +
               date + "\"/>\n  </DateTime>\n";
    }

    // The creation date written in the saved manifest.
    std::string SavedDate(const std::string& manifest)
    {
        // Takes the date from the saved file itself, so that the expected bytes can be compared
        // without fixing the clock. It returns an empty string when there is no match.
        std::smatch match;
        EXPECT_TRUE(std::regex_search(manifest, match,
                                      std::regex("Date=\"(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\"")));
        return match.size() > 1 ? match[1].str() : std::string();
    }

    Job job;
    Installed<WindowFactory> factoryInstalled;
};

using Strings = std::vector<std::string>;

}  // namespace

// The walk hands on, in its place among the files, each folder it enters,
// with its mode, before its content; not an excluded folder, not one that
// cannot be listed, not the root.
TEST_F(ManifestTest, EachFolderIsHandedOnBeforeItsContentInItsPlaceInTheWalk)
{
    // The test returns early, and so passes, whenever RanAsUnprivilegedUser reports true.
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    WriteFile("src/a/file.txt", "a");
    ASSERT_TRUE(wxFileName::Mkdir(PathOf("src/a/empty"), 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(PathOf("src/b/c/d"), 0755, wxPATH_MKDIR_FULL));
    WriteFile("src/excluded-files/x.log", "left out");
    ASSERT_TRUE(wxFileName::Mkdir(PathOf("src/fifo-only"), 0755));
    ASSERT_EQ(::mkfifo(PathOf("src/fifo-only/pipe").fn_str(), 0600), 0) << "a special file is not stored";
    ASSERT_TRUE(wxFileName::Mkdir(PathOf("src/tmp/t"), 0755, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(PathOf("src/unlisted/inside"), 0755, wxPATH_MKDIR_FULL));
    // Mode 0 makes the folder unlistable, so it is missing from the expected list below.
    ASSERT_EQ(::chmod(PathOf("src/unlisted").fn_str(), 0), 0);
    WriteFile("src/z.txt", "z");
    // Sets each mode explicitly so the recorded modes do not depend on the umask. a/empty gets
    // 0700 and shows up below as 40700.
    for (const char* folder : {"a", "a/empty", "b", "b/c", "b/c/d", "excluded-files", "fifo-only"})
        ASSERT_EQ(::chmod(PathOf(wxString("src/") + folder).fn_str(), wxString(folder) == "a/empty" ? 0700 : 0755), 0);
    job.SetExcludedFileFilter(".log");
    job.AddExcludedFolder(PathOf("src/tmp/"));

    FullBackupInfoFileCreator creator(&job, PathOf("src"), false, PathOf("work"));
    Strings found;
    // Reads the last collected name, so this relies on the name being added before the callback
    // runs.
    creator.SetFileFound([&] { found.push_back(std::string(creator.GetNames()[creator.GetNames().size() - 1])); });
    // %o prints the whole mode, file type included. A folder with 0755 shows as 40755: the
    // directory type bits 040000 plus 0755.
    creator.SetFolderFound([&](const std::string& name, const platform::FileStamp& stamp) {
        char mode[16];
        std::snprintf(mode, sizeof mode, " %o", stamp.mode);
        found.push_back(name + "/" + mode);
    });
    // The result is kept and permission restored before asserting, so that the temporary folder
    // can still be removed when the assertion fails.
    const bool walked = creator.Traverse();
    ::chmod(PathOf("src/unlisted").fn_str(), 0755);
    ASSERT_TRUE(walked);
    // No entry appears for the root, tmp (excluded), unlisted, or x.log. The folders
    // excluded-files and fifo-only still appear even though neither holds a stored file.
    EXPECT_EQ(found, (Strings{"a/ 40755", "a/empty/ 40700", "a/file.txt", "b/ 40755", "b/c/ 40755", "b/c/d/ 40755",
                              "excluded-files/ 40755", "fifo-only/ 40755", "z.txt"}));
}

TEST_F(ManifestTest, RecordsTheSelectedFilesInWalkOrderInTheWorkFolder)
{
    // Contains UTF-8 and every XML-special character; the manifest holds the name escaped, while
    // the log rows show it raw.
    const std::string odd = "caf\xc3\xa9 & <x> \"q\".txt";
    WriteFile("src/a.txt", "a");
    WriteFile("src/sub/b.txt", "bb");
    WriteFile("src/sub/.quorvelinfo", "nested");
    WriteFile("src/tmp/t.txt", "excluded folder");
    WriteFile("src/.quorvelinfo", "the user's own");
    WriteFile("src/" + wxString::FromUTF8(odd), "odd");
    WriteFile("src/debug.log", "excluded extension");
    WriteFile("src/noext", "no extension");
    WriteFile("src/secret.txt", "excluded file");
    job.SetExcludedFileFilter(".log");
    job.AddExcludedFile(PathOf("src/secret.txt"));
    job.AddExcludedFolder(PathOf("src/tmp/"));
    // This count reappears as the single progress range, 9.
    job.SetSourceFileCount(9);
    // Taken before the walk, so the check below shows the source is left unchanged.
    const Strings sourceBefore = FilesBelow(PathOf("src/"));

    FullBackupInfoFileCreator creator(&job, PathOf("src"), false, PathOf("work"));
    ASSERT_TRUE(creator.Traverse());
    wxString why;
    ASSERT_TRUE(creator.SaveInfoFile(&why)) << why;

    EXPECT_EQ(creator.GetInfoFilePath(), PathOf("work/.quorvelinfo"));
    EXPECT_EQ(RelativeFiles(creator),
              (Strings{"sub/.quorvelinfo", "sub/b.txt", "a.txt", odd, "noext"}));
    // Nine files were written; 8 leaves out only tmp/t.txt, inside the excluded folder. The root
    // manifest, debug.log and secret.txt are counted even though none is recorded.
    EXPECT_EQ(creator.GetFilesSeen(), 8);

    const std::string manifest = quorvel::test::ReadBytes(PathOf("work/.quorvelinfo"));
    EXPECT_EQ(manifest, Header(SavedDate(manifest)) + FileLine("sub/.quorvelinfo", "nested") +
                            FileLine("sub/b.txt", "bb") + FileLine("a.txt", "a") +
                            FileLine("caf\xc3\xa9 &amp; &lt;x&gt; &quot;q&quot;.txt", "odd") +
                            FileLine("noext", "no extension") + "</BackupInfo>\n");

    EXPECT_EQ(FilesBelow(PathOf("src/")), sourceBefore);
    EXPECT_EQ(quorvel::test::ReadBytes(PathOf("src/.quorvelinfo")), "the user's own");

    // The source's own .quorvelinfo is skipped without any row.
    EXPECT_EQ(Window().rows, (Strings{"Searching directory.", "Found: \"sub/.quorvelinfo\".", "Found: \"sub/b.txt\".",
                                      "Folder excluded: \"tmp/\" .", "Found: \"a.txt\".", "Found: \"" + odd + "\".",
                                      "File excluded: \"debug.log\" .", "Found: \"noext\".",
                                      "File excluded: \"secret.txt\" ."}));
    EXPECT_EQ(Window().tasks,
              (Strings{"Found: \"sub/.quorvelinfo\".", "Checking: \"sub/.quorvelinfo\".", "Found: \"sub/b.txt\".",
                       "Checking: \"sub/b.txt\".", "Folder excluded: \"tmp/\" .", "Found: \"a.txt\".",
                       "Checking: \"a.txt\".", "Found: \"" + odd + "\".", "Checking: \"" + odd + "\".",
                       "File excluded: \"debug.log\" .", "Found: \"noext\".", "Checking: \"noext\".",
                       "File excluded: \"secret.txt\" ."}));
    // A status follows each found file and carries the count of files seen so far. The counts jump
    // from 2 to 4 because the root manifest, seen third, is not found, and from 5 to 7 because
    // debug.log is seen sixth.
    EXPECT_EQ(Window().statuses, (Strings{"Files found so far: 1.", "Files found so far: 2.", "Files found so far: 4.",
                                          "Files found so far: 5.", "Files found so far: 7."}));
    EXPECT_EQ(Window().ranges, std::vector<int>{9});
    // There is one progress value for each of the 8 files seen.
    EXPECT_EQ(Window().values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ManifestTest, TheRecordsAreWrittenAsTheDocumentWriterWritesThem)
{
    // Every character the writer escapes, and some it passes through.
    const std::vector<std::string> names = {
        "tab\there", "new\nline", "carriage\rreturn", "quote\"amp&lt<gt>", "apostrophe's",
        "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\xc2\x85\xe2\x80\xa8", "sub/ spaces  inside "};
    // Each file holds its own name, so its recorded checksum must equal Crc(name).
    for (const std::string& name : names)
        WriteFile("src/" + wxString::FromUTF8(name), name);
    FullBackupInfoFileCreator creator(&job, PathOf("src/"), false, PathOf("work/"));
    ASSERT_TRUE(creator.Traverse());
    ASSERT_TRUE(creator.SaveInfoFile());
    EXPECT_EQ(creator.GetNames().size(), names.size());

    // Read and written again by the document writer, the file is the same.
    const std::string manifest = quorvel::test::ReadBytes(creator.GetInfoFilePath());
    wxXmlDocument document;
    // Loading the file and writing it again must give identical bytes, which shows the records use
    // exactly the writer's escaping.
    ASSERT_TRUE(LoadXmlFile(creator.GetInfoFilePath(), document));
    std::string rewritten;
    ASSERT_TRUE(XmlDocumentBytes(document, rewritten));
    EXPECT_EQ(manifest, rewritten);
    size_t records = 0;
    for (const wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (child->GetName() != "File")
            continue;
        // Names with control characters are recorded in the form XML carries.
        const std::string name = BytesOfRecord(child->GetAttribute("name").utf8_string());
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        EXPECT_EQ(child->GetAttribute("checksum").utf8_string(), Crc(name));
        ++records;
    }
    EXPECT_EQ(records, names.size());
}

TEST_F(ManifestTest, OnAShadowCopyEveryManifestIsSkippedSilentlyAndTheRealSourceRecorded)
{
    WriteFile("snapshot/src/a.txt", "a");
    WriteFile("snapshot/src/.quorvelinfo", "root");
    WriteFile("snapshot/src/restored/.quorvelinfo", "nested");
    WriteFile("snapshot/src/skip.txt", "excluded by its path below the real source");
    // The exclusion is given under the real source, yet it applies to the same file on the shadow
    // copy.
    job.AddExcludedFile(PathOf("src/skip.txt"));

    FullBackupInfoFileCreator creator(&job, PathOf("snapshot/src/"), true, PathOf("work/"));
    ASSERT_TRUE(creator.Traverse());
    ASSERT_TRUE(creator.SaveInfoFile());

    // Both manifests on the copy, at the root and in restored/, are left out.
    EXPECT_EQ(RelativeFiles(creator), Strings{"a.txt"});
    // Only a.txt and skip.txt count as seen; neither manifest counts.
    EXPECT_EQ(creator.GetFilesSeen(), 2);
    const std::string manifest = quorvel::test::ReadBytes(creator.GetInfoFilePath());
    // The SourceFolder line is taken from the copy's folder, while JobSource names the real
    // source.
    EXPECT_EQ(manifest, Header(SavedDate(manifest), "snapshot/src") + FileLine("a.txt", "a") + "</BackupInfo>\n");
    EXPECT_EQ(Window().rows, (Strings{"Searching directory.", "Found: \"a.txt\".", "File excluded: \"skip.txt\" ."}));
}

TEST_F(ManifestTest, AnEmptySourceGivesTheHeaderOnly)
{
    ASSERT_EQ(::mkdir(PathOf("src").fn_str(), 0700), 0);
    FullBackupInfoFileCreator creator(&job, PathOf("src/"), false, PathOf("work/"));
    ASSERT_TRUE(creator.Traverse());
    ASSERT_TRUE(creator.SaveInfoFile());
    EXPECT_TRUE(creator.GetNames().empty());
    const std::string manifest = quorvel::test::ReadBytes(creator.GetInfoFilePath());
    EXPECT_EQ(manifest, Header(SavedDate(manifest)) + "</BackupInfo>\n");
}

TEST_F(ManifestTest, AFileThatCannotBeReadIsRecordedAsUnreadableAndLogged)
{
    ASSERT_EQ(::mkdir(PathOf("src").fn_str(), 0700), 0);
    // OnFile is called directly, without a walk, for a path that does not exist.
    FullBackupInfoFileCreator creator(&job, PathOf("src/"), false, PathOf("work/"));
    // The walk listed the file, which was gone before it could be read.
    EXPECT_EQ(creator.OnFile(PathOf("src/vanished.txt")), wxDIR_CONTINUE);
    ASSERT_TRUE(creator.SaveInfoFile());

    EXPECT_EQ(RelativeFiles(creator), Strings{"vanished.txt"});
    const std::string manifest = quorvel::test::ReadBytes(creator.GetInfoFilePath());
    // An unreadable file is recorded with the checksum text "unreadable" and a size of -1.
    EXPECT_NE(manifest.find("<File name=\"vanished.txt\" checksum=\"unreadable\" size=\"-1\"/>"), std::string::npos)
        << manifest;
    EXPECT_EQ(Window().rows.back(), "File could not be read: \"vanished.txt\".");
}

// Another program adds to a file the moment the walk has opened it: the
// record gives the length and checksum of the version opened, the bytes
// added waiting for the next backup.
TEST_F(ManifestTest, AFileThatGrowsWhileItIsReadIsRecordedAsOneVersion)
{
    // 4 MiB of 'g' is the version on disk when the walk opens the file.
    const std::string opened(size_t(4) << 20, 'g');
    const std::string added(4096, 'a');
    const wxString path = WriteFile("src/growing.bin", opened);
    const std::string native(path.fn_str());
    int grown = 0;
    // The hook matches the native path and appends 4096 bytes each time that file is opened for
    // reading.
    const GrowOnOpening growing([&](const std::string& openedPath) {
        if (openedPath != native)
            return;
        std::ofstream(native, std::ios::app | std::ios::binary) << added;
        ++grown;
    });
    FullBackupInfoFileCreator creator(&job, PathOf("src/"), false, PathOf("work/"));
    ASSERT_TRUE(creator.Traverse());
    ASSERT_TRUE(creator.SaveInfoFile());
    // A count of one shows the walk opened the file exactly once.
    EXPECT_EQ(grown, 1);
    EXPECT_EQ(quorvel::test::ReadBytes(path), opened + added);

    const std::string manifest = quorvel::test::ReadBytes(creator.GetInfoFilePath());
    // The record carries the length and checksum of the 4 MiB version only, not the appended
    // bytes.
    EXPECT_NE(manifest.find(FileLine("growing.bin", opened)), std::string::npos) << manifest;
}

TEST_F(ManifestTest, EntriesTheWalkLeavesOutAreLogged)
{
    WriteFile("src/a.txt", "a");
    ASSERT_EQ(::mkfifo(PathOf("src/fifo").fn_str(), 0600), 0);
    // The link points to its own folder; it is logged as skipped rather than followed.
    ASSERT_EQ(::symlink(PathOf("src").fn_str(), PathOf("src/loop").fn_str()), 0);

    FullBackupInfoFileCreator creator(&job, PathOf("src/"), false, PathOf("work/"));
    ASSERT_TRUE(creator.Traverse());
    EXPECT_EQ(RelativeFiles(creator), Strings{"a.txt"});
    EXPECT_EQ(Window().rows, (Strings{"Searching directory.", "Skipped: \"fifo\" (a named pipe).",
                                      "Skipped: \"loop\" (a link to a folder).", "Found: \"a.txt\"."}));
}

TEST_F(ManifestTest, AManifestThatCannotBeSavedIsAFailure)
{
    WriteFile("src/a.txt", "a");
    // The work folder does not exist, so the walk succeeds but saving fails and must give a
    // reason.
    FullBackupInfoFileCreator creator(&job, PathOf("src/"), false, PathOf("no-such-folder/"));
    ASSERT_TRUE(creator.Traverse());
    wxString why;
    EXPECT_FALSE(creator.SaveInfoFile(&why));
    EXPECT_FALSE(why.empty());
}

TEST_F(ManifestTest, ACancelStopsTheWalk)
{
    WriteFile("src/sub/a.txt", "a");
    FullBackupInfoFileCreator creator(&job, PathOf("src/"), false, PathOf("work/"));
    // After a cancel, the creator holds no names.
    EXPECT_TRUE(quorvel::test::RunCancelled([&] { creator.Traverse(); }));
    EXPECT_TRUE(creator.GetNames().empty());
}

// A file over 4 GiB (sparse) gets its exact 64-bit size.
class ManifestSlow : public ManifestTest {};

TEST_F(ManifestSlow, SizesOver4GiBAreWrittenInFull)
{
    // 4 GiB plus 5 bytes is 4294967301, which does not fit in 32 bits. truncate makes the file
    // sparse, so no data is written.
    const int64_t size = (int64_t(4) << 30) + 5;
    const wxString big = WriteFile("src/big.bin", "");
    ASSERT_EQ(::truncate(big.fn_str(), size), 0);

    FullBackupInfoFileCreator creator(&job, PathOf("src/"), false, PathOf("work/"));
    ASSERT_TRUE(creator.Traverse());
    ASSERT_TRUE(creator.SaveInfoFile());
    const std::string manifest = quorvel::test::ReadBytes(creator.GetInfoFilePath());
    EXPECT_NE(manifest.find("size=\"4294967301\""), std::string::npos) << manifest;
}
