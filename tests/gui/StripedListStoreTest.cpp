// The striped lists of the main window: every other row in the order shown,
// also sorted by a column, has a background of its own on the display.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "DialogTesting.h"
#include "ScreenPixels.h"
#include "app/ListStyle.h"
#include "gui/StripedListStore.h"
#include "support/EventLoop.h"

using quorvel::test::RunEventLoopUntil;
using quorvel::test::ScreenColourAt;

namespace {

class StripedListStoreOnScreen : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "Striped", wxPoint(0, 0), wxSize(500, 400));
        list = new wxDataViewListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_ROW_LINES);
        store = &StripedListStore::MakeStriped(*list);
        list->AppendTextColumn("Title", wxDATAVIEW_CELL_INERT, 120)->SetSortable(true);
        list->AppendTextColumn("Notes", wxDATAVIEW_CELL_INERT, 300);
        for (const char* title : {"Cellar", "Attic", "Garden", "Desk", "Books"}) {
            wxVector<wxVariant> row;
            row.push_back(wxVariant(title));
            row.push_back(wxVariant(""));
            list->AppendItem(row);
        }
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        // A selected row shows the selection's colour instead.
        list->UnselectAll();
    }

    void TearDown() override
    {
        frame->Destroy();
        DialogTest::TearDown();
    }

    // The rows' titles from the top, as the list draws them.
    std::vector<std::string> TitlesShown() const
    {
        std::vector<std::pair<int, std::string>> shown;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const wxRect rect = list->GetItemRect(list->RowToItem(row));
            EXPECT_FALSE(rect.IsEmpty()) << "row " << row << " is out of sight";
            shown.emplace_back(rect.GetTop(), list->GetTextValue(row, 0).utf8_string());
        }
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> titles;
        for (const auto& each : shown)
            titles.push_back(each.second);
        return titles;
    }

    // The rows' titles with the background their Notes cell shows on the
    // display, from the top: "Attic", "Attic striped", or another colour's
    // code ("Attic #3584E4").
    std::vector<std::string> Backgrounds() const
    {
        std::vector<std::pair<int, std::string>> shown;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const wxRect cell = list->GetItemRect(list->RowToItem(row), list->GetColumn(1));
            // The empty middle of the cell.
            const wxColour colour =
                ScreenColourAt(list->ClientToScreen(cell.GetPosition() + cell.GetSize() / 2));
            std::string title = list->GetTextValue(row, 0).utf8_string();
            if (colour == StripedListStore::StripeColour())
                title += " striped";
            else if (colour != wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX))
                title += " " + colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
            shown.emplace_back(cell.GetTop(), title);
        }
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> titles;
        for (const auto& each : shown)
            titles.push_back(each.second);
        return titles;
    }

    // The rows' titles in the order of the places the store gives them.
    std::vector<std::string> TitlesByPlace() const
    {
        std::vector<std::string> titles(static_cast<size_t>(list->GetItemCount()));
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const unsigned place = store->ShownPlace(list->RowToItem(row));
            if (place < titles.size())
                titles[place] = list->GetTextValue(row, 0).utf8_string();
        }
        return titles;
    }

    // Sorts as a click on the column's header does.
    void SortBy(unsigned column, bool ascending)
    {
        list->GetColumn(column)->SetSortOrder(ascending);
        store->Resort();
    }

    // Waits until the display shows `expected`.
    void ExpectBackgrounds(const std::vector<std::string>& expected)
    {
        EXPECT_TRUE(RunEventLoopUntil([&] { return Backgrounds() == expected; }))
            << ::testing::PrintToString(Backgrounds());
    }

    wxFrame* frame = nullptr;
    wxDataViewListCtrl* list = nullptr;
    StripedListStore* store = nullptr;
};

}  // namespace

TEST_F(StripedListStoreOnScreen, EveryOtherRowAsShownHasTheStripesBackground)
{
    EXPECT_TRUE(store->IsStriped()) << "as the list's style asks";
    EXPECT_NE(StripedListStore::StripeColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    ExpectBackgrounds({"Cellar", "Attic striped", "Garden", "Desk striped", "Books"});

    // Sorted by a column, the stripes follow the order shown.
    SortBy(0, true);
    ASSERT_EQ(TitlesShown(), (std::vector<std::string>{"Attic", "Books", "Cellar", "Desk", "Garden"}));
    ExpectBackgrounds({"Attic", "Books striped", "Cellar", "Desk striped", "Garden"});
    SortBy(0, false);
    ASSERT_EQ(TitlesShown(), (std::vector<std::string>{"Garden", "Desk", "Cellar", "Books", "Attic"}));
    ExpectBackgrounds({"Garden", "Desk striped", "Cellar", "Books striped", "Attic"});

    // Rows that come and go while sorted.
    wxVector<wxVariant> row;
    row.push_back(wxVariant("Boxes"));
    row.push_back(wxVariant(""));
    list->AppendItem(row);
    list->DeleteItem(0);  // Cellar
    list->UnselectAll();
    ASSERT_EQ(TitlesShown(), (std::vector<std::string>{"Garden", "Desk", "Boxes", "Books", "Attic"}));
    ExpectBackgrounds({"Garden", "Desk striped", "Boxes", "Books striped", "Attic"});

    // As the setting is applied.
    ApplyListStyle(*list, wxDV_HORIZ_RULES | wxDV_VERT_RULES);
    EXPECT_FALSE(store->IsStriped());
    ExpectBackgrounds({"Garden", "Desk", "Boxes", "Books", "Attic"});
    ApplyListStyle(*list, wxDV_HORIZ_RULES | wxDV_VERT_RULES | wxDV_ROW_LINES);
    EXPECT_TRUE(store->IsStriped());
    ExpectBackgrounds({"Garden", "Desk striped", "Boxes", "Books striped", "Attic"});
}

TEST_F(StripedListStoreOnScreen, ARowWhoseSortedValueChangesMovesAtOnceAndTheStripesFollow)
{
    SortBy(0, true);
    ASSERT_EQ(TitlesShown(), (std::vector<std::string>{"Attic", "Books", "Cellar", "Desk", "Garden"}));
    ExpectBackgrounds({"Attic", "Books striped", "Cellar", "Desk striped", "Garden"});

    // As the main window writes a cell: the row goes where its new text
    // belongs at once, and the stripes follow the order shown.
    list->SetTextValue("Zoo", 1, 0);  // Attic
    ASSERT_EQ(TitlesShown(), (std::vector<std::string>{"Books", "Cellar", "Desk", "Garden", "Zoo"}));
    EXPECT_EQ(TitlesByPlace(), TitlesShown());
    list->Refresh();
    ExpectBackgrounds({"Books", "Cellar striped", "Desk", "Garden striped", "Zoo"});

    // Sorted again, nothing moves.
    SortBy(0, true);
    ASSERT_EQ(TitlesShown(), (std::vector<std::string>{"Books", "Cellar", "Desk", "Garden", "Zoo"}));
    EXPECT_EQ(TitlesByPlace(), TitlesShown());
    ExpectBackgrounds({"Books", "Cellar striped", "Desk", "Garden striped", "Zoo"});
}
