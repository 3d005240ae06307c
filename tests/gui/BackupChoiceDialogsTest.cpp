/*
 * Tests the two-step choice of a backup: a day selector, then the list of that day's backups. Each
 * wxTEST_DIALOG answers the modal dialogs in the order they appear. ExpectDaySelector checks the
 * title, turns the calendar and returns its answer. ExpectBackupsList checks the title and row
 * count, then selects a row and keeps it, or cancels. The fixture's BackupChoiceDialogs is
 * registered through Installed<BackupPicker>. The first test goes through
 * BackupPicker::PickWithCurrent, and the others call Pick directly.
 */
#include "DialogTesting.h"

#include "core/ui/BackupPicker.h"
#include "core/ui/Installed.h"
#include "gui/dialogs/AvailableBackupsDialog.h"
#include "gui/dialogs/BackupChoiceDialogs.h"
#include "gui/dialogs/BackupSelectorDialog.h"

namespace {

// Takes day, month and year in wxDateTime's order, with noon as the default time.
wxDateTime At(int year, wxDateTime::Month month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return wxDateTime(day, month, year, hour, minute, second);
}

// Answers the day selector: checks its title, turns the calendar to the day
// of `day` (its days start at midnight) and answers `answer`.
class ExpectDaySelector : public wxExpectModalBase<BackupSelectorDialog, ExpectDaySelector> {
public:
    ExpectDaySelector(const wxString& title, const wxDateTime& day, int answer)
        : title(title), day(day), answer(answer)
    {
    }

protected:
    // The calendar's days start at midnight, so only the date part is set. The value returned
    // becomes the selector's modal result.
    int OnInvoked(BackupSelectorDialog* selector) const override
    {
        EXPECT_EQ(selector->GetTitle(), title);
        EXPECT_TRUE(selector->m_calendar->SetDate(day.GetDateOnly()));
        return answer;
    }

    wxString title;
    wxDateTime day;
    int answer;
};

// Answers the list of a day's backups: checks its title and row count,
// restores row `row` or, with -1, cancels.
class ExpectBackupsList : public wxExpectModalBase<AvailableBackupsDialog, ExpectBackupsList> {
public:
    ExpectBackupsList(const wxString& title, int rows, int row) : title(title), rows(rows), row(row) {}

protected:
    // A missing list control fails the test and cancels. A row of -1 cancels after the row count
    // has been checked. Otherwise the row is selected, and the result follows whether
    // KeepSelectedBackup accepts it.
    int OnInvoked(AvailableBackupsDialog* list) const override
    {
        EXPECT_EQ(list->GetTitle(), title);
        wxDataViewListCtrl* control = FindList(list);
        EXPECT_NE(control, nullptr);
        if (!control)
            return wxID_CANCEL;
        EXPECT_EQ(control->GetItemCount(), rows);
        if (row < 0)
            return wxID_CANCEL;
        control->SelectRow(row);
        return list->KeepSelectedBackup() ? wxID_OK : wxID_CANCEL;
    }

    // Searches only the dialog's direct children and returns the first wxDataViewListCtrl it
    // finds.
    static wxDataViewListCtrl* FindList(wxWindow* window)
    {
        for (wxWindow* child : window->GetChildren()) {
            if (auto* list = dynamic_cast<wxDataViewListCtrl*>(child))
                return list;
        }
        return nullptr;
    }

    wxString title;
    int rows;
    int row;
};

class BackupChoiceDialogsTest : public quorvel::test::DialogTest {
protected:
    BackupChoiceDialogs dialogs;
    Installed<BackupPicker> installed{dialogs};
    // Two backups on 1 May and one on 9 May.
    const BackupCatalogue backups = {
        {At(2016, wxDateTime::May, 1, 9), {"/dest/Quorvel/Docs/_fDocs_2016-05-01-09-00-00.zip", "Full"}},
        {At(2016, wxDateTime::May, 1, 17, 30, 5), {"/dest/Quorvel/Docs/_iDocs_2016-05-01-17-30-05.zip", "Incremental"}},
        {At(2016, wxDateTime::May, 9, 9), {"/dest/Quorvel/Docs/_fDocs_2016-05-09-09-00-00.zip", "Full"}},
    };
};

}  // namespace

// On 1 May, row 0 is the 09:00 full backup and row 1 the 17:30:05 incremental, sorted by creation
// time.
TEST_F(BackupChoiceDialogsTest, TheChosenDaysChosenRowIsTheAnswer)
{
    const struct {
        wxDateTime day;
        int rows;
        int row;
        wxString archive;
        wxString kind;
    } cases[] = {
        {At(2016, wxDateTime::May, 1), 2, 1, "/dest/Quorvel/Docs/_iDocs_2016-05-01-17-30-05.zip", "Incremental"},
        {At(2016, wxDateTime::May, 1), 2, 0, "/dest/Quorvel/Docs/_fDocs_2016-05-01-09-00-00.zip", "Full"},
        {At(2016, wxDateTime::May, 9), 1, 0, "/dest/Quorvel/Docs/_fDocs_2016-05-09-09-00-00.zip", "Full"},
    };
    for (const auto& c : cases) {
        PickedBackup picked;
        // The picker's result is assigned only after both dialogs have been answered.
        wxTEST_DIALOG(picked = BackupPicker::PickWithCurrent(backups, false),
                      ExpectDaySelector("Select a backup day", c.day, wxID_OK),
                      ExpectBackupsList("Select any available backup to restore:", c.rows, c.row));
        EXPECT_TRUE(picked.IsChosen());
        EXPECT_EQ(picked.archive, c.archive);
        EXPECT_EQ(picked.kind, c.kind);
    }
}

TEST_F(BackupChoiceDialogsTest, SnapshotChoicesShowTheSnapshotDialogs)
{
    PickedBackup picked;
    // In snapshot mode, both dialogs carry the same snapshot title.
    wxTEST_DIALOG(picked = dialogs.Pick(backups, true),
                  ExpectDaySelector("Select any snapshots to restore:", At(2016, wxDateTime::May, 9), wxID_OK),
                  ExpectBackupsList("Select any snapshots to restore:", 1, 0));
    EXPECT_EQ(picked.archive, "/dest/Quorvel/Docs/_fDocs_2016-05-09-09-00-00.zip");
    EXPECT_EQ(picked.kind, "Full");
}

TEST_F(BackupChoiceDialogsTest, CancellingEitherDialogChoosesNothing)
{
    {
        // Starting from a stale value checks that cancelling replaces it with an unchosen result.
        PickedBackup picked{"stale", "stale"};
        wxTEST_DIALOG(picked = dialogs.Pick(backups, false),
                      ExpectDaySelector("Select a backup day", At(2016, wxDateTime::May, 1), wxID_CANCEL));
        EXPECT_FALSE(picked.IsChosen());
        EXPECT_TRUE(picked.kind.empty());
    }
    {
        PickedBackup picked{"stale", "stale"};
        wxTEST_DIALOG(picked = dialogs.Pick(backups, false),
                      ExpectDaySelector("Select a backup day", At(2016, wxDateTime::May, 1), wxID_OK),
                      ExpectBackupsList("Select any available backup to restore:", 2, -1));
        EXPECT_FALSE(picked.IsChosen());
        EXPECT_TRUE(picked.kind.empty());
    }
}

TEST_F(BackupChoiceDialogsTest, NoBackupsShowNoDialog)
{
    // No expected dialogs are given to the hook, so any dialog that opens counts as a failure.
    // CheckUnmetExpectations then checks that none was left unanswered.
    StrictModalHook hook(__FILE__, __LINE__, __func__);
    const PickedBackup picked = dialogs.Pick(BackupCatalogue(), false);
    hook.CheckUnmetExpectations();
    EXPECT_FALSE(picked.IsChosen());
}
