// The removal of entries that processes which ended part-way left behind:
// an entry is removed through what was opened and checked, never through
// its name again.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <wx/filefn.h>

#include "platform/FileLocks.h"
#include "support/CurrentFolderScope.h"
#include "support/StoppedCalls.h"
#include "support/TempDirTest.h"

namespace {

using quorvel::test::StoppedCall;

class FileLocksTest : public quorvel::test::TempDirTest {};

// The path a call of newfstatat looks at (this process's own memory).
std::string LookedAt(const StoppedCall& call)
{
    return reinterpret_cast<const char*>(call.arguments[1]);
}

}  // namespace

// A leftover folder is checked (this user's, unlocked, still under its name)
// and then another folder is put in its place, before anything is removed:
// the folder checked is emptied through its descriptor, and the one now at
// its name keeps its name and what it holds, also when it holds nothing.
TEST_F(FileLocksTest, AFolderPutInPlaceOfTheCheckedOneAfterTheCheckIsLeftAsItIs)
{
    const std::string name = "abcdefghijklmnopqrst";
    const wxString folder = PathOf("work/");
    const wxString leftover = folder + wxString::FromUTF8(name);
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty folder put in its place" : "a folder with content put in its place");
        WriteFile("work/" + name + "/part.bin", "x");
        const wxString moved = PathOf(empty ? "moved, empty" : "moved");

        // The calls that look at the entry by its name: the first check, and
        // the one after its lock is taken. The swap comes at the next call.
        int looksByName = 0;
        bool swapped = false;
        const auto answer = [&](const StoppedCall& call) {
            if (swapped)
                return 0;
            if (looksByName < 2) {
                if (call.number == SYS_newfstatat && LookedAt(call) == name)
                    ++looksByName;
                return 0;
            }
            swapped = true;
            EXPECT_TRUE(wxRenameFile(leftover, moved));
            EXPECT_TRUE(wxMkdir(leftover));
            if (!empty)
                WriteFile("work/" + name + "/chapter1/draft.txt", "the user's");
            return 0;
        };
        std::vector<wxString> removed;
        const std::vector<long> numbers{SYS_newfstatat, SYS_openat,     SYS_unlinkat,
                                        SYS_fcntl,      SYS_getdents64, SYS_close};
        const std::string failure = quorvel::test::RunWithStoppedCalls(numbers, answer, [&] {
            removed = platform::RemoveUnlockedEntries(
                folder, platform::LeftoverKind::Folder,
                [&name](const wxString& each) { return each.utf8_string() == name; });
        });

        ASSERT_EQ(failure, "");
        ASSERT_TRUE(swapped) << "the entry was looked at by its name twice";
        EXPECT_TRUE(removed.empty());
        EXPECT_TRUE(wxDirExists(leftover));
        if (!empty) {
            EXPECT_EQ(quorvel::test::ReadBytes(leftover + "/chapter1/draft.txt"), "the user's");
        }
        EXPECT_TRUE(quorvel::test::IsEmptyFolder(moved)) << "the folder checked was emptied";
        quorvel::test::RemoveTree(leftover.utf8_string());
    }
}
