/*
 * Checks how notification text is exported to a file: the default file name built from a time, and
 * AppendTo, which adds one block per call after the bytes the file already holds. Each test works
 * in the temporary folder of TempDirTest, writes a starting file with WriteFile and compares the
 * raw bytes that ReadBytes returns. A block is framed by kLine before and after its lines, and
 * each line ends in CR LF, so an empty list still adds two separator lines. Further tests check
 * that a failed append leaves the file as it was, and that an append keeps the file's inode, mode,
 * links and other names.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ui/NotificationExport.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

namespace {

using quorvel::test::ReadBytes;

// Separator written before and after each exported block. It ends in CR LF like every exported
// line, and every expected content below is built from it.
const std::string kLine = "---------------------------------------------------------------------\r\n";

class NotificationExportTest : public quorvel::test::TempDirTest {};

}  // namespace

TEST_F(NotificationExportTest, TheDefaultNameCarriesTheTime)
{
    // 1 May 2016 at 13:45:09 becomes 2016-05-01-13-45-09: each field is zero-padded to its width
    // and the fields are joined with dashes.
    EXPECT_EQ(NotificationExport::DefaultFileName(wxDateTime(1, wxDateTime::May, 2016, 13, 45, 9)),
              "QuorvelNotifications-2016-05-01-13-45-09.txt");
}

TEST_F(NotificationExportTest, EachExportAddsItsBlockAfterWhatTheFileHolds)
{
    const wxString path = WriteFile("notes.txt", "kept\n");
    wxString why;
    ASSERT_TRUE(NotificationExport::AppendTo(path, {"one", wxString::FromUTF8("zwei ✓")}, why)) << why;
    ASSERT_TRUE(NotificationExport::AppendTo(path, {}, why)) << why;
    // The first call adds kLine, the two lines and kLine. The second call, with no lines, adds
    // kLine twice, so the file ends in three separators in a row, with "kept\n" untouched in
    // front.
    EXPECT_EQ(ReadBytes(path), "kept\n" + kLine + "one\r\nzwei ✓\r\n" + kLine + kLine + kLine);
}

TEST_F(NotificationExportTest, AnExportThatCannotBeWrittenWholeLeavesTheFileAsItWas)
{
    // The file starts at 1000 bytes and the limit set below is 2000, so only part of the 4096-byte
    // line could fit; a partial write must not show in the file.
    const std::string before(1000, 'o');
    const wxString path = WriteFile("notes.txt", before);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small {2000, limit.rlim_max};
    // A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
    // turns the oversized write into a failed call that AppendTo can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    wxString why;
    const bool written = NotificationExport::AppendTo(path, {std::string(4096, 'x')}, why);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadBytes(path), before);
}

namespace {

// What lstat reports about a path (type, permission bits, inode and link count), kept so a file
// can be compared before and after an export.
struct FileState {
    mode_t type = 0;
    mode_t permissions = 0;
    ino_t inode = 0;
    nlink_t links = 0;
};

FileState StateOf(const wxString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.utf8_str().data(), &info), 0) << path;
    // lstat rather than stat, so a symbolic link is described itself and not its target. Masking
    // with 07777 keeps the setuid, setgid and sticky bits along with the permissions.
    return {info.st_mode & S_IFMT, info.st_mode & 07777, info.st_ino, info.st_nlink};
}

// One in-place scenario: a label for the trace, the mode the file gets, whether the export goes
// through a symbolic link, and whether the file gets a second hard link.
struct InPlaceCase {
    const char* what;
    mode_t mode;
    bool throughLink;
    bool secondName;
};

}  // namespace

class NotificationExportInPlaceTest : public NotificationExportTest {
protected:
    // Exports one block into a file made as `each` says and checks that the
    // block reached that file, in place.
    void ExpectAddedInPlace(const InPlaceCase& each, const wxString& name)
    {
        SCOPED_TRACE(each.what);
        const std::string before = "an earlier export\r\n";
        const std::string after = before + kLine + "one\r\n" + kLine;
        const wxString file = WriteFile(name, before);
        wxString chosen = file;
        if (each.throughLink) {
            chosen = file + ".link";
            // The export is given the link's path, while every check below looks at the target
            // file.
            ASSERT_EQ(::symlink(file.utf8_str().data(), chosen.utf8_str().data()), 0);
        }
        const wxString secondName = file + ".second";
        if (each.secondName) {
            ASSERT_EQ(::link(file.utf8_str().data(), secondName.utf8_str().data()), 0);
        }
        // chmod runs after the link calls, so a mode such as 0200 cannot get in the way of the
        // setup. The snapshot below is taken with that mode in place.
        ASSERT_EQ(::chmod(file.utf8_str().data(), each.mode), 0);
        const FileState was = StateOf(file);

        wxString why;
        EXPECT_TRUE(NotificationExport::AppendTo(chosen, {"one"}, why)) << why;

        const FileState is = StateOf(file);
        EXPECT_EQ(is.type, S_IFREG);
        EXPECT_EQ(is.permissions, each.mode);
        EXPECT_EQ(is.inode, was.inode) << "the same file, not a new one in its place";
        EXPECT_EQ(is.links, was.links);
        // Read permission is given back first, because a file with mode 0200 could not be read
        // back otherwise.
        ASSERT_EQ(::chmod(file.utf8_str().data(), 0600), 0);
        EXPECT_EQ(ReadBytes(file), after);
        if (each.throughLink) {
            EXPECT_EQ(StateOf(chosen).type, S_IFLNK) << "the link stays a link";
        }
        if (each.secondName) {
            // A hard link shares the inode, so the second name must show the same bytes as the
            // first.
            EXPECT_EQ(ReadBytes(secondName), after);
        }
    }
};

// The block is added to the file the user chose, in place: a link still
// leads to it, its other names show the block too, and its mode stays.
TEST_F(NotificationExportInPlaceTest, AnExportAddsItsBlockInPlaceKeepingLinksAndMode)
{
    const InPlaceCase cases[] = {
        {"a file of the user's", 0600, false, false},
        {"a file the group may write", 0664, false, false},
        {"a file reached through a link", 0640, true, false},
        {"a file with a second name", 0644, false, true},
    };
    for (const InPlaceCase& each : cases)
        ExpectAddedInPlace(each, wxString("notes-") + std::to_string(&each - cases) + ".txt");
}

// Root reads any file: only another user shows that the export never opens
// the file for reading.
TEST_F(NotificationExportInPlaceTest, AFileThatMayOnlyBeWrittenTakesTheBlock)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    // Mode 0200 lets the owner write but not read, so the append succeeds only if the file is
    // opened for writing alone.
    ExpectAddedInPlace({"a file only written, never read", 0200, false, false}, "notes.txt");
}

TEST_F(NotificationExportTest, ANewFileIsWrittenWhole)
{
    const wxString path = PathOf("new.txt");
    wxString why;
    ASSERT_TRUE(NotificationExport::AppendTo(path, {"one"}, why)) << why;
    // No file existed, so the block is the whole content and no bytes come before the first kLine.
    EXPECT_EQ(ReadBytes(path), kLine + "one\r\n" + kLine);
    EXPECT_EQ(StateOf(path).type, S_IFREG);
}

// Root writes into any file: the user's own protection needs another user.
TEST_F(NotificationExportTest, AWriteProtectedFileIsLeftAsItWasWithTheReason)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const std::string before = "an earlier export\r\n";
    const wxString path = WriteFile("notes.txt", before);
    ASSERT_EQ(::chmod(path.utf8_str().data(), 0444), 0);

    wxString why;
    EXPECT_FALSE(NotificationExport::AppendTo(path, {"one"}, why));
    // The reason names the step that failed, followed by the system's error text in parentheses.
    EXPECT_EQ(why, "the file cannot be opened for writing (Permission denied)");
    EXPECT_EQ(StateOf(path).permissions, 0444u);
    EXPECT_EQ(ReadBytes(path), before);
}
