// The jobs list's keyboard cursor after Duplicate and Rename: the row the
// command made or changed is the selected row, shown in a list too short for
// its rows, and the arrow keys go on from it, so that Delete acts on the
// row the user sees selected.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <wx/dataview.h>
#include <wx/filename.h>

#include "DisplayKeyboard.h"
#include "FrameCommandsTest.h"
#include "PopupFrame.h"
#include "QuestionExpectations.h"
#include "core/ui/MainWindowView.h"
#include "support/DisplayFocus.h"
#include "support/EventLoop.h"

using quorvel::test::ExpectTextEntry;
using quorvel::test::RunEventLoopUntil;

namespace {

constexpr int kJobs = 30;

// A command run from the keyboard on "Job 03", the third row, and where it
// leaves the selection; then an arrow key and the row it should reach.
struct CursorCase {
    const char* name;
    bool sortedByTitle;
    // Rename's new title; empty for Duplicate.
    const char* newTitle;
    const char* selected;
    int key;
    const char* afterKey;
};

// Duplicate lists the copy last, out of sight, or after its original when
// the list is sorted by title; Rename keeps the row's place, or moves it far
// down when the list is sorted.
const CursorCase kCursorCases[] = {
    {"DuplicateListedLastThenDownStaysOnIt", false, "", "Job 03 - Copy", WXK_DOWN, "Job 03 - Copy"},
    {"DuplicateListedLastThenUpGoesToTheRowAbove", false, "", "Job 03 - Copy", WXK_UP, "Job 30"},
    {"DuplicateSortedAfterItsOriginalThenDown", true, "", "Job 03 - Copy", WXK_DOWN, "Job 04"},
    {"RenameInPlaceThenDown", false, "Job 03 renamed", "Job 03 renamed", WXK_DOWN, "Job 04"},
    {"RenameSortedFarDownThenDown", true, "Job 27 renamed", "Job 27 renamed", WXK_DOWN, "Job 28"},
};

// As CTest names the case.
void PrintTo(const CursorCase& each, std::ostream* out)
{
    *out << each.name;
}

class QuorvelFrameJobCursorKeyboard : public quorvel::test::FrameCommandsTest<quorvel::test::PopupFrame>,
                                      public ::testing::WithParamInterface<CursorCase> {
protected:
    void SetUp() override
    {
        FrameCommandsTest::SetUp();
        ASSERT_TRUE(wxFileName::Mkdir(PathOf("backups"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        for (int number = 1; number <= kJobs; ++number)
            List(wxString::Format("Job %02d", number));
        frame->SetSize(900, 600);
        frame->Show();
        ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*frame));
        quorvel::test::Focus(frame->m_jobsList);
    }

    wxDataViewListCtrl& Jobs() const { return *frame->m_jobsList; }

    // Sorted by title as a click on the column's header does.
    void SortByTitle()
    {
        Jobs().GetColumn(MainWindowView::TitleColumn)->SetSortOrder(true);
        Jobs().GetModel()->Resort();
    }

    std::string TitleOf(const wxDataViewItem& item) const
    {
        return item.IsOk() ? Jobs().GetTextValue(Jobs().ItemToRow(item), MainWindowView::TitleColumn).utf8_string()
                           : std::string();
    }
    std::string SelectedTitle() const { return TitleOf(Jobs().GetSelection()); }
    std::string CurrentTitle() const { return TitleOf(Jobs().GetCurrentItem()); }

    // The job's row lies wholly in the list's window.
    bool Shown(const wxString& title) const
    {
        const int row = frame->FindJobRow(title);
        const wxRect rect = row < 0 ? wxRect() : Jobs().GetItemRect(Jobs().RowToItem(row));
        return !rect.IsEmpty() && wxRect(Jobs().GetClientSize()).Contains(rect);
    }

};

}  // namespace

TEST_P(QuorvelFrameJobCursorKeyboard, TheRowTheCommandLeavesSelectedIsShownAndTheArrowKeysGoOnFromIt)
{
    const CursorCase& each = GetParam();
    if (each.sortedByTitle)
        SortByTitle();
    // Made once the window is there, as the keys reach it then.
    quorvel::test::DisplayKeyboard keyboard;
    keyboard.Type(WXK_HOME);
    keyboard.Type(WXK_DOWN);
    keyboard.Type(WXK_DOWN);
    ASSERT_EQ(SelectedTitle(), "Job 03");
    ASSERT_TRUE(RunEventLoopUntil([&] { return Shown("Job 01"); }));
    ASSERT_FALSE(Shown(wxString::Format("Job %02d", kJobs))) << "the list shows all of its rows";

    if (wxString(each.newTitle).empty())
        keyboard.Type('D', wxMOD_CONTROL | wxMOD_SHIFT);
    else
        wxTEST_DIALOG(keyboard.Type('R', wxMOD_CONTROL), ExpectTextEntry(each.newTitle));
    ASSERT_EQ(SelectedTitle(), each.selected);
    EXPECT_EQ(CurrentTitle(), each.selected) << "the keyboard's cursor is on the selected row";
    EXPECT_TRUE(RunEventLoopUntil([&] { return Shown(each.selected); })) << "the selected row is out of sight";

    keyboard.Type(each.key);
    EXPECT_EQ(SelectedTitle(), each.afterKey);
    EXPECT_EQ(CurrentTitle(), each.afterKey);
}

INSTANTIATE_TEST_SUITE_P(DuplicateAndRename, QuorvelFrameJobCursorKeyboard, ::testing::ValuesIn(kCursorCases),
                         [](const ::testing::TestParamInfo<CursorCase>& info) { return info.param.name; });
