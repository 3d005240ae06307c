// File names that are not UTF-8 or hold control characters: held as text
// and turned back into exactly their bytes, recorded in a form XML carries,
// and shown readably without two names looking alike.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include "core/RecordedNames.h"
#include "platform/ExactFileNames.h"
#include "platform/NativePath.h"

namespace {

using platform::BytesOfName;
using platform::NameOfBytes;
using platform::ShownName;

// Names as the file system may hold them: every byte from 0x80 to 0xFF
// alone, invalid UTF-8 between valid UTF-8, control characters, names that
// look like the recorded and the shown forms, and names that differ only
// in bytes that are no UTF-8.
std::vector<std::string> NameTable()
{
    std::vector<std::string> names;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        names.push_back("b" + std::string(1, static_cast<char>(byte)) + ".txt");
    for (int byte = 0x01; byte < 0x20; ++byte)
        names.push_back("c" + std::string(1, static_cast<char>(byte)) + ".txt");
    const std::vector<std::string> more = {
        "caf\xE9 latin1.txt",
        "Fotos d\xE9t\xE9",
        "\xC3\xA9t\xE9\xC3\xA9",              // valid, invalid, valid
        "\xE2\x82",                           // a character cut short
        "\xF0\x9F\x98\x80 smile",             // four bytes, valid
        "\xED\xA0\x80 surrogate",             // a surrogate written as UTF-8
        "\xC0\xAF overlong",                  // an overlong '/'
        "\xF4\x90\x80\x80 past the end",      // past U+10FFFF
        "\xEF\xBF\xBE nonchar",               // U+FFFE, valid UTF-8 that XML refuses
        "line\nbreak",
        "tab\there",
        "del\x7F",
        "\xC2\x85 next line",                 // U+0085, a control character
        "looks\t41like\t09the form",          // tabs followed by hex digits
        "\\x41 looks shown",                  // the shown form of "A"
        "\\\xE9",                             // a backslash before a byte
        "plain \xE2\x82\xAC euro",
        "\xE9\xE9", "\xE9\xE8",               // differ only in bytes that are no UTF-8
    };
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

}  // namespace

TEST(ExactFileNamesTest, EveryNameTurnsIntoTextAndBackIntoItsExactBytes)
{
    std::set<wxString> texts;
    for (const std::string& bytes : NameTable()) {
        SCOPED_TRACE(bytes);
        const wxString name = NameOfBytes(bytes);
        EXPECT_EQ(BytesOfName(name), bytes);
        EXPECT_EQ(NativePath(name), bytes) << "the conversion that the system calls use";
        EXPECT_EQ(std::string(name.fn_str().data()), bytes) << "and wx's own";
        EXPECT_TRUE(texts.insert(name).second) << "two names, two texts";
    }
    EXPECT_EQ(NameOfBytes("caf\xC3\xA9"), wxString::FromUTF8("caf\xC3\xA9")) << "UTF-8 names are their text";
}

TEST(ExactFileNamesTest, EveryNameIsRecordedInAFormThatXmlCarriesAndReadsBack)
{
    std::set<std::string> records;
    for (const std::string& bytes : NameTable()) {
        SCOPED_TRACE(bytes);
        const wxString name = NameOfBytes(bytes);
        const wxString record = RecordedName(name);
        EXPECT_EQ(RecordedNameOfBytes(bytes), record.utf8_string());
        EXPECT_TRUE(records.insert(record.utf8_string()).second) << "two names, two records";
        EXPECT_EQ(BytesOfRecord(record.utf8_string()), bytes);

        // Through an XML attribute written and read by the toolkit.
        wxXmlDocument document;
        auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "File");
        root->AddAttribute("name", record);
        document.SetRoot(root);
        wxStringOutputStream written;
        ASSERT_TRUE(document.Save(written));
        wxStringInputStream input(written.GetString());
        wxXmlDocument read;
        ASSERT_TRUE(read.Load(input));
        EXPECT_EQ(BytesOfName(NameOfRecord(read.GetRoot()->GetAttribute("name"))), bytes);
    }
    EXPECT_EQ(RecordedName("plain name.txt"), "plain name.txt") << "as earlier versions recorded names";
    EXPECT_EQ(NameOfRecord("a\tb"), "a\tb") << "a tab that no two hexadecimal digits follow stays";
}

TEST(ExactFileNamesTest, ShownNamesAreReadableTextAndNeverStandForTwoNames)
{
    std::set<wxString> shown;
    for (const std::string& bytes : NameTable()) {
        SCOPED_TRACE(bytes);
        const wxString text = ShownName(NameOfBytes(bytes));
        EXPECT_TRUE(platform::IsUtf8(text.utf8_string()));
        EXPECT_EQ(wxString::FromUTF8(text.utf8_string()), text);
        for (const wxUniChar c : text)
            EXPECT_GE(c.GetValue(), 0x20u) << "no control character is shown as it is";
        EXPECT_TRUE(shown.insert(text).second) << text;
    }
    EXPECT_EQ(ShownName(NameOfBytes("caf\xE9.txt")), "caf\\xE9.txt");
    EXPECT_EQ(ShownName(NameOfBytes("a\nb")), "a\\x0Ab");
    EXPECT_EQ(ShownName("C:\\path"), "C:\\path") << "a backslash shows as it is unless an x follows";
}

// DEL and the C1 control characters (U+0080 to U+009F) are control
// characters too: each shows as the bytes that encode it, like those below
// U+0020, in a name as in a text of several lines.
TEST(ExactFileNamesTest, DelAndTheC1ControlCharactersShowAsTheirBytes)
{
    EXPECT_EQ(ShownName(NameOfBytes("del\x7F")), "del\\x7F");
    EXPECT_EQ(platform::ShownText(NameOfBytes("del\x7F\nnext")), "del\\x7F\nnext");
    for (unsigned code = 0x80; code <= 0x9F; ++code) {
        const std::string bytes = {'a', static_cast<char>(0xC2), static_cast<char>(code), 'b'};
        const wxString expected = wxString::Format("a\\xC2\\x%02Xb", code);
        EXPECT_EQ(ShownName(NameOfBytes(bytes)), expected) << code;
        EXPECT_EQ(platform::ShownText(NameOfBytes(bytes)), expected) << code;
    }
    EXPECT_EQ(ShownName(wxString::FromUTF8("\xC2\xA0nbsp \xC2\xA9")), wxString::FromUTF8("\xC2\xA0nbsp \xC2\xA9"))
        << "U+00A0 and above show as they are";
}

// What was shown once (a log line naming a file) reads back as the text it
// was made of, so that it is shown again from that text and never escaped
// twice: every name of the table, alone and inside a text of several lines.
TEST(ExactFileNamesTest, AShownTextReadsBackAsTheTextItWasMadeOf)
{
    for (const std::string& bytes : NameTable()) {
        SCOPED_TRACE(bytes);
        const wxString name = NameOfBytes(bytes);
        EXPECT_EQ(platform::TextOfShown(ShownName(name)), name);
        const wxString text = "The folder \"" + name + "\" does not exist.\nNext line \\x";
        EXPECT_EQ(platform::TextOfShown(platform::ShownText(text)), text);
        EXPECT_EQ(platform::ShownText(platform::TextOfShown(platform::ShownText(text))), platform::ShownText(text));
    }
    EXPECT_EQ(platform::TextOfShown("C:\\path \\xZZ \\x4"), "C:\\path \\xZZ \\x4") << "no escape there";
    EXPECT_EQ(platform::TextOfShown("\\x00"), wxString(wxUniChar(platform::kNulStandIn)));
}
