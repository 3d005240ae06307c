#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "gui/DialogTesting.h"
#include "gui/editors/SchedulesListCtrl.h"
#include "jobs/Job.h"

namespace {

class RecordingOwner : public SchedulesListOwner {
public:
    void EditSelectedSchedule() override { ++edits; }
    void DeleteSelectedSchedule() override { ++deletions; }
    int edits = 0;
    int deletions = 0;
};

class ExpectDeleteQuestion : public wxExpectModalBase<wxMessageDialog, ExpectDeleteQuestion> {
public:
    explicit ExpectDeleteQuestion(int answer) : answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* question) const override
    {
        EXPECT_EQ(question->GetMessage(), "Do you want to delete the selected schedule?\n\tThis cannot be undone.");
        EXPECT_EQ(question->GetCaption(), "Confirm");
        return answer;
    }

    int answer;
};

class SchedulesListCtrlTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        for (const char* title : {"Nightly", "Weekly", "Hourly"}) {
            Schedule schedule;
            schedule.SetTitle(title);
            schedule.SetDescription(wxString("Every ") + title);
            schedule.SetEnabled(wxString(title) == "Nightly");
            job.AddSchedule(schedule);
        }
        dialog = new wxDialog(nullptr, wxID_ANY, "Schedules");
        list = new SchedulesListCtrl(dialog, &owner, &job);
        for (const Schedule& schedule : job.GetSchedules()) {
            wxVector<wxVariant> row;
            row.push_back(wxVariant(schedule.enabled));
            row.push_back(wxVariant(schedule.GetTitle()));
            row.push_back(wxVariant(schedule.GetDescription()));
            list->AppendItem(row);
        }
        dialog->Show();
    }
    void TearDown() override
    {
        dialog->Destroy();
        DialogTest::TearDown();
    }

    // What a click on a row's box does: the toolkit changes the value and
    // reports it.
    void ClickBox(unsigned row)
    {
        list->SetToggleValue(!list->GetToggleValue(row, 0), row, 0);
        wxDataViewEvent changed(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, list, list->RowToItem(static_cast<int>(row)));
        changed.SetColumn(0);
        list->ProcessWindowEvent(changed);
    }

    int TickedRows() const
    {
        int ticked = 0;
        for (unsigned i = 0; i < static_cast<unsigned>(list->GetItemCount()); ++i)
            ticked += list->GetToggleValue(i, 0);
        return ticked;
    }

    Job job;
    RecordingOwner owner;
    wxDialog* dialog = nullptr;
    SchedulesListCtrl* list = nullptr;
};

}  // namespace

TEST_F(SchedulesListCtrlTest, ColumnsAreTheThreeOfTheList)
{
    ASSERT_EQ(list->GetColumnCount(), 3u);
    EXPECT_EQ(list->GetColumn(0)->GetTitle(), "Enabled");
    EXPECT_EQ(list->GetColumn(0)->GetWidth(), 75);
    EXPECT_EQ(list->GetColumn(1)->GetTitle(), "Title");
    EXPECT_EQ(list->GetColumn(1)->GetWidth(), 150);
    EXPECT_EQ(list->GetColumn(2)->GetTitle(), "Description");
    EXPECT_EQ(list->GetColumn(2)->GetWidth(), 300);
}

TEST_F(SchedulesListCtrlTest, AnySequenceOfClicksLeavesAtMostOneRowTicked)
{
    ClickBox(2);
    EXPECT_FALSE(list->GetToggleValue(0, 0));
    EXPECT_FALSE(job.GetSchedules()[0].enabled);
    EXPECT_EQ(TickedRows(), 1);
    for (const unsigned row : {1u, 0u, 0u, 2u, 1u, 1u, 2u}) {
        ClickBox(row);
        EXPECT_LE(TickedRows(), 1);
    }
    // Unticking the ticked row leaves the job with no enabled schedule.
    ClickBox(2);
    EXPECT_EQ(TickedRows(), 0);
    for (const Schedule& schedule : job.GetSchedules())
        EXPECT_FALSE(schedule.enabled) << schedule.GetTitle();
}

TEST_F(SchedulesListCtrlTest, ARowTickedByTheEditorFollowsTheSameRule)
{
    list->SetToggleValue(true, 1, 0);
    list->ApplyTickRule(1);
    EXPECT_EQ(TickedRows(), 1);
    EXPECT_TRUE(list->GetToggleValue(1, 0));
    EXPECT_FALSE(job.GetSchedules()[0].enabled);
}

TEST_F(SchedulesListCtrlTest, ActivatingARowEditsIt)
{
    wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, list, list->RowToItem(1));
    list->ProcessWindowEvent(activated);
    EXPECT_EQ(owner.edits, 1);
}

TEST_F(SchedulesListCtrlTest, DeletingAsksFirstAndOnlyYesDeletes)
{
    const auto chooseDelete = [this] {
        wxCommandEvent menu(wxEVT_MENU, SchedulesListCtrl::DeleteScheduleId);
        list->ProcessWindowEvent(menu);
    };
    wxTEST_DIALOG(chooseDelete(), ExpectDeleteQuestion(wxID_NO));
    EXPECT_EQ(owner.deletions, 0);
    wxTEST_DIALOG(chooseDelete(), ExpectDeleteQuestion(wxID_CANCEL));
    EXPECT_EQ(owner.deletions, 0);
    wxTEST_DIALOG(chooseDelete(), ExpectDeleteQuestion(wxID_YES));
    EXPECT_EQ(owner.deletions, 1);
}
