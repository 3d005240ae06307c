// The Menu key on a list: the menu of the selected row opens where the user
// sees that row, below it, also when the row had been scrolled out of sight.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "DisplayKeyboard.h"
#include "gui/ListMenuKeys.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"

namespace {

constexpr int kRows = 60;

// A shown window with a list too short for its rows, whose menu requests
// are recorded; destroyed with the test.
class ListMenuKeysKeyboard : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        window = new wxFrame(nullptr, wxID_ANY, "Rows", wxDefaultPosition, wxSize(400, 220));
        list = new wxDataViewListCtrl(window, wxID_ANY);
        list->AppendTextColumn("Name");
        for (int row = 0; row < kRows; ++row) {
            wxVector<wxVariant> values;
            values.push_back(wxVariant(wxString::Format("Row %d", row)));
            list->AppendItem(values);
        }
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND);
        window->SetSizer(sizer);
        OpenRowMenusFromKeyboard(*list);
        list->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, [this](wxDataViewEvent& event) {
            ++menus;
            menuRow = list->ItemToRow(event.GetItem());
            menuAt = event.GetPosition();
        });
        window->Show();
        quorvel::test::DisplayKeyboard::Activate(window);
        quorvel::test::Focus(list);
    }

    void TearDown() override
    {
        window->Destroy();
        quorvel::test::DrainEventLoop();
        TempDirTest::TearDown();
    }

    // Scrolls the list to its first rows or its last, as its scroll bar
    // does: the selection stays where it is.
    void ScrollTo(bool end) const
    {
        using VerticalAdjustment = void* (*)(void*);
        using Get = double (*)(void*);
        using Set = void (*)(void*, double);
        const auto look = [](const char* name) { return ::dlsym(RTLD_DEFAULT, name); };
        void* adjustment = reinterpret_cast<VerticalAdjustment>(look("gtk_scrollable_get_vadjustment"))(
            list->GtkGetTreeView());
        const auto get = [&](const char* name) { return reinterpret_cast<Get>(look(name))(adjustment); };
        reinterpret_cast<Set>(look("gtk_adjustment_set_value"))(
            adjustment, end ? get("gtk_adjustment_get_upper") - get("gtk_adjustment_get_page_size")
                            : get("gtk_adjustment_get_lower"));
    }

    // The row lies wholly in the list's window.
    bool Shown(const wxRect& row) const
    {
        return !row.IsEmpty() && wxRect(list->GetClientSize()).Contains(row);
    }

    wxFrame* window = nullptr;
    wxDataViewListCtrl* list = nullptr;
    quorvel::test::DisplayKeyboard keyboard;
    int menus = 0;
    int menuRow = -1;
    wxPoint menuAt;
};

}  // namespace

// The row is brought into sight first, and the menu's corner is the row's
// bottom left: the menu opens below the row, leaving it to be read, never
// off the list where a row scrolled away would put it.
TEST_F(ListMenuKeysKeyboard, TheMenuOfTheSelectedRowOpensBelowItInSight)
{
    const struct {
        const char* where;
        bool scrolledToTheEnd;
        int selectedRow;
    } cases[] = {
        {"in sight", false, 2},
        {"below the rows in sight", false, kRows - 3},
        {"above the rows in sight", true, 4},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.where);
        ScrollTo(each.scrolledToTheEnd);
        const int shownRow = each.scrolledToTheEnd ? kRows - 1 : 0;
        ASSERT_TRUE(quorvel::test::RunEventLoopUntil(
            [&] { return Shown(list->GetItemRect(list->RowToItem(shownRow))); }));
        list->SelectRow(static_cast<unsigned>(each.selectedRow));
        const bool shownBefore = Shown(list->GetItemRect(list->RowToItem(each.selectedRow)));
        EXPECT_EQ(shownBefore, each.selectedRow == 2) << "the case scrolls as it says";

        menus = 0;
        keyboard.Type(WXK_MENU);
        ASSERT_EQ(menus, 1);
        EXPECT_EQ(menuRow, each.selectedRow);
        const wxRect row = list->GetItemRect(list->RowToItem(each.selectedRow));
        EXPECT_TRUE(Shown(row)) << "the row at " << row.y << ", the list " << list->GetClientSize().y << " high";
        EXPECT_EQ(menuAt, row.GetBottomLeft()) << "at " << menuAt.x << "," << menuAt.y << ", the row at " << row.x
                                               << "," << row.y << " " << row.width << "x" << row.height;
    }
}
