#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

#include "core/ui/ChosenPaths.h"
#include "platform/ExactFileNames.h"
#include "support/TempDirTest.h"

namespace {

class ChosenPathsTest : public quorvel::test::TempDirTest {};

}  // namespace

// A chooser gives back what the user typed: a folder's readable name (the
// one GTK completes a name that is no text to) names nothing.
TEST_F(ChosenPathsTest, AChosenPathIsThereOnlyWhereItNamesAFolderOrAFileAsAsked)
{
    const wxString folder = PathOf(platform::NameOfBytes("sub\xE9"));
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const wxString file = WriteFile(platform::NameOfBytes("sub\xE9/f\xE9.txt"), "f");
    ASSERT_EQ(::symlink(platform::BytesOfName(folder).c_str(), platform::BytesOfName(PathOf("to-folder")).c_str()), 0);
    ASSERT_EQ(::symlink("gone", platform::BytesOfName(PathOf("dangling")).c_str()), 0);
    ASSERT_EQ(::mkfifo(platform::BytesOfName(PathOf("fifo")).c_str(), 0600), 0);

    const struct {
        wxString path;
        bool asFolder;
        bool asFile;
    } cases[] = {
        {folder, true, true},
        {folder + "/", true, true},
        {PathOf(L"sub\uFFFD (invalid encoding)/"), false, false},
        {file, false, true},
        {file + "/", false, false},
        {PathOf("to-folder/"), true, true},
        {PathOf("dangling"), false, false},
        {PathOf("fifo"), false, true},
        {PathOf("missing/"), false, false},
        {wxString(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ShownName(c.path).utf8_string());
        EXPECT_EQ(IsChosenPathThere(c.path, true), c.asFolder);
        EXPECT_EQ(IsChosenPathThere(c.path, false), c.asFile);
    }
}

TEST(ChosenPathsTextTest, TheMessageNamesThePathAndWhatToChoose)
{
    EXPECT_EQ(MissingChosenPathText(L"/home/u/sub\uFFFD (invalid encoding)/", true),
              wxString(L"The folder \"/home/u/sub\uFFFD (invalid encoding)/\" does not exist. Please choose an "
                       L"existing folder."));
    EXPECT_EQ(MissingChosenPathText("/home/u/notes.txt", false),
              wxString("The file \"/home/u/notes.txt\" does not exist. Please choose an existing file."));
}
