/*
 * Tests ExtractZip, which unpacks an archive into a destination folder and can collect the names
 * of the entries it refuses. The tests cover names that would land outside the folder,
 * backslashes, links already in the destination, NULs in names, damaged archives and entries,
 * cancelling, and the modes and times files take. ExtractZip returns false for an archive it
 * cannot read, a damaged entry, or refused entries in the link and NUL cases. Archives are built
 * in memory by ZipBuilder and written to the test's temporary folder. Results are checked by
 * reading files back and counting them. ZipArchive is checked on its own for IsOk and the system
 * error it keeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <ctime>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>
#include <wx/dir.h>

#include "core/ExtractZip.h"
#include "support/Cancelled.h"
#include "support/TempDirTest.h"
#include "support/ZipBuilder.h"
#include "platform/ExactFileNames.h"

namespace {

class ExtractZipTest : public quorvel::test::TempDirTest {
protected:
    // The archive is always written as "archive.zip", so a second call in one test replaces the
    // first.
    wxString MakeZip(const quorvel::test::ZipBuilder& zip) { return WriteFile("archive.zip", zip.Bytes()); }

    // wxDIR_DIRS here makes GetAllFiles descend into subfolders. It lists files only, hidden ones
    // included, and never counts the folders themselves.
    size_t FilesBelow(const wxString& folder)
    {
        wxArrayString files;
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        return files.size();
    }
};

}  // namespace

TEST_F(ExtractZipTest, UnpacksNestedAndNonAsciiNamesIntoANewFolder)
{
    // The C locale keeps the test from relying on a UTF-8 locale to write the non-ASCII name,
    // which is given as UTF-8 bytes.
    std::setlocale(LC_ALL, "C");
    const std::string accented = "d\xc3\xa9j\xc3\xa0 vu/\xe6\x97\xa5\xe6\x9c\xac.txt";
    const wxString zip = MakeZip(quorvel::test::ZipBuilder()
                                     .Add("top.txt", "top")
                                     .Add("a/b/c/deep.bin", std::string("\0\1\2", 3))
                                     .Add("empty-folder/", "")
                                     .Add("empty.txt", "")
                                     .Add(accented, "unicode"));
    const wxString destination = PathOf("new/dest");
    std::vector<wxString> refused;
    ASSERT_TRUE(ExtractZip(zip, destination, &refused));
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/top.txt"), "top");
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/a/b/c/deep.bin"), std::string("\0\1\2", 3));
    EXPECT_TRUE(wxDirExists(destination + "/empty-folder"));
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/empty.txt"), "");
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/" + wxString::FromUTF8(accented)), "unicode");
}

TEST_F(ExtractZipTest, EntriesThatWouldLandOutsideAreRefused)
{
    const wxString zip = MakeZip(quorvel::test::ZipBuilder()
                                     .Add("../escaped-parent", "x")
                                     .Add("/tmp/escaped-absolute", "x")
                                     .Add("a/../../escaped-nested", "x")
                                     .Add("..\\escaped-backslash", "x")
                                     .Add("inside.txt", "kept"));
    const wxString destination = PathOf("jail/dest");
    std::vector<wxString> refused;
    ExtractZip(zip, destination, &refused);

    // Refused names are reported in archive order, exactly as stored. The backslash entry is not
    // among them.
    const std::vector<wxString> expected = {"../escaped-parent", "/tmp/escaped-absolute", "a/../../escaped-nested"};
    EXPECT_EQ(refused, expected);
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/inside.txt"), "kept");
    // A backslash is part of a name, not a way up.
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/..\\escaped-backslash"), "x");
    // Only inside.txt and the backslash-named file lie below the destination.
    EXPECT_EQ(FilesBelow(destination), 2u);
    for (const char* name : {"jail/escaped-parent", "escaped-parent", "jail/escaped-nested", "escaped-backslash"})
        EXPECT_FALSE(wxFileExists(PathOf(name))) << name;
    EXPECT_FALSE(wxFileExists("/tmp/escaped-absolute"));
}

// A missing file, an archive cut to 2000 of its 5000-odd bytes, and text that is no archive each
// give false.
TEST_F(ExtractZipTest, DamagedArchivesReportFailure)
{
    const std::string whole = quorvel::test::ZipBuilder().Add("one.txt", std::string(5000, 'x')).Bytes();
    EXPECT_FALSE(ExtractZip(PathOf("missing.zip"), PathOf("out1")));
    EXPECT_FALSE(ExtractZip(WriteFile("truncated.zip", whole.substr(0, 2000)), PathOf("out2")));
    EXPECT_FALSE(ExtractZip(WriteFile("garbage.zip", "this is not a zip archive"), PathOf("out3")));
}

// An archive that the system would not let be opened or read gives its
// reason; a damaged or cut short one gives none: only that one is damaged.
TEST_F(ExtractZipTest, AnArchiveThatCannotBeReadGivesTheSystemsReasonADamagedOneNone)
{
    const std::string whole = quorvel::test::ZipBuilder().Add("one.txt", std::string(5000, 'x')).Bytes();
    ASSERT_TRUE(wxMkdir(PathOf("folder.zip")));
    const struct {
        const char* what;
        wxString path;
        bool read;
        int error;
    } cases[] = {
        {"whole", WriteFile("whole.zip", whole), true, 0},
        {"not there", PathOf("missing.zip"), false, ENOENT},
        {"a folder, which cannot be read", PathOf("folder.zip"), false, EISDIR},
        {"cut short", WriteFile("truncated.zip", whole.substr(0, 2000)), false, 0},
        {"no archive", WriteFile("garbage.zip", "this is not a zip archive"), false, 0},
    };
    // IsOk holds only for the whole archive. Error keeps the errno of a failed open or read, such
    // as ENOENT or EISDIR, and stays 0 when the file reads but its contents are damaged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ZipArchive zip(c.path);
        EXPECT_EQ(zip.IsOk(), c.read);
        EXPECT_EQ(zip.Error(), c.error);
    }
}

TEST_F(ExtractZipTest, ACancelledThreadStopsBeforeTheNextEntry)
{
    const wxString zip = MakeZip(quorvel::test::ZipBuilder().Add("one", "1").Add("two", "2"));
    // The extraction runs in a thread that is already cancelled, so it stops before writing its
    // first entry and "out/one" is never made.
    EXPECT_TRUE(quorvel::test::RunCancelled([&] { ExtractZip(zip, PathOf("out")); }));
    EXPECT_FALSE(wxFileExists(PathOf("out/one")));
}

// The backslash is an ordinary name character. "dir\\/inner\\" is split only at its slash: a
// folder "dir\\" holding a file "inner\\". So five entries give five files.
TEST_F(ExtractZipTest, ABackslashIsPartOfTheNameNotAFolder)
{
    const wxString zip = MakeZip(quorvel::test::ZipBuilder()
                                     .Add("a\\b.txt", "backslash name")
                                     .Add("a/b.txt", "in folder a")
                                     .Add("dir\\/inner\\", "folder named with a backslash")
                                     .Add("\\leading", "leading backslash")
                                     .Add(".\\x", "dot and backslash"));
    const wxString destination = PathOf("dest");
    ASSERT_TRUE(ExtractZip(zip, destination));
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/a\\b.txt"), "backslash name");
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/a/b.txt"), "in folder a");
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/dir\\/inner\\"), "folder named with a backslash");
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/\\leading"), "leading backslash");
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/.\\x"), "dot and backslash");
    EXPECT_EQ(FilesBelow(destination), 5u);
}

TEST_F(ExtractZipTest, NoLinkBelowTheDestinationIsFollowed)
{
    const wxString elsewhere = PathOf("elsewhere/");
    const wxString outsideFile = WriteFile("outside.txt", "untouched");
    ASSERT_TRUE(wxMkdir(elsewhere));
    const wxString destination = PathOf("dest/");
    quorvel::test::WriteBytes(destination + "sub/keep.txt", "keep");
    struct Link {
        const char* at;
        wxString to;
    };
    // These links stand in the destination before extraction: two lead to a folder elsewhere (one
    // nested in "sub"), one leads to a file outside, and one dangles.
    for (const Link& link : {Link{"Linked", elsewhere}, Link{"sub/inner", elsewhere}, Link{"file-link", outsideFile},
                             Link{"dangling", PathOf("nothing-here/")}})
        ASSERT_EQ(::symlink(link.to.fn_str(), (destination + link.at).fn_str()), 0) << link.at;

    const wxString zip = MakeZip(quorvel::test::ZipBuilder()
                                     .Add("Linked/x.txt", "through a link")
                                     .Add("Linked/deeper/y.txt", "through a link, deeper")
                                     .Add("Linked/", "")
                                     .Add("sub/inner/z.txt", "through a nested link")
                                     .Add("dangling/w.txt", "through a dangling link")
                                     .Add("file-link", "replaces the link")
                                     .Add("sub/fine.txt", "fine"));
    std::vector<wxString> refused;
    // Refused entries make the result false, yet the other entries are still written.
    EXPECT_FALSE(ExtractZip(zip, destination, &refused));

    // Entries through a folder link or a dangling link are refused, and so is the "Linked/" folder
    // entry itself, reported without its slash. "file-link" is not refused: its entry replaces the
    // link with a regular file instead of writing through it.
    const std::vector<wxString> expected = {"Linked/x.txt", "Linked/deeper/y.txt", "Linked",
                                            "sub/inner/z.txt", "dangling/w.txt"};
    EXPECT_EQ(refused, expected);
    EXPECT_EQ(FilesBelow(elsewhere), 0u);
    EXPECT_FALSE(wxDirExists(PathOf("nothing-here")));
    EXPECT_EQ(quorvel::test::ReadBytes(outsideFile), "untouched");
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "file-link"), "replaces the link");
    struct stat info {};
    ASSERT_EQ(::lstat((destination + "file-link").fn_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "sub/fine.txt"), "fine");
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "sub/keep.txt"), "keep");
}

// Each case flips one byte and checks that only the entry holding it goes unwritten, while later
// entries are still written.
TEST_F(ExtractZipTest, ADamagedEntrySpoilsOnlyItself)
{
    // Stored entries: each entry's data stand in the archive as they are.
    const std::string first(3000, 'a'), second(3000, 'b'), third(3000, 'c');
    const std::string whole =
        quorvel::test::ZipBuilder().Add("first.txt", first).Add("second.txt", second).Add("third.txt", third).Bytes();
    struct Case {
        const char* name;
        // For the header case, 30 is the fixed size of a zip local header. So, with no extra
        // field, the data start minus the name length minus 30 is the header's first byte.
        size_t at;  // where a byte is changed
    };
    const std::vector<Case> cases = {
        {"data of the middle entry", whole.find(second) + 1000},
        {"local header of the middle entry", whole.find(second) - std::string("second.txt").size() - 30},
        {"data of the first entry", whole.find(first) + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = whole;
        // XOR with 0x5a changes several bits of that one byte.
        damaged[c.at] ^= 0x5a;
        const wxString zip = WriteFile(wxString(c.name) + ".zip", damaged);
        const wxString destination = PathOf(wxString("out-") + c.name + "/");
        // What was there before a damaged entry is kept.
        quorvel::test::WriteBytes(destination + "first.txt", "old first");
        quorvel::test::WriteBytes(destination + "second.txt", "old second");
        EXPECT_FALSE(ExtractZip(zip, destination));

        // Only the first-entry case falls before the middle entry's header at find(second) - 40.
        // For example, the header case sits exactly at that offset, so it counts as the middle
        // entry's damage.
        const bool firstDamaged = c.at < whole.find(second) - 40;
        EXPECT_EQ(quorvel::test::ReadBytes(destination + "first.txt"), firstDamaged ? "old first" : first);
        EXPECT_EQ(quorvel::test::ReadBytes(destination + "second.txt"), firstDamaged ? second : "old second");
        EXPECT_EQ(quorvel::test::ReadBytes(destination + "third.txt"), third);
        // The count stays 3, so a damaged entry leaves no partial file behind.
        EXPECT_EQ(FilesBelow(destination), 3u) << "no partial file is left";
    }
}

// A name holding a NUL is refused wherever it would point, even "sub\0/harmless.txt".
TEST_F(ExtractZipTest, ANameHoldingANulIsRefusedWhereverItPoints)
{
    const wxString zip = MakeZip(quorvel::test::ZipBuilder()
                                     .Add(quorvel::test::LiteralBytes("..\0/beside.txt"), "x")
                                     .Add(quorvel::test::LiteralBytes("a/..\0/..\0/beside2.txt"), "x")
                                     .Add(quorvel::test::LiteralBytes("sub\0/harmless.txt"), "x")
                                     .Add(quorvel::test::LiteralBytes("..\0/"), "")
                                     .Add("inside.txt", "kept"));
    const wxString destination = PathOf("jail/dest");
    std::vector<wxString> refused;
    EXPECT_FALSE(ExtractZip(zip, destination, &refused));
    // ShownName turns each raw name into its shown form, where the NUL reads as "\\x00".
    for (wxString& name : refused)
        name = platform::ShownName(name);

    const std::vector<wxString> expected = {"..\\x00/beside.txt", "a/..\\x00/..\\x00/beside2.txt",
                                            "sub\\x00/harmless.txt", "..\\x00"};
    EXPECT_EQ(refused, expected);
    EXPECT_EQ(quorvel::test::ReadBytes(destination + "/inside.txt"), "kept");
    // Counting from the temporary root shows that nothing landed beside the destination either.
    EXPECT_EQ(FilesBelow(PathOf("")), 2u) << "the archive and the one file inside";
}

TEST_F(ExtractZipTest, FilesTakeTheModeAndTimeTheirEntriesRecord)
{
    // umask can only be read by setting it, so it is set to 0 and the old mask put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The same moment is given both as a packed DOS date-time for the entries and as the time_t
    // the files should take.
    const quorvel::test::DosMoment moment = quorvel::test::LocalDosMoment(2003, 4, 5, 6, 7, 8);
    const uint32_t dos = moment.dosDateTime;
    const time_t dosTime = static_cast<time_t>(moment.time);

    // A recorded mode of 0 means no mode is recorded, and a unixTime of -1 means only the DOS time
    // is recorded.
    struct Case {
        const char* name;
        uint32_t recorded;  // 0: no mode
        int64_t unixTime;   // -1: none
        mode_t mode;
        time_t time;
    };
    // A recorded mode is kept, except the setuid bit, which is dropped (04755 gives 0755). With no
    // mode, 0666 less the umask applies. A unix time wins over the DOS time.
    const std::vector<Case> cases = {
        {"run.sh", S_IFREG | 0755, 1000000001, 0755, 1000000001},
        {"sub/private.txt", S_IFREG | 0600, 1000000003, 0600, 1000000003},
        {"shared.txt", S_IFREG | 0640, -1, 0640, dosTime},
        {"setuid", S_IFREG | 04755, 1000000005, 0755, 1000000005},
        {"read-only.txt", S_IFREG | 0444, 1000000007, 0444, 1000000007},
        {"from-elsewhere.txt", 0, -1, 0666 & ~mask, dosTime},
    };
    quorvel::test::ZipBuilder builder;
    for (const Case& c : cases)
        builder.AddStamped(c.name, c.name, c.recorded, dos, c.unixTime);
    builder.Add("plain.txt", "no mode, no date");
    const wxString destination = PathOf("dest/");
    // A read-only file already there is replaced all the same.
    quorvel::test::WriteBytes(destination + "read-only.txt", "older");
    // A read-only file already in place is still replaced by its entry.
    ASSERT_EQ(::chmod((destination + "read-only.txt").fn_str(), 0444), 0);
    ASSERT_TRUE(ExtractZip(MakeZip(builder), destination));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat info {};
        ASSERT_EQ(::lstat((destination + c.name).fn_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(info.st_mtim.tv_sec, c.time);
        EXPECT_EQ(quorvel::test::ReadBytes(destination + c.name), c.name);
    }
    struct stat plain {};
    ASSERT_EQ(::lstat((destination + "plain.txt").fn_str(), &plain), 0);
    EXPECT_EQ(plain.st_mode & 07777, 0666 & ~mask);
    struct stat folder {};
    ASSERT_EQ(::lstat((destination + "sub").fn_str(), &folder), 0);
    // Folders made for entries get 0777 less the umask.
    EXPECT_EQ(folder.st_mode & 07777, 0777 & ~mask) << "folders keep the default mode";
}

// A folder of the user's that already stands in the destination is opened
// to its owner while the entries are written into it; where its entry
// records no mode (an archive made elsewhere), it gets its own mode back.
TEST_F(ExtractZipTest, AFolderAlreadyThereWhoseEntryRecordsNoModeKeepsItsOwnMode)
{
    const wxString destination = PathOf("dest/");
    quorvel::test::WriteBytes(destination + "kept/older.txt", "the user's");
    // The existing folder is 0500, so it must be opened to its owner for new.txt to be written.
    // Its entry records no mode, so it gets 0500 back.
    ASSERT_EQ(::chmod((destination + "kept").fn_str(), 0500), 0);
    quorvel::test::ZipBuilder builder;
    builder.Add("kept/", "").Add("kept/new.txt", "restored");
    ASSERT_TRUE(ExtractZip(MakeZip(builder), destination));

    EXPECT_EQ(quorvel::test::ReadBytes(destination + "kept/new.txt"), "restored");
    struct stat folder {};
    ASSERT_EQ(::lstat((destination + "kept").fn_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0500u);
}
