// Names changed so that they stay changed after a power cut: a power cut
// keeps of a folder's names what its last flush to disk saw, so every
// folder whose names a move, a removal or an atomic write changed is
// flushed once it changed.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "platform/AtomicFile.h"
#include "support/DiskFlushes.h"
#include "support/TempDirTest.h"

namespace {

class DurableNamesTest : public quorvel::test::TempDirTest {};

}  // namespace

TEST_F(DurableNamesTest, EveryFolderWhoseNamesChangedIsFlushedAsItNowStands)
{
    const struct {
        const char* what;
        std::function<bool(const wxString& from, const wxString& to)> change;
        bool intoAnother;  // the change also adds a name to the folder "to"
    } cases[] = {
        {"renamed in its folder",
         [](const wxString& from, const wxString&) { return platform::RenameDurably(from + "f.txt", from + "g.txt"); },
         false},
        {"moved into another folder",
         [](const wxString& from, const wxString& to) { return platform::RenameDurably(from + "f.txt", to + "f.txt"); },
         true},
        {"moved over a file of another folder",
         [](const wxString& from, const wxString& to) {
             quorvel::test::WriteBytes(to + "g.txt", "replaced");
             return platform::RenameDurably(from + "f.txt", to + "g.txt");
         },
         true},
        {"removed", [](const wxString& from, const wxString&) { return platform::RemoveFileDurably(from + "f.txt"); },
         false},
        {"written anew",
         [](const wxString& from, const wxString&) { return platform::WriteFileAtomically(from + "new.txt", "new"); },
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString folder = PathOf(wxString::Format("case-%d/", ++n));
        const wxString from = folder + "from/";
        const wxString to = folder + "to/";
        WriteFile(wxString::Format("case-%d/from/f.txt", n), "moved");
        WriteFile(wxString::Format("case-%d/from/kept.txt", n), "kept");
        ASSERT_TRUE(wxFileName::Mkdir(to, 0700, wxPATH_MKDIR_FULL));

        const quorvel::test::DiskFlushes flushes;
        ASSERT_TRUE(c.change(from, to));
        // The folders whose names the change touched.
        std::vector<wxString> touched = {from};
        if (c.intoAnother)
            touched.push_back(to);
        for (const wxString& each : touched) {
            SCOPED_TRACE(each.utf8_string());
            EXPECT_EQ(flushes.LastSeenIn(each), quorvel::test::DiskFlushes::EntriesOf(each));
        }
    }
}
