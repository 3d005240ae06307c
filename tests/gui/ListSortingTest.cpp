// The lists whose columns show a time or a duration sort by it, not by its
// text, when the user clicks the column's header, in both directions: the
// main window's backups list by "Created", its job list by "Next Backup",
// the list of a job's past operations by "Began" and "Duration". The texts
// stay as they are shown; rows without a value (no time, "Disabled", a
// duration that cannot be read) come last, together; text columns still
// sort by their text; a striped list's stripes follow the order shown.
// Five backups of one day at 09:00, 11:30, 12:10, 13:15 and 15:40, sorted
// by the text of their 12-hour clock, put 01:15PM first.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dataview.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "ColumnHeaders.h"
#include "DialogTesting.h"
#include "FrameCommandsTest.h"
#include "PopupFrame.h"
#include "ScreenPixels.h"
#include "core/ConfigManager.h"
#include "core/Format.h"
#include "core/Manager.h"
#include "core/ui/Clock.h"
#include "core/ui/MainWindowView.h"
#include "core/ui/SortValue.h"
#include "gui/ListRows.h"
#include "gui/StripedListStore.h"
#include "gui/dialogs/LogListDialog.h"
#include "jobs/Job.h"
#include "jobs/JobDetails.h"
#include "jobs/JobManager.h"
#include "jobs/ScheduleTestSupport.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"

using quorvel::test::ClickHeader;
using quorvel::test::HeaderOnScreen;
using quorvel::test::HeaderWidthNeeded;
using quorvel::test::RunEventLoopUntil;
using quorvel::test::ShownColumn;
using Texts = std::vector<std::string>;

namespace {

// The times of the five backups, in the order they come to the list.
const struct {
    wxDateTime::wxDateTime_t hour;
    wxDateTime::wxDateTime_t minute;
} kTimes[] = {{13, 15}, {9, 0}, {15, 40}, {11, 30}, {12, 10}};

wxDateTime OnTheDay(wxDateTime::wxDateTime_t hour, wxDateTime::wxDateTime_t minute)
{
    return wxDateTime(5, wxDateTime::Mar, 2016, hour, minute, 0);
}

// The times' texts, earliest first.
const Texts kEarliestFirst = {"2016-03-05 - 09:00:00AM", "2016-03-05 - 11:30:00AM", "2016-03-05 - 12:10:00PM",
                              "2016-03-05 - 01:15:00PM", "2016-03-05 - 03:40:00PM"};
const Texts kLatestFirst(kEarliestFirst.rbegin(), kEarliestFirst.rend());

Texts Joined(Texts first, const Texts& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Every row's place as the store of a striped list tells it is its place
// as shown.
void ExpectPlacesAsShown(wxDataViewListCtrl& list)
{
    const auto& store = static_cast<const StripedListStore&>(*list.GetStore());
    const std::vector<void*> shown = ShownItemIds(list);
    ASSERT_EQ(shown.size(), static_cast<size_t>(list.GetItemCount()));
    for (size_t place = 0; place < shown.size(); ++place)
        EXPECT_EQ(store.ShownPlace(wxDataViewItem(shown[place])), place);
}

// Waits for the window to be shown with the column's header in sight.
void WaitUntilShown(wxTopLevelWindow& window, wxDataViewColumn& column)
{
    window.SetPosition(wxPoint(0, 0));
    window.Show();
    window.Raise();
    ASSERT_TRUE(RunEventLoopUntil([&] { return !HeaderOnScreen(column).IsEmpty(); }))
        << "the header of " << column.GetTitle() << " is not shown";
    quorvel::test::DrainEventLoop();
}

// The real main window, shown, its lists sorted with the mouse.
class QuorvelFrameSortingOnScreen : public quorvel::test::FrameCommandsTest<quorvel::test::PopupFrame> {
protected:
    void SetUp() override
    {
        FrameCommandsTest::SetUp();
        frame->SetSize(wxSize(1200, 800));
    }

    // The Backup Type cells from the top, each with " striped" where the
    // display shows the stripes' background beside its text.
    Texts KindsWithStripes() const
    {
        wxDataViewListCtrl& list = *frame->m_backupsList;
        Texts kinds;
        for (void* id : ShownItemIds(list)) {
            const wxDataViewItem item(id);
            const wxRect cell = list.GetItemRect(item, list.GetColumn(0));
            const wxPoint besideText = list.ClientToScreen(wxPoint(cell.GetLeft() + 4, cell.GetTop() + cell.height / 2));
            const bool striped = quorvel::test::ScreenColourAt(besideText) == StripedListStore::StripeColour();
            kinds.push_back(list.GetTextValue(static_cast<unsigned>(list.ItemToRow(item)), 0).utf8_string() +
                            (striped ? " striped" : ""));
        }
        return kinds;
    }

    // A listed job whose next backup is at the time (none: no schedule).
    void ListJob(const wxString& title, const wxDateTime& next)
    {
        Job job;
        job.SetTitle(title);
        job.SetSource(PathOf("source-" + title));
        job.SetDestination(PathOf("backups"));
        if (next.IsValid()) {
            Schedule daily;
            daily.SetTitle("Daily");
            daily.SetEnabled(true);
            daily.full = quorvel::test::Daily({next.GetHour(), next.GetMinute(), 0});
            job.AddSchedule(daily);
        }
        ASSERT_TRUE(wxFileName::Mkdir(job.GetSource(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(Manager::Instance()->GetJobManager()->AddJob(job, -1));
    }

    Texts ShownJobs() const { return ShownColumn(*frame->m_jobsList, MainWindowView::TitleColumn); }
};

}  // namespace

TEST_F(QuorvelFrameSortingOnScreen, TheBackupsListSortsByTheTimeCreatedBothWaysWithUnreadableRowsLast)
{
    // The archives, named after their times.
    const auto archive = [this](const char* name) { return PathOf(wxString("backups/") + name).utf8_string(); };
    Job job;
    job.SetTitle("Photos");
    for (const auto& time : kTimes)
        job.AddBackup(OnTheDay(time.hour, time.minute),
                      PathOf(wxString::Format("backups/%02d%02d.zip", time.hour, time.minute)),
                      time.hour < 12 ? "Full" : "Incremental");
    job.GetUnreadableBackups() = {{PathOf("backups/locked.zip"), "Permission denied"},
                                  {PathOf("backups/broken.zip"), "Input/output error"}};
    // Odd and even rows marked, as the View settings may ask.
    Manager::Instance()->GetConfigManager()->SetBool("MarkOddEvenRows", true);
    frame->ApplyViewSettings();
    frame->ApplyJobDetails(BuildJobDetails(job));
    wxDataViewListCtrl& list = *frame->m_backupsList;
    wxDataViewColumn& created = *list.GetColumn(1);
    ASSERT_EQ(created.GetTitle(), "Created");
    ASSERT_NO_FATAL_FAILURE(WaitUntilShown(*frame, created));
    const Texts unreadable = {archive("locked.zip"), archive("broken.zip")};

    ASSERT_NO_FATAL_FAILURE(ClickHeader(list, created, true));
    EXPECT_EQ(ShownColumn(list, 1), Joined(kEarliestFirst, {"", ""}));
    EXPECT_EQ(ShownColumn(list, 2), Joined({archive("0900.zip"), archive("1130.zip"), archive("1210.zip"),
                                            archive("1315.zip"), archive("1540.zip")},
                                           unreadable));
    ExpectPlacesAsShown(list);
    EXPECT_TRUE(RunEventLoopUntil([&] {
        return KindsWithStripes() == Texts{"Full", "Full striped", "Incremental", "Incremental striped",
                                           "Incremental", "Unreadable striped", "Unreadable"};
    })) << ::testing::PrintToString(KindsWithStripes());

    ASSERT_NO_FATAL_FAILURE(ClickHeader(list, created, false));
    EXPECT_EQ(ShownColumn(list, 1), Joined(kLatestFirst, {"", ""}));
    EXPECT_EQ(ShownColumn(list, 2).back(), unreadable.back()) << "the rows without a time keep their order";
    ExpectPlacesAsShown(list);
    EXPECT_TRUE(RunEventLoopUntil([&] {
        return KindsWithStripes() == Texts{"Incremental", "Incremental striped", "Incremental", "Full striped",
                                           "Full", "Unreadable striped", "Unreadable"};
    })) << ::testing::PrintToString(KindsWithStripes());

    // A text column sorts by its text, as before.
    wxDataViewColumn& kind = *list.GetColumn(0);
    ASSERT_NO_FATAL_FAILURE(ClickHeader(list, kind, true));
    EXPECT_EQ(ShownColumn(list, 0), (Texts{"Full", "Full", "Incremental", "Incremental", "Incremental",
                                           "Unreadable", "Unreadable"}));
}

TEST_F(QuorvelFrameSortingOnScreen, TheJobListSortsByTheNextBackupsTimeBothWaysWithDisabledJobsLast)
{
    FixedClock clock(OnTheDay(8, 0));
    Installed<Clock> clockInstalled(clock);
    ListJob("Cellar", OnTheDay(13, 15));
    ListJob("Attic", OnTheDay(9, 0));
    ListJob("Idle", wxDateTime());
    ListJob("Garden", OnTheDay(15, 40));
    ListJob("Desk", OnTheDay(11, 30));
    ListJob("Books", OnTheDay(12, 10));
    ListJob("Spare", wxDateTime());
    wxDataViewListCtrl& list = *frame->m_jobsList;
    wxDataViewColumn& next = *list.GetColumn(MainWindowView::NextBackupColumn);
    ASSERT_EQ(next.GetTitle(), "Next Backup");
    ASSERT_NO_FATAL_FAILURE(WaitUntilShown(*frame, next));

    ASSERT_NO_FATAL_FAILURE(ClickHeader(list, next, true));
    EXPECT_EQ(ShownJobs(), (Texts{"Attic", "Desk", "Books", "Cellar", "Garden", "Idle", "Spare"}));
    EXPECT_EQ(ShownColumn(list, MainWindowView::NextBackupColumn), Joined(kEarliestFirst, {"Disabled", "Disabled"}));
    ExpectPlacesAsShown(list);

    ASSERT_NO_FATAL_FAILURE(ClickHeader(list, next, false));
    EXPECT_EQ(ShownJobs(), (Texts{"Garden", "Cellar", "Books", "Desk", "Attic", "Idle", "Spare"}));
    EXPECT_EQ(ShownColumn(list, MainWindowView::NextBackupColumn), Joined(kLatestFirst, {"Disabled", "Disabled"}));
    ExpectPlacesAsShown(list);

    // Attic's backup ran: its next one, tomorrow, is written with its time
    // as the timer writes it; its row goes where that time belongs at once,
    // and the next sort places it by that time too.
    const wxDateTime tomorrow = OnTheDay(9, 0).Add(wxDateSpan::Day());
    frame->SetJobValueCell(FormatDateTime(tomorrow), SortValue::Of(tomorrow), "Attic",
                           MainWindowView::NextBackupColumn);
    EXPECT_EQ(ShownJobs(), (Texts{"Attic", "Garden", "Cellar", "Books", "Desk", "Idle", "Spare"}));
    ExpectPlacesAsShown(list);
    ASSERT_NO_FATAL_FAILURE(ClickHeader(list, next, true));
    EXPECT_EQ(ShownJobs(), (Texts{"Desk", "Books", "Cellar", "Garden", "Attic", "Idle", "Spare"}));

    // A text column sorts by its text, as before.
    wxDataViewColumn& title = *list.GetColumn(MainWindowView::TitleColumn);
    ASSERT_NO_FATAL_FAILURE(ClickHeader(list, title, true));
    EXPECT_EQ(ShownJobs(), (Texts{"Attic", "Books", "Cellar", "Desk", "Garden", "Idle", "Spare"}));
    ExpectPlacesAsShown(list);
}

namespace {

class TestLogList : public LogListDialog {
public:
    using LogListDialog::LogListDialog;
    using LogListDialogBase::m_logsList;
};

// A job's list of past operations, shown.
class LogListSortingOnScreen : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Manager::Instance()->GetConfigManager()->SetString("LogsFolder", Root() + "Logs");
        folder = PathOf("Logs/Docs/");
        ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        job.SetTitle("Docs");
    }

    void TearDown() override
    {
        if (list)
            list->Destroy();
        DialogTest::TearDown();
    }

    // Writes the index with one entry per operation and makes each log file,
    // named after the time the operation began.
    void MakeLogs(const std::vector<std::pair<wxDateTime, const char*>>& operations)
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RecentLogs><Logs>";
        for (const auto& [began, duration] : operations) {
            const wxString file = folder + began.Format("%H%M.txt");
            quorvel::test::WriteBytes(file, "a line\r\n");
            text += "<Log Began=\"" + std::string(began.Format("%Y-%m-%d-%H:%M:%S").utf8_str()) +
                    "\" Execution=\"Full Backup Creation\" Duration=\"" + duration +
                    "\" Status=\"Completed Successfully\" File=\"" + std::string(file.utf8_str()) + "\"/>";
        }
        quorvel::test::WriteBytes(folder + "recent.qvr", text + "</Logs></RecentLogs>\n");
    }

    Job job;
    wxString folder;
    TestLogList* list = nullptr;
};

}  // namespace

TEST_F(LogListSortingOnScreen, TheTimeBeganAndTheDurationSortByTheirValuesBothWays)
{
    // The durations in another order than the times; one of them is not in
    // the usual form and is listed last, as it reads.
    MakeLogs({{OnTheDay(13, 15), "100:00:00"},
              {OnTheDay(9, 0), "00:00:09"},
              {OnTheDay(15, 40), "a while"},
              {OnTheDay(11, 30), "99:59:59"},
              {OnTheDay(12, 10), "00:01:00"}});
    list = new TestLogList(nullptr, job);
    wxDataViewListCtrl& logs = *list->m_logsList;
    wxDataViewColumn& began = *logs.GetColumn(0);
    wxDataViewColumn& duration = *logs.GetColumn(2);
    ASSERT_EQ(began.GetTitle(), "Began");
    ASSERT_EQ(duration.GetTitle(), "Duration");
    ASSERT_NO_FATAL_FAILURE(WaitUntilShown(*list, began));

    ASSERT_NO_FATAL_FAILURE(ClickHeader(logs, began, true));
    EXPECT_EQ(ShownColumn(logs, 0), kEarliestFirst);
    ASSERT_NO_FATAL_FAILURE(ClickHeader(logs, began, false));
    EXPECT_EQ(ShownColumn(logs, 0), kLatestFirst);

    ASSERT_NO_FATAL_FAILURE(ClickHeader(logs, duration, true));
    EXPECT_EQ(ShownColumn(logs, 2), (Texts{"00:00:09", "00:01:00", "99:59:59", "100:00:00", "a while"}));
    ASSERT_NO_FATAL_FAILURE(ClickHeader(logs, duration, false));
    EXPECT_EQ(ShownColumn(logs, 2), (Texts{"100:00:00", "99:59:59", "00:01:00", "00:00:09", "a while"}));

    // A text column sorts by its text, as before: the log files' names.
    wxDataViewColumn& file = *logs.GetColumn(4);
    ASSERT_NO_FATAL_FAILURE(ClickHeader(logs, file, true));
    const std::string in = folder.utf8_string();
    EXPECT_EQ(ShownColumn(logs, 4),
              (Texts{in + "0900.txt", in + "1130.txt", in + "1210.txt", in + "1315.txt", in + "1540.txt"}));

    // The columns cannot be resized: sorted by it, each header shows its
    // title and the arrow whole.
    for (unsigned index = 0; index < logs.GetColumnCount(); ++index) {
        wxDataViewColumn& column = *logs.GetColumn(index);
        if (logs.GetSortingColumn() != &column) {
            ASSERT_NO_FATAL_FAILURE(ClickHeader(logs, column, true));
        }
        ASSERT_GT(HeaderWidthNeeded(column), 0);
        EXPECT_LE(HeaderWidthNeeded(column), HeaderOnScreen(column).width) << column.GetTitle();
    }
}

// A cell that changes in a sorted list moves its row where its new value
// belongs, at once and in either direction, by the value a time sorts by
// or by a text; the row stays selected. A change in another column than
// the one sorted by moves nothing.
TEST_F(QuorvelFrameSortingOnScreen, ARowWhoseSortedCellChangesMovesWhereItBelongsAndStaysSelected)
{
    FixedClock clock(OnTheDay(8, 0));
    Installed<Clock> clockInstalled(clock);
    ListJob("Cellar", OnTheDay(13, 15));
    ListJob("Attic", OnTheDay(9, 0));
    ListJob("Desk", OnTheDay(11, 30));
    wxDataViewListCtrl& jobs = *frame->m_jobsList;
    ASSERT_NO_FATAL_FAILURE(WaitUntilShown(*frame, *jobs.GetColumn(MainWindowView::NextBackupColumn)));
    const wxDateTime evening = OnTheDay(20, 0);

    const struct {
        const char* what;
        unsigned sortedBy;
        bool ascending;
        std::function<void()> change;
        Texts before;
        Texts after;
    } cases[] = {
        {"the next backup later, earliest first", MainWindowView::NextBackupColumn, true,
         [&] {
             frame->SetJobValueCell(FormatDateTime(evening), SortValue::Of(evening), "Attic",
                                    MainWindowView::NextBackupColumn);
         },
         {"Attic", "Desk", "Cellar"},
         {"Desk", "Cellar", "Attic"}},
        {"the next backup later, latest first", MainWindowView::NextBackupColumn, false,
         [&] {
             frame->SetJobValueCell(FormatDateTime(evening), SortValue::Of(evening), "Attic",
                                    MainWindowView::NextBackupColumn);
         },
         {"Cellar", "Desk", "Attic"},
         {"Attic", "Cellar", "Desk"}},
        {"a description, by its text", MainWindowView::DescriptionColumn, true,
         [&] { frame->SetJobCellText("zz last", "Attic", MainWindowView::DescriptionColumn); },
         {"Attic", "Cellar", "Desk"},
         {"Cellar", "Desk", "Attic"}},
        {"another column than the one sorted by", MainWindowView::TitleColumn, true,
         [&] {
             frame->SetJobValueCell(FormatDateTime(evening), SortValue::Of(evening), "Attic",
                                    MainWindowView::NextBackupColumn);
         },
         {"Attic", "Cellar", "Desk"},
         {"Attic", "Cellar", "Desk"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Every job as it was listed: the same next backup and description.
        const wxDateTime times[] = {OnTheDay(13, 15), OnTheDay(9, 0), OnTheDay(11, 30)};
        const char* const titles[] = {"Cellar", "Attic", "Desk"};
        for (size_t job = 0; job < 3; ++job) {
            frame->SetJobValueCell(FormatDateTime(times[job]), SortValue::Of(times[job]), titles[job],
                                   MainWindowView::NextBackupColumn);
            frame->SetJobCellText(titles[job], titles[job], MainWindowView::DescriptionColumn);
        }
        jobs.GetColumn(each.sortedBy)->SetSortOrder(each.ascending);
        jobs.GetModel()->Resort();
        ASSERT_EQ(ShownJobs(), each.before);
        jobs.SelectRow(static_cast<unsigned>(frame->FindJobRow("Attic")));

        each.change();
        EXPECT_EQ(ShownJobs(), each.after);
        ExpectPlacesAsShown(jobs);
        const int selected = jobs.GetSelectedRow();
        EXPECT_EQ(selected == wxNOT_FOUND ? wxString() : frame->GetJobRowTitle(selected), "Attic");
    }
}

// The backups list too: a note changed while the list is sorted by the
// notes moves its row.
TEST_F(QuorvelFrameSortingOnScreen, ABackupWhoseNoteChangesMovesWhereItBelongsWhenSortedByTheNotes)
{
    Job job;
    job.SetTitle("Photos");
    for (const auto& time : kTimes)
        job.AddBackup(OnTheDay(time.hour, time.minute),
                      PathOf(wxString::Format("backups/%02d%02d.zip", time.hour, time.minute)), "Full");
    frame->ApplyJobDetails(BuildJobDetails(job));
    wxDataViewListCtrl& list = *frame->m_backupsList;
    wxDataViewColumn& notes = *list.GetColumn(3);
    ASSERT_NO_FATAL_FAILURE(WaitUntilShown(*frame, notes));
    ASSERT_NO_FATAL_FAILURE(ClickHeader(list, notes, true));
    ASSERT_NO_FATAL_FAILURE(ClickHeader(list, notes, false));
    const std::string first = ShownColumn(list, 2).front();
    int row = 0;
    while (row < list.GetItemCount() && list.GetTextValue(static_cast<unsigned>(row), 2).utf8_string() != first)
        ++row;
    ASSERT_LT(row, list.GetItemCount());

    list.SetTextValue("A note that sorts first", static_cast<unsigned>(row), 3);
    EXPECT_EQ(ShownColumn(list, 2).back(), first) << "latest first, its note now sorts last";
    ExpectPlacesAsShown(list);
}
