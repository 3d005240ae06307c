#include <gtest/gtest.h>

#include <wx/string.h>

#include "core/ui/InfoBarText.h"

namespace {

// The text with each non-breaking space written as "_".
wxString Shown(const wxString& text)
{
    wxString shown = text;
    shown.Replace(wxString(wxUniChar(0x00A0)), "_");
    return shown;
}

}  // namespace

TEST(InfoBarTextTest, OnlyTheSpacesOfQuotedNamesStopTheWrapping)
{
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"Full backup completed.", "Full backup completed."},
        {"\"My Docs.quorveljob\" holds the job \"My Docs\" too; it was left as it is.",
         "\"My_Docs.quorveljob\" holds the job \"My_Docs\" too; it was left as it is."},
        // Each line counts its own quotes: an unclosed one glues no line
        // after it.
        {"Some job files in \"/home/u/My Jobs\" were not loaded:\n\"a \"b c\" d\n\"x y\" z",
         "Some job files in \"/home/u/My_Jobs\" were not loaded:\n\"a_\"b c\"_d\n\"x_y\" z"},
        {"\" \"", "\"_\""},
    };
    for (const auto& each : cases)
        EXPECT_EQ(Shown(InfoBarText::KeepQuotedNamesWhole(wxString::FromUTF8(each.text))), each.kept) << each.text;
}

// A name longer than a line keeps its spaces, so that the wrapping breaks
// it rather than letting its line run past the bar's edge; the names that
// fit are still kept whole.
TEST(InfoBarTextTest, ANameLongerThanALineMayBreakAtItsSpaces)
{
    const auto fitsInTen = [](const wxString& name) { return name.length() <= 10; };
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"\"a b\" and \"a much longer name\" here", "\"a_b\" and \"a much longer name\" here"},
        {"exactly \"ten c rs\"", "exactly \"ten_c_rs\""},
        {"unclosed \"a b c d e f g\nnext \"x y\"", "unclosed \"a b c d e f g\nnext \"x_y\""},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(Shown(InfoBarText::KeepQuotedNamesWhole(wxString::FromUTF8(each.text), fitsInTen)), each.kept)
            << each.text;
    }
}
