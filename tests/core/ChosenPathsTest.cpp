/*
 * Tests IsChosenPathThere, DialogStartFolder and MissingChosenPathText against real entries made
 * in TempDirTest's temporary folder. These include names given as raw bytes through NameOfBytes, a
 * link to a folder, a link to nothing and a FIFO. Paths are compared as bytes, because a name need
 * not be text.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

#include "core/ui/ChosenPaths.h"
#include "platform/ExactFileNames.h"
#include "support/CurrentFolderScope.h"
#include "support/TempDirTest.h"

namespace {

class ChosenPathsTest : public quorvel::test::TempDirTest {};

}  // namespace

// A chooser gives back what the user typed: a folder's readable name (the
// one GTK completes a name that is no text to) names nothing.
TEST_F(ChosenPathsTest, AChosenPathIsThereOnlyWhereItNamesAFolderOrAFileAsAsked)
{
    // The folder's name is given as bytes rather than text, so only the byte form names it.
    const wxString folder = PathOf(platform::NameOfBytes("sub\xE9"));
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const wxString file = WriteFile(platform::NameOfBytes("sub\xE9/f\xE9.txt"), "f");
    ASSERT_EQ(::symlink(platform::BytesOfName(folder).c_str(), platform::BytesOfName(PathOf("to-folder")).c_str()), 0);
    ASSERT_EQ(::symlink("gone", platform::BytesOfName(PathOf("dangling")).c_str()), 0);
    ASSERT_EQ(::mkfifo(platform::BytesOfName(PathOf("fifo")).c_str(), 0600), 0);

    // A trailing separator demands a folder, so a file with one is absent either way. Asking for a
    // file also accepts a folder or a FIFO. A link to a folder is followed; a dangling link and an
    // empty path name nothing.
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
        // ShownName gives a printable form even for a name that is not text.
        SCOPED_TRACE(platform::ShownName(c.path).utf8_string());
        EXPECT_EQ(IsChosenPathThere(c.path, true), c.asFolder);
        EXPECT_EQ(IsChosenPathThere(c.path, false), c.asFile);
    }
}

// A picker opens in its field's folder, else in the source being edited,
// else in the home folder: never without a folder.
TEST_F(ChosenPathsTest, ADialogOpensInTheFirstFolderGivenElseInTheHomeFolder)
{
    const wxString home = wxString(wxGetenv("HOME")) + "/";
    const wxString field = PathOf(platform::NameOfBytes("dest\xE9\x01"));
    const wxString source = PathOf("source");
    ASSERT_TRUE(wxFileName::Mkdir(field) && wxFileName::Mkdir(source));
    const wxString file = WriteFile("source/a.txt", "a");
    // With the root as current folder, the relative "source" would reach the real source folder.
    // The case expects it to be passed over anyway, since it is no full path.
    const quorvel::test::CurrentFolderScope inRoot(Root());

    // The field's folder is tried first, then the source, then home. A separator is kept as given,
    // and a field naming a file or nothing falls through.
    const struct {
        const char* what;
        wxString field;
        wxString source;
        wxString opensIn;
    } cases[] = {
        {"the field's folder", field, source, field},
        {"the field's folder, named with a separator", field + "/", source, field + "/"},
        {"an empty field: the source", wxString(), source + "/", source + "/"},
        {"a field naming a file: the source", file, source, source},
        {"a field naming nothing: the source", PathOf("missing"), source, source},
        {"a field that is no full path: the source", "source", source, source},
        {"neither: home", wxString(), PathOf("gone"), home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::BytesOfName(DialogStartFolder({c.field, c.source})), platform::BytesOfName(c.opensIn));
    }
    // A request with neither folder opens in home, with its trailing separator.
    EXPECT_EQ(DialogStartFolder({}), home);
}

TEST(ChosenPathsTextTest, TheMessageNamesThePathAndWhatToChoose)
{
    // The path appears in the message exactly as given, including its replacement character.
    EXPECT_EQ(MissingChosenPathText(L"/home/u/sub\uFFFD (invalid encoding)/", true),
              wxString(L"The folder \"/home/u/sub\uFFFD (invalid encoding)/\" does not exist. Please choose an "
                       L"existing folder."));
    EXPECT_EQ(MissingChosenPathText("/home/u/notes.txt", false),
              wxString("The file \"/home/u/notes.txt\" does not exist. Please choose an existing file."));
}
