#include <gtest/gtest.h>

#include <string>

#include <wx/string.h>

#include "core/ui/ShownPathField.h"
#include "support/TempDirTest.h"
#include "platform/ExactFileNames.h"

namespace {

// A folder whose name is Latin-1, no UTF-8: "Fotos d\xE9t\xE9".
const wxString kLatin1Folder = platform::NameOfBytes("/home/u/Fotos d\xE9t\xE9/");

}  // namespace

TEST(ShownPathFieldTest, TheShownTextStandsForTheExactPathAndTypedTextForItself)
{
    ShownPathField field;
    const wxString shown = field.Show(kLatin1Folder);
    EXPECT_EQ(shown, "/home/u/Fotos d\\xE9t\\xE9/");
    EXPECT_EQ(platform::BytesOfName(field.PathOf(shown)), "/home/u/Fotos d\xE9t\xE9/") << "left as shown";

    // Typed text is the path the user means, also when it reads like the
    // shown text, and once typed back to the shown text it is the exact
    // path again.
    for (const char* typed : {"/home/u/Fotos/", "/home/u/Fotos d\\xE9t\\xE9/x", "/home/u/Fotos d\\xE9t\\xE9"})
        EXPECT_EQ(field.PathOf(typed), typed);
    EXPECT_EQ(field.PathOf(""), "");
    EXPECT_EQ(field.PathOf(shown), kLatin1Folder);
}

TEST(ShownPathFieldTest, AFolderPickedTakesThePlaceOfTheOneShown)
{
    ShownPathField field;
    field.Show("/home/u/Documents/");
    const wxString picked = platform::NameOfBytes("/media/stick/\x80\x81/");
    const wxString shown = field.Show(picked);
    EXPECT_EQ(shown, "/media/stick/\\x80\\x81/");
    EXPECT_EQ(platform::BytesOfName(field.PathOf(shown)), "/media/stick/\x80\x81/");
    EXPECT_EQ(field.PathOf("/home/u/Documents/"), "/home/u/Documents/") << "typed back by hand";
}

TEST(ShownPathFieldTest, APathOfPlainTextIsShownAsItIs)
{
    ShownPathField field;
    const wxString music = wxString::FromUTF8("/home/u/M\xC3\xBAsica/");
    EXPECT_EQ(field.Show(music), music);
    EXPECT_EQ(field.PathOf(music), music);
    // A name that reads like an escape is shown with its backslash escaped,
    // so that it is never taken for another name.
    EXPECT_EQ(field.Show("/home/u/a\\x41/"), "/home/u/a\\x5Cx41/");
    EXPECT_EQ(field.PathOf("/home/u/a\\x5Cx41/"), "/home/u/a\\x41/");
}

// A save dialog proposes the shown form of a file's name: left as it is, it
// names the file's own name in the folder picked; a name typed is taken as
// typed.
TEST(ShownPathFieldTest, ASaveDialogsNameLeftAsShownIsTheExactName)
{
    const wxString folder = platform::NameOfBytes("/home/u/\xFC/");
    const wxString latin1 = platform::NameOfBytes("caf\xE9.txt");
    const struct {
        wxString name;
        wxString chosenName;
        wxString saved;
    } cases[] = {
        {latin1, "caf\\xE9.txt", latin1},
        {latin1, "other.txt", "other.txt"},
        {"caf\\xE9.txt", "caf\\x5CxE9.txt", "caf\\xE9.txt"},
        {"report.txt", "report.txt", "report.txt"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.chosenName);
        ShownPathField name;
        name.Show(each.name);
        EXPECT_EQ(platform::BytesOfName(name.PathWithNameOf(folder + each.chosenName)),
                  platform::BytesOfName(folder + each.saved));
    }
}

// A save dialog asks before replacing the file of the name it saw; where
// that name left as shown stands for the file's own name, saving replaces
// what stands there unasked, and the caller asks.
class ShownPathFieldFilesTest : public quorvel::test::TempDirTest {};

TEST_F(ShownPathFieldFilesTest, ReplacingAFileOfTheNameLeftAsShownIsToBeAsked)
{
    const wxString folder = PathOf("saved/");
    const wxString latin1 = platform::NameOfBytes("caf\xE9.txt");
    const wxString shown = "caf\\xE9.txt";
    ShownPathField name;
    name.Show(latin1);
    EXPECT_FALSE(name.ReplacesUnasked(folder + shown)) << "nothing there yet";
    quorvel::test::WriteBytes(folder + shown, "a file of the shown name");
    EXPECT_FALSE(name.ReplacesUnasked(folder + shown)) << "the dialog asked about that one";
    EXPECT_FALSE(name.ReplacesUnasked(folder + "other.txt")) << "a name typed is the dialog's";
    quorvel::test::WriteBytes(folder + latin1, "the file's own");
    EXPECT_TRUE(name.ReplacesUnasked(folder + shown));

    ShownPathField plain;
    plain.Show("report.txt");
    quorvel::test::WriteBytes(folder + "report.txt", "asked by the dialog");
    EXPECT_FALSE(plain.ReplacesUnasked(folder + "report.txt"));
}
