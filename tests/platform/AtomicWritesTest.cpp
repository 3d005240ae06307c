// The new files that atomic writes of the program's data files leave when
// the program ends before the new file takes its name (killed, the machine
// off): the next write of the same file removes them, and nothing else.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "platform/AtomicFile.h"
#include "support/StoppedCalls.h"
#include "support/TempDirTest.h"

namespace {

using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;

std::set<std::string> NamesIn(const wxString& folder)
{
    std::set<std::string> names;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        names.insert(name.utf8_string());
    return names;
}

class AtomicWritesTest : public quorvel::test::TempDirTest {
protected:
    // A write of `path` in a process that ends at once when its new file
    // has been flushed, before the file takes its name, as one the power
    // cut off does. Returns the name of what it left.
    static std::string LeftByACutOffWrite(const wxString& path)
    {
        const wxString folder = path.BeforeLast('/') + "/";
        const std::set<std::string> before = NamesIn(folder);
        const pid_t child = ::fork();
        if (child == 0) {
            platform::DiskSyncWatch cut([](const wxString&, bool folder) {
                if (!folder)
                    ::_exit(0);
            });
            platform::WriteFileAtomically(path, "<Backups><Backup/></Backups>");
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write was not cut off";
        for (const std::string& name : NamesIn(folder)) {
            if (!before.count(name))
                return name;
        }
        return std::string();
    }

    enum class Kind { File, Link, Folder, HeldByAWrite };
    struct Entry {
        const char* name;
        Kind kind;
        bool removed;
    };

    // Makes each entry in `folder`: a file of the user's, a link to one
    // outside, a folder, or a file that a write under way holds locked (the
    // descriptor returned, -1 for none); its name goes to `removed` or
    // `kept`, as it is to go or stay.
    int MakeEntries(const wxString& folder, const std::vector<Entry>& entries, std::set<std::string>& removed,
                    std::set<std::string>& kept)
    {
        const wxString target = WriteFile("elsewhere/target", "not the program's");
        int held = -1;
        for (const Entry& entry : entries) {
            const wxString path = folder + wxString::FromUTF8(entry.name);
            if (entry.kind == Kind::Link)
                EXPECT_EQ(::symlink(target.fn_str(), path.fn_str()), 0);
            else if (entry.kind == Kind::Folder)
                EXPECT_TRUE(wxFileName::Mkdir(path, 0700, wxPATH_MKDIR_FULL));
            else
                WriteBytes(path, "the user's");
            if (entry.kind == Kind::HeldByAWrite) {
                held = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
                EXPECT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
            }
            (entry.removed ? removed : kept).insert(entry.name);
        }
        return held;
    }
};

}  // namespace

// A write cut off leaves its new file beside the file for good, however
// often the program starts, until the file is written again.
TEST_F(AtomicWritesTest, TheNextWriteOfAFileRemovesTheNewFileAWriteCutOffLeftBesideIt)
{
    const wxString folder = PathOf("Backups/PC/");
    const wxString catalogue = folder + "Backups.qvpb";
    WriteBytes(catalogue, "<Backups/>");
    const std::string leftFirst = LeftByACutOffWrite(catalogue);
    const std::string leftSecond = LeftByACutOffWrite(catalogue);
    ASSERT_EQ(leftFirst.rfind("Backups.qvpb.new-", 0), 0u) << leftFirst;
    ASSERT_EQ(leftSecond.rfind("Backups.qvpb.new-", 0), 0u) << leftSecond;
    EXPECT_EQ(ReadBytes(catalogue), "<Backups/>");

    ASSERT_TRUE(platform::WriteFileAtomically(catalogue, "<Backups><Backup/><Backup/></Backups>"));

    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"Backups.qvpb"});
    EXPECT_EQ(ReadBytes(catalogue), "<Backups><Backup/><Backup/></Backups>");
}

// Only what the program's own writes of that very file leave goes: the
// file's name, ".new-" and six letters or digits, a regular file that no
// write under way holds. Files of the user's with names like them, other
// files' new files (also of files whose names begin with the file's),
// links and folders stay.
TEST_F(AtomicWritesTest, OnlyANewFileOfTheFilesOwnPatternThatNoWriteHoldsIsRemoved)
{
    const std::vector<Entry> cases = {
        {"Settings.cfg.new-eyXGYc", Kind::File, true},
        {"Settings.cfg.new-ABCDEF", Kind::File, true},
        {"Settings.cfg.new-012345", Kind::File, true},
        {"Settings.cfg.new-eyXGY", Kind::File, false},
        {"Settings.cfg.new-eyXGYcc", Kind::File, false},
        {"Settings.cfg.new-eyX-Yc", Kind::File, false},
        {"Settings.cfg.new-eyX.Yc", Kind::File, false},
        {"Settings.cfg.new-eyXGY\xc3\xa9", Kind::File, false},
        {"Settings.cfg.new-eyXGYc.txt", Kind::File, false},
        {"Settings.cfg.new-eyXGYc~", Kind::File, false},
        {"Settings.cfg.NEW-eyXGYc", Kind::File, false},
        {"Settings.cfg.new-", Kind::File, false},
        {"Settings.cfg.old-eyXGYc", Kind::File, false},
        {"Settings.cfg-new-eyXGYc", Kind::File, false},
        {"xSettings.cfg.new-eyXGYc", Kind::File, false},
        // New files of other files whose names begin with the file's.
        {"Settings.cfgx.new-eyXGYc", Kind::File, false},
        {"Settings.cfg.old.new-eyXGYc", Kind::File, false},
        {"Settings.cfg.new-ABCDEF.new-eyXGYc", Kind::File, false},
        {"settings.cfg.new-eyXGYc", Kind::File, false},
        {"Settings.new-eyXGYc", Kind::File, false},
        {"Other.cfg.new-eyXGYc", Kind::File, false},
        {"Settings.cfg.new-LinkAA", Kind::Link, false},
        {"Settings.cfg.new-FoldAA", Kind::Folder, false},
        {"Settings.cfg.new-HeldAA", Kind::HeldByAWrite, false},
    };
    const wxString folder = PathOf("config/");
    const wxString settings = folder + "Settings.cfg";
    WriteBytes(settings, "old");
    std::set<std::string> removed;
    std::set<std::string> kept = {"Settings.cfg"};
    const int held = MakeEntries(folder, cases, removed, kept);

    ASSERT_TRUE(platform::WriteFileAtomically(settings, "new"));
    ::close(held);

    EXPECT_EQ(NamesIn(folder), kept);
    EXPECT_EQ(ReadBytes(settings), "new");
    EXPECT_EQ(ReadBytes(PathOf("elsewhere/target")), "not the program's");
    EXPECT_EQ(ReadBytes(folder + "Other.cfg.new-eyXGYc"), "the user's");
}

// Where a folder's data files are many (one per job), what writes of any of
// them left goes: the new file of each name the folder's own pattern takes,
// also of a file not written again; nothing else, and none held by a write
// under way.
TEST_F(AtomicWritesTest, TheNewFilesLeftOfEveryDataFileOfAFolderAreRemovedAndNothingElse)
{
    const std::vector<Entry> cases = {
        {"Old title.quorveljob.new-eyXGYc", Kind::File, true},
        {"Photos.quorveljob.new-012345", Kind::File, true},
        {"x.new-abcdef.quorveljob.new-ABCDEF", Kind::File, true},
        {"Photos.quorveljob", Kind::File, false},
        {"Photos.quorveljob.new-eyXGY", Kind::File, false},
        {"Photos.quorveljob.new-eyXGYcc", Kind::File, false},
        {"Photos.quorveljob.new-eyX.Yc", Kind::File, false},
        {"Photos.quorveljob.new-eyXGYc.txt", Kind::File, false},
        {"Photos.quorveljob.damaged-2016-05-14", Kind::File, false},
        {"Photos.txt.new-eyXGYc", Kind::File, false},
        {"Photos.new-eyXGYc", Kind::File, false},
        {".new-eyXGYc", Kind::File, false},
        {"Link.quorveljob.new-eyXGYc", Kind::Link, false},
        {"Folder.quorveljob.new-eyXGYc", Kind::Folder, false},
        {"Held.quorveljob.new-HeldAA", Kind::HeldByAWrite, false},
    };
    const wxString folder = PathOf("Jobs/");
    std::set<std::string> removed;
    std::set<std::string> kept;
    const int held = MakeEntries(folder, cases, removed, kept);

    const std::vector<wxString> gone = platform::RemoveNewFilesLeftIn(
        folder, [](const wxString& name) { return name.EndsWith(".quorveljob"); });
    ::close(held);

    std::set<std::string> goneNames;
    for (const wxString& name : gone)
        goneNames.insert(name.utf8_string());
    EXPECT_EQ(goneNames, removed);
    EXPECT_EQ(NamesIn(folder), kept);
    EXPECT_EQ(ReadBytes(PathOf("elsewhere/target")), "not the program's");
}

// A write under way holds its new file until the file has its name: a
// second write of the same file meanwhile leaves it, and both succeed.
TEST_F(AtomicWritesTest, AWriteUnderWayKeepsItsNewFileFromAnotherWriteOfTheSameFile)
{
    const wxString notes = PathOf("Notes/PC/BackupNotes.qvn");
    WriteBytes(notes, "before");
    bool secondWritten = false;
    bool inSecond = false;
    {
        platform::DiskSyncWatch meanwhile([&](const wxString&, bool folder) {
            if (folder || inSecond || secondWritten)
                return;
            inSecond = true;
            secondWritten = platform::WriteFileAtomically(notes, "second");
            inSecond = false;
        });
        wxString why;
        EXPECT_TRUE(platform::WriteFileAtomically(notes, "first", &why)) << why;
    }
    EXPECT_TRUE(secondWritten);
    EXPECT_EQ(ReadBytes(notes), "first") << "the write that took the name last";
    EXPECT_EQ(NamesIn(PathOf("Notes/PC/")), std::set<std::string>{"BackupNotes.qvn"});
}

// The new file stays held until the moment it has taken the file's name:
// whatever removes the new files left beside the file just before that
// moment (another write of the same file, the reading of its folder)
// leaves it, and the write succeeds.
TEST_F(AtomicWritesTest, ANewFileIsHeldUntilItHasTakenItsName)
{
    const wxString folder = PathOf("Notes/PC/");
    const wxString notes = folder + "BackupNotes.qvn";
    const struct {
        const char* what;
        std::function<bool()> meanwhile;  // false when it failed or removed anything
    } cases[] = {
        {"another write of the file", [&] { return platform::WriteFileAtomically(notes, "second"); }},
        {"the removal of the new files left beside the file",
         [&] {
             platform::RemoveNewFilesLeftBeside(notes);
             return true;
         }},
        {"the removal of the new files left in the folder",
         [&] { return platform::RemoveNewFilesLeftIn(folder, [](const wxString&) { return true; }).empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(notes, "before");
        int renames = 0;
        bool done = false;
        const auto atTheRename = [&](const quorvel::test::StoppedCall&) {
            if (++renames == 1)
                done = c.meanwhile();
            return 0;
        };
        bool written = false;
        wxString why;
        // A path of its own: a text converts itself for the system in place.
        const auto write = [&, path = wxString(notes)] {
            written = platform::WriteFileAtomically(path, "first", &why);
        };
        ASSERT_EQ(quorvel::test::RunWithStoppedCalls(quorvel::test::RenameCalls(), atTheRename, write), "");
        EXPECT_EQ(renames, 1);
        EXPECT_TRUE(done);
        EXPECT_TRUE(written) << why;
        EXPECT_EQ(ReadBytes(notes), "first") << "the write that took the name last";
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{"BackupNotes.qvn"});
    }
}
