// The main window, built for real under a display: what it puts into the
// form, its life cycle (close refused while an operation runs, settings
// written when it goes), the job list's rows, the info bar, the navigation
// tree, the columns, the view settings and the request timers' handlers.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/bmpbuttn.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/xml/xml.h>

#include "DialogLayout.h"
#include "DialogTesting.h"
#include "FakeNotificationArea.h"
#include "app/InfoBar.h"
#include "app/NavigationItemData.h"
#include "app/QuorvelFrame.h"
#include "core/ConfigManager.h"
#include "core/GuiThread.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "core/ui/JobEditor.h"
#include "core/ui/LogWindow.h"
#include "core/ui/RequestPrompts.h"
#include "core/ui/SettingsModel.h"
#include "core/ui/UserMessages.h"
#include "core/ui/WindowFactory.h"
#include "engine/BackupEngine.h"
#include "engine/BackupOperation.h"
#include "gui/StripedListStore.h"
#include "gui/dialogs/ColumnSettingsDialog.h"
#include "gui/dialogs/LogListDialog.h"
#include "gui/dialogs/SettingsDialog.h"
#include "gui/editors/JobDialog.h"
#include "jobs/BackupActions.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "support/EventLoop.h"
#include "support/RecordingSystemActions.h"

using quorvel::test::DrainEventLoop;
using quorvel::test::RunEventLoopUntil;
using Texts = std::vector<wxString>;

// Reaches the parts of the window that a user sees.
struct QuorvelFrameTesting {
    // Holds only a reference, so every accessor is valid only while that frame lives; the fixture
    // builds a new one for each frame it makes.
    explicit QuorvelFrameTesting(QuorvelFrame& frame) : frame(frame) {}

    // These accessors dereference the frame's member pointers without a check, so they are called
    // only between MakeFrame and DestroyFrame.
    wxDataViewListCtrl& Jobs() const { return *frame.m_jobsList; }
    wxDataViewListCtrl& Backups() const { return *frame.m_backupsList; }
    wxTreeCtrl& Tree() const { return *frame.m_navigationTree; }
    wxInfoBarGeneric& Bar() const { return *frame.m_infoBar; }
    // The text the info bar shows.
    wxString BarText() const
    {
        // Only the first static text child is read. If the bar holds none, the result is an empty
        // string, so a text comparison fails instead of crashing.
        for (wxWindow* child : Bar().GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
            {
                wxString label = text->GetLabelText();
                label.Replace("\n", " ");  // wrapped to the bar's width
                return label;
            }
        }
        return wxString();
    }
    wxStatusBar& Status() const { return *frame.m_statusBar; }
    wxAuiManager& Panes() const { return frame.m_auiManager; }
    wxTimer& RequestTimer() const { return frame.m_requestTimer; }
    wxTimer& ShadowCopyTimer() const { return frame.m_shadowCopyTimer; }
    wxMenu& LoadMenu() const { return *frame.m_menuLayoutLoad; }
    std::vector<wxDataViewColumn*> JobColumns() const { return frame.JobColumns(); }
    std::vector<wxDataViewColumn*> BackupColumns() const { return frame.BackupColumns(); }
    wxMenuItem* StatusBarItem() const { return frame.m_menuItemShowStatusBar; }
    wxMenuItem* NavigateItem() const { return frame.m_menuItemNavigateWindow; }
    wxMenuItem* CreateToolbarItem() const { return frame.m_menuItemCreateToolbar; }
    wxPanel* JobsPanel() const { return frame.m_jobsPanel; }
    // Static, so the accelerator table can be read without going through a frame instance.
    static std::vector<wxAcceleratorEntry> Accelerators() { return QuorvelFrame::AcceleratorEntries(); }

    // Builds a tick carrying the timer's id and hands it straight to the frame's handlers. The
    // handler runs at once, so a test need not wait out the timer's interval; the id decides which
    // of the frame's timer handlers answers.
    void SendTimer(wxTimer& timer) const
    {
        wxTimerEvent tick(timer);
        frame.ProcessWindowEvent(tick);
    }
    // Sends a menu command as a menu or accelerator would, processed synchronously before this
    // returns.
    void Command(int id) const
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame.ProcessWindowEvent(command);
    }
    // Looks at the root first, then only at its direct children. A child with a matching text is
    // selected, and selecting fires the tree's selection event that the frame handles. A text that
    // matches nothing leaves the selection as it was.
    void SelectTree(const wxString& text) const
    {
        wxTreeItemIdValue cookie;
        const wxTreeItemId root = Tree().GetRootItem();
        if (Tree().GetItemText(root) == text) {
            Tree().SelectItem(root);
            return;
        }
        for (wxTreeItemId child = Tree().GetFirstChild(root, cookie); child.IsOk();
             child = Tree().GetNextChild(root, cookie)) {
            if (Tree().GetItemText(child) == text)
                Tree().SelectItem(child);
        }
    }

    QuorvelFrame& frame;
};

namespace {

// Answers the refusal to close, checking its text.
class ExpectCloseRefusal : public wxExpectModalBase<wxMessageDialog, ExpectCloseRefusal> {
public:
    // The number of running operations the refusal's text must name, e.g. 2 after a second
    // operation is added.
    explicit ExpectCloseRefusal(int count) : count(count) {}

protected:
    // Checks the text, the caption and the style, then presses OK, the box's only button. Masking
    // the style keeps the icon and OK bits, so other style flags the box carries do not matter.
    int OnInvoked(wxMessageDialog* box) const override
    {
        EXPECT_EQ(box->GetMessage(), wxString::Format("There are currently %d backup operation(s) active.\nEither "
                                                      "wait for their completion or cancel them.",
                                                      count));
        EXPECT_EQ(box->GetCaption(), "Quorvel");
        EXPECT_EQ(box->GetMessageDialogStyle() & (wxICON_MASK | wxOK), wxICON_WARNING | wxOK);
        return wxID_OK;
    }

    int count;
};

// Answers a dialog of type T with `answer`.
template <class T>
class ExpectDialog : public wxExpectModalBase<T, ExpectDialog<T>> {
public:
    // The result the dialog returns. For example, wxID_CANCEL closes an editor without saving.
    explicit ExpectDialog(int answer) : answer(answer) {}

protected:
    int OnInvoked(T* /*dialog*/) const override { return answer; }

    int answer;
};

// Records the messages of the snapshot and job-creation requests.
class RecordingRequestPrompts : public RequestPrompts {
public:
    // Each prompt records its text and gives the negative answer: no for yes/no, -1 for no choice
    // and an empty save location. A request therefore goes no further than its first question.
    void ShowMessage(const wxString& text, const wxString&, Icon) override { messages.push_back(text); }
    bool AskYesNo(const wxString& text, const wxString&) override
    {
        messages.push_back(text);
        return false;
    }
    int ChooseOne(const wxString& message, const wxString&, const std::vector<wxString>&) override
    {
        messages.push_back(message);
        return -1;
    }
    wxString ChooseSaveLocation(const wxString&, const wxString&, const wxString&) override { return wxString(); }

    Texts messages;
};

// Records the window's requests to be minimised (a display without a
// window manager carries none out).
class MinimizeRecordingFrame : public QuorvelFrame {
public:
    // Records the request, then forwards it, so the frame's own minimising still runs.
    void Iconize(bool iconize) override
    {
        iconized.push_back(iconize);
        QuorvelFrame::Iconize(iconize);
    }
    std::vector<bool> iconized;
};

// Builds a job whose fields all derive from the title. For "Photos" the source is /home/u/Photos
// and the description is "Photos files". The status is Scheduled unless another is given.
Job MakeJob(const wxString& title, JobStatus status = JobStatusScheduled)
{
    Job job;
    job.SetTitle(title);
    job.SetDescription(title + " files");
    job.SetSource("/home/u/" + title);
    job.SetDestination("/mnt/backup/");
    job.SetStatus(status);
    return job;
}

class QuorvelFrameTest : public quorvel::test::DialogTest {
protected:
    // Installs the recording system actions, so a shutdown request is recorded instead of carried
    // out. It also resets the current layout, so a layout chosen by an earlier test is not applied
    // to the next frame.
    void SetUp() override
    {
        DialogTest::SetUp();
        systemInstalled = Installed<SystemActions>(system);
        Config().SetCurrentLayout(wxString());
    }

    // A frame left by a test is destroyed first, and only then are the system actions uninstalled.
    // Shutdown requests still queued in the engine are popped, so none carries over into the next
    // test.
    void TearDown() override
    {
        if (QuorvelFrame::Live())
            DestroyFrame();
        wxString left;
        while (Engine().PopShutdownRequest(left)) {
        }
        systemInstalled.Uninstall();
        DialogTest::TearDown();
    }

    // The toolkit owns the frame and deletes it after Destroy. The testing helper is rebuilt so it
    // points at the new frame.
    void MakeFrame()
    {
        frame = new QuorvelFrame;
        testing.reset(new QuorvelFrameTesting(*frame));
    }

    // Destroys the window the way a granted close does and lets the toolkit
    // delete it.
    void DestroyFrame()
    {
        frame->Destroy();
        // Destroy only queues the window for deletion, and idle processing is where the toolkit
        // deletes pending windows. After this, Live() reads null.
        wxTheApp->ProcessIdle();
        // The pointer would dangle after deletion, so it is cleared.
        frame = nullptr;
    }

    static ConfigManager& Config() { return *Manager::Instance()->GetConfigManager(); }
    static BackupEngine& Engine() { return *Manager::Instance()->GetBackupEngine(); }

    // Reads column 0 of every row, top to bottom, so the order of the list is part of the result.
    Texts JobTitles() const
    {
        Texts titles;
        for (int row = 0; row < testing->Jobs().GetItemCount(); ++row)
            titles.push_back(testing->Jobs().GetTextValue(row, 0));
        return titles;
    }

    // Reads the job list's seven columns. Column 6 is the status, as the tests read it after
    // SetJobCellText with StatusColumn.
    Texts Row(int row) const
    {
        Texts cells;
        for (unsigned column = 0; column < 7; ++column)
            cells.push_back(testing->Jobs().GetTextValue(row, column));
        return cells;
    }

    // Only writes the settings; nothing changes on screen until ApplyViewSettings runs or a new
    // frame reads them.
    void SetAllViewSettings(bool on)
    {
        for (const char* key : {"AlwaysOnTop", "MarkOddEvenRows", "ShowJobsManager", "ShowBackupsManager",
                                "ShowNavigation", "ShowStatusBar", "ShowCreateToolbar", "ShowManageToolbar",
                                "ShowBackupsToolbar"})
            Config().SetBool(key, on);
    }

    QuorvelFrame* frame = nullptr;
    std::unique_ptr<QuorvelFrameTesting> testing;
    // Records each system call the frame makes, e.g. a single "ShutDown" after a granted shutdown
    // request.
    quorvel::test::RecordingSystemActions system;
    Installed<SystemActions> systemInstalled;
};

}  // namespace

TEST_F(QuorvelFrameTest, TheWindowIsBuiltHiddenAndInstallsItselfForTheCodeBelowTheWindows)
{
    MakeFrame();
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Quorvel");
    EXPECT_EQ(QuorvelFrame::Live(), frame);
    // MainFrame returns the interface type, so the frame is cast to it to compare the pointers.
    EXPECT_EQ(InterfaceManager::MainFrame(), static_cast<MainWindowView*>(frame));
    EXPECT_NE(Installed<UserMessages>::Current(), nullptr);
    EXPECT_NE(Installed<WindowFactory>::Current(), nullptr);
    EXPECT_NE(Installed<JobEditor>::Current(), nullptr);

    EXPECT_TRUE(testing->RequestTimer().IsRunning());
    // The request timer ticks every 1000 ms (one second) and the shadow-copy timer every 300000 ms
    // (five minutes).
    EXPECT_EQ(testing->RequestTimer().GetInterval(), 1000);
    EXPECT_TRUE(testing->ShadowCopyTimer().IsRunning());
    EXPECT_EQ(testing->ShadowCopyTimer().GetInterval(), 300000);

    EXPECT_FALSE(testing->Bar().IsShown()) << "the info bar waits for its first message";
    EXPECT_EQ(testing->Bar().GetBackgroundColour(), wxColour(86, 190, 170));
}

TEST_F(QuorvelFrameTest, TheNavigationTreeHoldsTheRootAndItsSixFiltersAndTheRootStandsForHome)
{
    MakeFrame();
    wxTreeCtrl& tree = testing->Tree();
    const wxTreeItemId root = tree.GetRootItem();
    ASSERT_TRUE(root.IsOk());
    EXPECT_TRUE(tree.IsExpanded(root));
    Texts texts{tree.GetItemText(root)};
    // Assumes every tree item carries NavigationItemData. The root is shown as "Jobs" but named
    // "Home", while each child's text equals its name.
    Texts filters{static_cast<NavigationItemData*>(tree.GetItemData(root))->GetName()};
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(root, cookie); child.IsOk(); child = tree.GetNextChild(root, cookie)) {
        texts.push_back(tree.GetItemText(child));
        filters.push_back(static_cast<NavigationItemData*>(tree.GetItemData(child))->GetName());
    }
    EXPECT_EQ(texts, (Texts{"Jobs", "All Jobs", "Failed", "Running", "Scheduled", "Warnings", "Disabled"}));
    EXPECT_EQ(filters, (Texts{"Home", "All Jobs", "Failed", "Running", "Scheduled", "Warnings", "Disabled"}));
}

TEST_F(QuorvelFrameTest, ChoosingAFilterRefillsTheJobListWithTheJobsOfItsStatus)
{
    MakeFrame();
    // Two of the three jobs fail, so each filter has a known answer: Failed gives two, Scheduled
    // one, Warnings none.
    for (const Job& job : {MakeJob("Photos", JobStatusFailed), MakeJob("Music"), MakeJob("Mail", JobStatusFailed)})
        ASSERT_TRUE(JobManager::Instance()->AddToJobsList(job));

    // Selecting fires the selection change, which refills the list. Jobs keep the order they were
    // added in, so Photos comes before Mail.
    testing->SelectTree("Failed");
    EXPECT_EQ(JobTitles(), (Texts{"Photos", "Mail"}));
    testing->SelectTree("Scheduled");
    EXPECT_EQ(JobTitles(), Texts{"Music"});
    // The root item lists every job whatever its status.
    testing->SelectTree("Jobs");
    EXPECT_EQ(JobTitles(), (Texts{"Photos", "Music", "Mail"}));
    testing->SelectTree("Warnings");
    EXPECT_TRUE(JobTitles().empty());

    // Activating the item already selected fills the list again; an event
    // without an item changes nothing.
    testing->SelectTree("Failed");
    // Empties the list first, so only a refill caused by the activation can bring the two rows
    // back.
    frame->ClearJobList();
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, &testing->Tree(), testing->Tree().GetSelection());
    frame->OnNavigationItemActivated(activated);
    EXPECT_EQ(JobTitles(), (Texts{"Photos", "Mail"}));
    // An invalid item id models a selection event with no item; the list must stay as it is.
    wxTreeEvent noItem(wxEVT_TREE_SEL_CHANGED, &testing->Tree(), wxTreeItemId());
    frame->OnNavigationSelChanged(noItem);
    EXPECT_EQ(JobTitles(), (Texts{"Photos", "Mail"}));
}

TEST_F(QuorvelFrameTest, RowsGoWhereAskedAndAreFoundByTheirExactTitleTheUpperOneFirst)
{
    MakeFrame();
    // On an empty list nothing is found, and setting a cell of a missing title must do nothing.
    EXPECT_EQ(frame->FindJobRow("Photos"), -1) << "an empty list";
    frame->SetJobCellText("Running", "Photos", MainWindowView::StatusColumn);

    // Position -1 appends, and other positions insert before that row. Traced: [Photos] -> Music
    // at 0 gives [Music, Photos] -> append gives [Music, Photos, Photos] -> Mail at 3, the end,
    // gives [Music, Photos, Photos, Mail].
    frame->AddJobRow(MakeJob("Photos"), -1);
    frame->AddJobRow(MakeJob("Music"), 0);
    frame->AddJobRow(MakeJob("Photos", JobStatusFailed), -1);
    frame->AddJobRow(MakeJob("Mail"), 3);
    EXPECT_EQ(JobTitles(), (Texts{"Music", "Photos", "Photos", "Mail"}));
    EXPECT_EQ(Row(1), (Texts{"Photos", "Photos files", "Disabled", "/home/u/Photos/", "Disabled", "Disabled",
                             "Scheduled"}));

    // The match is exact and case-sensitive, and the search starts at the top, so the Scheduled
    // Photos at row 1 wins over the Failed one at row 2.
    EXPECT_EQ(frame->FindJobRow("Photos"), 1);
    EXPECT_EQ(frame->FindJobRow("photos"), -1);
    frame->SetJobCellText("Running", "Photos", MainWindowView::StatusColumn);
    EXPECT_EQ(testing->Jobs().GetTextValue(1, 6), "Running");
    EXPECT_EQ(testing->Jobs().GetTextValue(2, 6), "Failed") << "only the upper row";
    // A title differing only in case matches no row, so no row's status changes.
    frame->SetJobCellText("Running", "PHOTOS", MainWindowView::StatusColumn);
    EXPECT_EQ(testing->Jobs().GetTextValue(0, 6), "Scheduled");

    // Row 1 removes the upper Photos. Row 7 lies past the end and is ignored.
    frame->DeleteJobRow(1);
    frame->DeleteJobRow(7);
    EXPECT_EQ(JobTitles(), (Texts{"Music", "Photos", "Mail"}));
    EXPECT_EQ(frame->GetJobRowTitle(2), "Mail");
    // A row past the end gives an empty title, and no selection gives -1.
    EXPECT_EQ(frame->GetJobRowTitle(3), "");
    EXPECT_EQ(frame->GetSelectedJobRow(), -1);
    testing->Jobs().SelectRow(2);
    EXPECT_EQ(frame->GetSelectedJobRow(), 2);
    frame->ClearJobList();
    EXPECT_TRUE(JobTitles().empty());
}

TEST_F(QuorvelFrameTest, CallsFromAWorkerReachTheWindowInOrderAndNeverAWindowThatHasGone)
{
    MakeFrame();
    frame->AddJobRow(MakeJob("Photos"), -1);
    // Every call here comes from a thread other than the GUI thread, so the frame queues it
    // instead of touching the controls.
    std::thread worker([this] {
        for (int step = 0; step < 50; ++step)
            frame->SetJobCellText(wxString::Format("step %d", step), "Photos", MainWindowView::StatusColumn);
        frame->ShowInfoMessage("first", wxICON_INFORMATION);
        frame->ShowInfoMessage("second", wxICON_WARNING);
    });
    worker.join();
    EXPECT_EQ(testing->Jobs().GetTextValue(0, 6), "Scheduled") << "nothing is touched off the GUI thread";
    // Running the queued calls in order leaves the last of the 50 steps in the cell and the second
    // message in the bar.
    DrainEventLoop();
    EXPECT_EQ(testing->Jobs().GetTextValue(0, 6), "step 49");
    EXPECT_TRUE(testing->Bar().IsShown());
    EXPECT_EQ(testing->BarText(), "second");

    // Both calls below are queued while the frame still exists. It is then destroyed before the
    // loop runs them, so none of them may reach it.
    QuorvelFrame* gone = frame;
    std::atomic<int> reached{0};
    std::thread late([gone, &reached] {
        gone->SetJobCellText("late", "Photos", MainWindowView::StatusColumn);
        // CallOnLiveFrame runs its function only if a frame is live when the call is delivered;
        // here none is, so the counter stays 0.
        QuorvelFrame::CallOnLiveFrame([&reached](QuorvelFrame&) { ++reached; });
    });
    late.join();
    DestroyFrame();
    DrainEventLoop();
    EXPECT_EQ(reached, 0);
    EXPECT_EQ(QuorvelFrame::Live(), nullptr);
}

TEST_F(QuorvelFrameTest, TheInfoBarShowsTheLatestMessageAndOpensAgainAfterItWasClosed)
{
    MakeFrame();
    frame->ShowInfoMessage("Could not find any backups.", wxICON_INFORMATION);
    frame->ShowInfoMessage("Full backup completed.", wxICON_INFORMATION);
    EXPECT_TRUE(testing->Bar().IsShown());
    EXPECT_EQ(testing->BarText(), "Full backup completed.");
    // Dismissing hides the bar; the next message must show it again.
    testing->Bar().Dismiss();
    EXPECT_FALSE(testing->Bar().IsShown());
    frame->ShowInfoMessage("Restore failed.", wxICON_ERROR);
    EXPECT_TRUE(testing->Bar().IsShown());
    EXPECT_EQ(testing->Bar().GetBackgroundColour(), wxColour(86, 190, 170)) << "the colours stay";
    // The close button on the bar's colour: the toolkit draws the
    // keyboard's focus on it in a dark line.
    int buttons = 0;
    // The bar holds exactly one bitmap button, its close button, and it must carry the bar's
    // colour.
    for (wxWindow* child : testing->Bar().GetChildren()) {
        if (auto* button = dynamic_cast<wxBitmapButton*>(child)) {
            EXPECT_EQ(button->GetBackgroundColour(), wxColour(86, 190, 170));
            ++buttons;
        }
    }
    EXPECT_EQ(buttons, 1);
}

// The program ends with its main window: a window of its own without a
// parent (a past operations list) goes with it, so that none keeps the
// program running. A window that refuses stays: the splash screen until its
// loading ends.
TEST_F(QuorvelFrameTest, TheWindowsWithoutAParentCloseAsTheMainWindowGoes)
{
    MakeFrame();
    frame->Show();
    // Although built with the frame, the dialog reports no parent, as the assertion below checks.
    // Only the main window closing it can take it away.
    auto* pastOperations = new LogListDialog(frame, MakeJob("Photos"));
    pastOperations->Show();
    wxFrame refusing(nullptr, wxID_ANY, "Loading");
    int refused = 0;
    // Refuses every close. CanVeto checks that the main window's request is not a forced one.
    refusing.Bind(wxEVT_CLOSE_WINDOW, [&refused](wxCloseEvent& close) {
        ASSERT_TRUE(close.CanVeto());
        close.Veto();
        ++refused;
    });
    ASSERT_EQ(pastOperations->GetParent(), nullptr);

    frame->Close();
    // Runs the idle processing in which the closed windows are deleted.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(QuorvelFrame::Live(), nullptr);
    EXPECT_EQ(wxTopLevelWindows.Find(pastOperations), nullptr);
    // Exactly one request reached the refusing window, and it is still among the top-level
    // windows. The stack object goes at the end of the test.
    EXPECT_EQ(refused, 1);
    EXPECT_NE(wxTopLevelWindows.Find(&refusing), nullptr);
    // The toolkit has deleted the frame, so the pointer is cleared before TearDown.
    frame = nullptr;
}

// The bar wraps its text to its width between words, never inside a name
// in quotes (the halves of a file's name on two lines read as two names),
// again when its width changes, and it is as high as all the lines.
TEST_F(QuorvelFrameTest, TheInfoBarShowsEveryLineAndNeverBreaksAQuotedName)
{
    SetAllViewSettings(true);
    // Everything is shown except stay-on-top.
    Config().SetBool("AlwaysOnTop", false);
    MakeFrame();
    frame->SetSize(1000, 500);
    frame->Show();
    const wxString text =
        "Some job files in \"/home/user/.local/share/Quorvel/Jobs/\" were not loaded:\n"
        "\"My Documents and Pictures.quorveljob\" holds the job \"My Documents and Pictures\" too, which was "
        "loaded from \"Documents and Pictures.quorveljob\"; it was left as it is.";
    wxString unwrapped = text;
    unwrapped.Replace("\n", " ");
    frame->ShowInfoMessage(text, wxICON_WARNING);
    wxStaticText* label = nullptr;
    for (wxWindow* child : testing->Bar().GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            label = text;
    }
    ASSERT_NE(label, nullptr);
    // Narrower step by step: the lines break at many places.
    int barWidth = testing->Bar().GetSize().GetWidth();
    for (int width = 960; width >= 560; width -= 25) {
        SCOPED_TRACE(width);
        frame->SetSize(width, 500);
        // Waits until the bar is narrower than at the last step, so the new width has reached it,
        // then drains the loop so the label is wrapped again.
        ASSERT_TRUE(RunEventLoopUntil([&] { return testing->Bar().GetSize().GetWidth() < barWidth; }));
        barWidth = testing->Bar().GetSize().GetWidth();
        DrainEventLoop();
        quorvel::test::ExpectNothingClippedOrOverlapping(testing->Bar());
        // Each line must hold an even number of quotes, so no quoted name starts on one line and
        // ends on the next.
        const wxArrayString lines = wxSplit(label->GetLabelText(), '\n', '\0');
        EXPECT_GT(lines.size(), 2u);
        for (const wxString& line : lines)
            EXPECT_EQ(line.Freq('"') % 2, 0u) << line;
        wxString shown = label->GetLabelText();
        shown.Replace("\n", " ");
        // Any non-breaking space in the shown text is read as a plain space. The comparison then
        // checks that the wrapping changed only where lines break.
        shown.Replace(wxString(wxUniChar(0x00A0)), " ");
        EXPECT_EQ(shown, unwrapped);
    }
}

// A quoted name longer than the bar's line (a long path in a narrow
// window) breaks at its spaces: kept whole it would push the bar's close
// button out of sight.
TEST_F(QuorvelFrameTest, AQuotedNameLongerThanALineBreaksAndTheCloseButtonStaysInSight)
{
    SetAllViewSettings(true);
    Config().SetBool("AlwaysOnTop", false);
    MakeFrame();
    frame->SetSize(640, 500);
    frame->Show();
    frame->ShowInfoMessage("Some job files in \"/home/user/.local/share/Quorvel/Jobs/Backups of the family photos "
                           "and the scanned letters of many years\" were not loaded.",
                           wxICON_WARNING);
    DrainEventLoop();
    ASSERT_TRUE(testing->Bar().IsShown());
    // Checks that the label and the close button fit inside the bar without overlapping.
    quorvel::test::ExpectNothingClippedOrOverlapping(testing->Bar());
}

TEST_F(QuorvelFrameTest, ACloseRequestIsRefusedWhileAnOperationRunsWhateverItsOrigin)
{
    MakeFrame();
    // Two operations exist, but only the first is added at first, so the refusal names 1. The
    // second is added before the menu's Exit, and the refusal then names 2.
    BackupOperation first("Full Backup", MakeJob("Photos"), true);
    BackupOperation second("Full Backup", MakeJob("Music"), true);
    Engine().AddOperation(first);

    wxTEST_DIALOG(frame->Close(), ExpectCloseRefusal(1));
    wxTheApp->ProcessIdle();
    EXPECT_EQ(QuorvelFrame::Live(), frame);
    // Close(true) asks for a close that cannot be vetoed; the frame still shows the refusal and
    // stays.
    wxTEST_DIALOG(frame->Close(true), ExpectCloseRefusal(1));
    wxTheApp->ProcessIdle();
    EXPECT_EQ(QuorvelFrame::Live(), frame) << "a forced request (the tray's Exit) is refused too";
    Engine().AddOperation(second);
    wxCommandEvent exit(wxEVT_MENU);
    wxTEST_DIALOG(frame->OnExit(exit), ExpectCloseRefusal(2));
    wxTheApp->ProcessIdle();
    EXPECT_EQ(QuorvelFrame::Live(), frame);

    // Both operations live on the stack and end with this test, so they are taken out of the
    // engine before that.
    Engine().RemoveOperation(first);
    Engine().RemoveOperation(second);
}

TEST_F(QuorvelFrameTest, AGrantedCloseWritesTheGeometryAndColumnsAndTakesTheWindowAway)
{
    MakeFrame();
    frame->SetSize(100, 120, 700, 500);
    SetAllViewSettings(true);
    Config().SetBool("AlwaysOnTop", false);
    frame->ApplyViewSettings();
    frame->Show();
    // Column 4 is hidden here and read back below under NextBackupTypeColumnVisible. The two
    // widths come back under DescriptionColumnWidth and BackupCreatedColumnWidth.
    testing->JobColumns()[1]->SetWidth(180);
    testing->JobColumns()[4]->SetHidden(true);
    testing->BackupColumns()[1]->SetWidth(90);
    // Waits until the list has applied the new width; saving before that would store the old one.
    ASSERT_TRUE(RunEventLoopUntil([&] { return testing->JobColumns()[1]->GetWidth() == 180; }));
    // The position and size are read back from the window after it was placed, so the comparison
    // below uses what the window holds.
    const wxRect placed(frame->GetPosition(), frame->GetSize());
    // Set to true here and to false in memory before the file is loaded. Reading true afterwards
    // shows the close wrote the whole settings file, not just the window's keys.
    Config().SetBool("ShowSplashScreen", true);
    auto* logWindow = dynamic_cast<wxWindow*>(InterfaceManager::Instance()->CreateLogDialog("Photos: Full Backup"));
    ASSERT_NE(logWindow, nullptr);
    logWindow->Show();

    // With no operation running the close is granted. It takes away the open log windows, the
    // interface manager and the installed user messages.
    frame->Close();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(QuorvelFrame::Live(), nullptr);
    EXPECT_EQ(wxTopLevelWindows.Find(logWindow), nullptr) << "the open log windows go with the window";
    EXPECT_EQ(InterfaceManager::Existing(), nullptr);
    EXPECT_EQ(InterfaceManager::MainFrame(), nullptr);
    EXPECT_EQ(Installed<UserMessages>::Current(), nullptr);
    frame = nullptr;

    // What the file holds comes back into the settings.
    for (const char* key : {"WindowPosX", "WindowPosY", "WindowSizeX", "WindowSizeY", "DescriptionColumnWidth",
                            "BackupCreatedColumnWidth"})
        Config().SetInt(key, -1);
    Config().SetBool("NextBackupTypeColumnVisible", true);
    Config().SetBool("ShowSplashScreen", false);
    // A fresh interface manager replaces the one the close removed, before the file is loaded.
    Manager::Instance()->AddInterfaceManager(new InterfaceManager);
    SettingsFileParser::LoadSettings();
    int32_t value = 0;
    bool shown = false;
    EXPECT_TRUE(Config().GetInt("WindowPosX", value) && value == placed.x) << value;
    EXPECT_TRUE(Config().GetInt("WindowPosY", value) && value == placed.y) << value;
    EXPECT_TRUE(Config().GetInt("WindowSizeX", value) && value == placed.width) << value;
    EXPECT_TRUE(Config().GetInt("WindowSizeY", value) && value == placed.height) << value;
    EXPECT_TRUE(Config().GetInt("DescriptionColumnWidth", value) && value == 180) << value;
    EXPECT_TRUE(Config().GetInt("BackupCreatedColumnWidth", value) && value == 90) << value;
    EXPECT_TRUE(Config().GetBool("NextBackupTypeColumnVisible", shown) && !shown);
    EXPECT_TRUE(Config().GetBool("TitleColumnVisible", shown) && shown);
    EXPECT_TRUE(Config().GetBool("ShowSplashScreen", shown) && shown) << "the whole settings file is written";
    // Removes and deletes the manager added above, so the next test does not inherit it.
    delete Manager::Instance()->RemoveInterfaceManager();
}

// Each list stretches its last shown column to fill the space left. Saved at
// that width, the column would lie out of view in a smaller window until
// the list scrolls: it is saved at its own width, and after a restart in a
// smaller window every column shows whole.
TEST_F(QuorvelFrameTest, ALastColumnStretchedToFillItsListIsSavedAtItsOwnWidth)
{
    SetAllViewSettings(true);
    Config().SetBool("AlwaysOnTop", false);
    // Builds and shows a frame of the given width, then waits until the last column of each list
    // has a width.
    const auto open = [&](int width) {
        MakeFrame();
        frame->SetSize(0, 0, width, 620);
        frame->Show();
        const auto laidOut = [&] {
            return testing->JobColumns().back()->GetWidth() > 0 && testing->BackupColumns().back()->GetWidth() > 0;
        };
        ASSERT_TRUE(RunEventLoopUntil(laidOut));
    };
    // The right edge of the last column of `list` and the width the list shows.
    const auto lastEdgeAndRoom = [](const std::vector<wxDataViewColumn*>& columns, wxDataViewListCtrl& list) {
        // Adds the widths of the shown columns only; a hidden one takes no room.
        int edge = 0;
        for (wxDataViewColumn* column : columns)
            edge += column->IsHidden() ? 0 : column->GetWidth();
        return std::make_pair(edge, list.GetClientSize().GetWidth());
    };

    ASSERT_NO_FATAL_FAILURE(open(1100));
    const int stretched = testing->JobColumns().back()->GetWidth();
    EXPECT_GT(stretched, 100) << "the list fills its width";
    // Saves while the last columns are stretched: each must be stored at 100, its own width, not
    // the stretched one.
    frame->SaveWindowSettings();
    int32_t saved = 0;
    EXPECT_TRUE(Config().GetInt("StatusColumnWidth", saved) && saved == 100) << saved;
    EXPECT_TRUE(Config().GetInt("BackupNotesColumnWidth", saved) && saved == 100) << saved;
    DestroyFrame();

    ASSERT_NO_FATAL_FAILURE(open(900));
    // After reopening 200 pixels narrower, the shown columns must still end within each list's
    // visible width.
    const auto [jobsEdge, jobsRoom] = lastEdgeAndRoom(testing->JobColumns(), testing->Jobs());
    EXPECT_LE(jobsEdge, jobsRoom) << "the Status column lies out of view";
    const auto [backupsEdge, backupsRoom] = lastEdgeAndRoom(testing->BackupColumns(), testing->Backups());
    EXPECT_LE(backupsEdge, backupsRoom) << "the Notes column lies out of view";
}

TEST_F(QuorvelFrameTest, AWindowNeverShownKeepsTheStoredColumnWidths)
{
    // Neither width is ever applied on screen, since the frame is never shown. Destroying it must
    // leave both stored widths as they were.
    Config().SetInt("DescriptionColumnWidth", 240);
    Config().SetInt("BackupFileColumnWidth", 330);
    MakeFrame();
    DestroyFrame();
    int32_t width = 0;
    EXPECT_TRUE(Config().GetInt("DescriptionColumnWidth", width) && width == 240) << width;
    EXPECT_TRUE(Config().GetInt("BackupFileColumnWidth", width) && width == 330) << width;
}

TEST_F(QuorvelFrameTest, StoredWidthsAndVisibilityAreAppliedAtStartAndAfterTheColumnSettings)
{
    // A stored width of 0 comes up as 100, and the stored 150 and 210 are applied. Description is
    // the only column marked hidden, while Status is marked shown.
    Config().SetInt("TitleColumnWidth", 0);
    Config().SetInt("JobActiveOnColumnWidth", 150);
    Config().SetInt("BackupCreatedColumnWidth", 210);
    Config().SetBool("DescriptionColumnVisible", false);
    Config().SetBool("StatusColumnVisible", true);
    SetAllViewSettings(true);
    Config().SetBool("AlwaysOnTop", false);
    MakeFrame();
    frame->SetSize(1200, 600);
    frame->Show();
    const std::vector<wxDataViewColumn*> jobs = testing->JobColumns();
    const std::vector<wxDataViewColumn*> backups = testing->BackupColumns();
    ASSERT_TRUE(RunEventLoopUntil([&] { return jobs[0]->GetWidth() > 0 && backups[0]->GetWidth() > 0; }));
    EXPECT_EQ(jobs[0]->GetWidth(), 100);
    EXPECT_EQ(jobs[5]->GetWidth(), 150);
    EXPECT_EQ(backups[1]->GetWidth(), 210);
    EXPECT_EQ(backups[0]->GetWidth(), 100);
    Texts hidden;
    for (wxDataViewColumn* column : jobs) {
        // Every job column must sort, move and centre its text horizontally.
        EXPECT_TRUE(column->IsSortable() && column->IsReorderable()) << column->GetTitle();
        EXPECT_TRUE(column->GetAlignment() & wxALIGN_CENTER_HORIZONTAL) << column->GetTitle();
        if (column->IsHidden())
            hidden.push_back(column->GetTitle());
    }
    EXPECT_EQ(hidden, Texts{"Description"}) << "a column never chosen is shown";

    // The column settings write the choice; the window applies it whatever
    // the dialog answers.
    for (const char* key : {"TitleColumnVisible", "NextBackupAtColumnVisible", "FolderColumnVisible"})
        Config().SetBool(key, false);
    Config().SetBool("DescriptionColumnVisible", true);
    wxCommandEvent manage(wxEVT_MENU);
    wxTEST_DIALOG(frame->OnManageColumns(manage), ExpectDialog<ColumnSettingsDialog>(wxID_CANCEL));
    hidden.clear();
    for (wxDataViewColumn* column : jobs) {
        if (column->IsHidden())
            hidden.push_back(column->GetTitle());
    }
    EXPECT_EQ(hidden, (Texts{"Title", "Next Backup", "Source"}));
}

TEST_F(QuorvelFrameTest, ViewSettingsShowAndHidePanesToolbarsAndTheStatusBarAndTheViewMenuFollows)
{
    MakeFrame();
    const char* const panes[] = {"MainPanel", "BackupsPanel", "Navigation", "CreateToolbar", "ManageToolbar",
                                 "BackupsToolbar"};
    // Runs the settings on, then off, then on again, so each switch is checked in both directions.
    for (const bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        SetAllViewSettings(on);
        frame->ApplyViewSettings();
        for (const char* pane : panes)
            EXPECT_EQ(testing->Panes().GetPane(pane).IsShown(), on) << pane;
        EXPECT_EQ(testing->Status().IsShown(), on);
        EXPECT_EQ(frame->HasFlag(wxSTAY_ON_TOP), on);
        EXPECT_EQ(testing->Jobs().HasFlag(wxDV_ROW_LINES), on);
        EXPECT_EQ(testing->Backups().HasFlag(wxDV_ROW_LINES), on);
        // GTK draws no stripes itself: the lists' stores do.
        for (wxDataViewCtrl* list : {&testing->Jobs(), &testing->Backups()}) {
            auto* store = dynamic_cast<StripedListStore*>(list->GetModel());
            ASSERT_NE(store, nullptr);
            EXPECT_EQ(store->IsStriped(), on);
        }
        EXPECT_TRUE(testing->Jobs().HasFlag(wxDV_HORIZ_RULES) && testing->Jobs().HasFlag(wxDV_VERT_RULES));
        EXPECT_FALSE(testing->Jobs().HasFlag(wxDV_MULTIPLE)) << "one row at a time";

        wxUpdateUIEvent update(wxID_ANY);
        // The menu's check marks are set only when the update handler runs, so it is called by
        // hand here.
        frame->OnUpdateUI(update);
        EXPECT_EQ(testing->StatusBarItem()->IsChecked(), on);
        EXPECT_EQ(testing->NavigateItem()->IsChecked(), on);
        EXPECT_EQ(testing->CreateToolbarItem()->IsChecked(), on);
    }

    // A pane closed by its own button loses its check mark.
    testing->Panes().GetPane("Navigation").Hide();
    testing->Panes().Update();
    wxUpdateUIEvent update(wxID_ANY);
    frame->OnUpdateUI(update);
    EXPECT_FALSE(testing->NavigateItem()->IsChecked());
    EXPECT_TRUE(testing->CreateToolbarItem()->IsChecked());
}

TEST_F(QuorvelFrameTest, SettingsSavedInTheDialogAreAppliedAndWrittenACancelChangesNothing)
{
    MakeFrame();
    // The settings are written but not applied. A cancel must leave the frame as it was built,
    // with the status bar hidden, and write no settings file.
    SetAllViewSettings(true);
    wxTEST_DIALOG(frame->ShowSettings(), ExpectDialog<SettingsDialog>(wxID_CANCEL));
    EXPECT_FALSE(testing->Status().IsShown()) << "nothing applied";
    EXPECT_FALSE(wxFileExists(SettingsFileParser::SettingsFilePath()));

    // OK applies the settings in memory to the window and writes the settings file.
    wxTEST_DIALOG(frame->ShowSettings(), ExpectDialog<SettingsDialog>(wxID_OK));
    EXPECT_TRUE(testing->Status().IsShown());
    EXPECT_TRUE(testing->Panes().GetPane("Navigation").IsShown());
    EXPECT_TRUE(wxFileExists(SettingsFileParser::SettingsFilePath()));
}

// The settings dialog that is open modally, found as a user sees it.
SettingsDialog* OpenSettingsDialog()
{
    // Searches the top-level windows for a settings dialog that is currently modal, or returns
    // null if none is open.
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<SettingsDialog*>(window);
        if (dialog && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

// The control of `dialog` that shows `label`, of type T.
template <class T>
T* Labelled(wxWindow* dialog, const wxString& label)
{
    // Searches `dialog` and its children for `label`; the cast gives null if the control found is
    // of another type.
    return dynamic_cast<T*>(wxWindow::FindWindowByLabel(label, dialog));
}

TEST_F(QuorvelFrameTest, ViewSettingsSavedInTheRealDialogTakeEffectAtOnceAndComeBackFromTheFile)
{
    // The system is asked nothing here.
    SettingsEffects doNothing{[](bool, wxString&) { return true; }, [](bool, wxString&) { return true; }};
    Installed<SettingsEffects> effects(doNothing);
    MakeFrame();
    SetAllViewSettings(true);
    frame->ApplyViewSettings();
    bool changed = false;
    // Unticks each labelled box, then presses the named button. If a control is missing, an
    // assertion leaves the function early, `changed` stays false, and the test stops at its own
    // assertion.
    const auto untick = [&](std::initializer_list<const char*> labels, const char* button) {
        SettingsDialog* dialog = OpenSettingsDialog();
        ASSERT_NE(dialog, nullptr);
        for (const char* label : labels) {
            auto* box = Labelled<wxCheckBox>(dialog, label);
            ASSERT_NE(box, nullptr) << label;
            box->SetValue(false);
        }
        auto* pressed = Labelled<wxButton>(dialog, button);
        ASSERT_NE(pressed, nullptr) << button;
        quorvel::test::Press(pressed);
        changed = true;
    };
    const std::initializer_list<const char*> labels = {"Stay on top of all other windows.", "Status Bar",
                                                       "Navigation", "Create"};
    // The real dialog is shown and answered from inside its loop.
    const quorvel::test::ModalOnPurpose shownForReal(quorvel::test::ModalOnPurpose::OfType<SettingsDialog>());
    // The queued call runs inside the modal loop that ShowSettings starts, so it acts on the real
    // dialog while it is open.
    frame->CallAfter([&] { untick(labels, "Cancel"); });
    frame->ShowSettings();
    ASSERT_TRUE(changed);
    EXPECT_TRUE(testing->Status().IsShown()) << "nothing applied after Cancel";
    EXPECT_FALSE(wxFileExists(SettingsFileParser::SettingsFilePath()));

    changed = false;
    frame->CallAfter([&] { untick(labels, "Save"); });
    frame->ShowSettings();
    ASSERT_TRUE(changed);
    EXPECT_FALSE(testing->Status().IsShown());
    EXPECT_FALSE(testing->Panes().GetPane("Navigation").IsShown());
    EXPECT_FALSE(frame->HasFlag(wxSTAY_ON_TOP));
    // The jobs pane, which was not unticked, keeps showing.
    EXPECT_TRUE(testing->Panes().GetPane(testing->JobsPanel()).IsShown()) << "what was left ticked stays";
    wxUpdateUIEvent update(wxID_ANY);
    frame->OnUpdateUI(update);
    EXPECT_FALSE(testing->CreateToolbarItem()->IsChecked());

    // The file holds what the dialog saved.
    SetAllViewSettings(true);
    // Every view setting was just set to true in memory. Reading false back for the unticked ones
    // shows they come from the file; the Manage toolbar was left ticked and reads true.
    SettingsFileParser::LoadSettings();
    bool shown = true;
    EXPECT_TRUE(Config().GetBool("ShowStatusBar", shown) && !shown);
    EXPECT_TRUE(Config().GetBool("ShowNavigation", shown) && !shown);
    EXPECT_TRUE(Config().GetBool("ShowManageToolbar", shown) && shown);
}

TEST_F(QuorvelFrameTest, TheRequestTimersCarryOutQueuedRequestsAndAShutDownWaitsForTheOperations)
{
    MakeFrame();
    BackupOperation record("Full Backup", MakeJob("Photos"), true);
    Engine().AddOperation(record);
    // Queues a shutdown, a create-job request and two shadow copies to delete while an operation
    // runs.
    Engine().PushShutdownRequest(ShutDownRequest);
    Engine().PushCreateJobRequest("/home/u/new");
    Engine().PushShadowCopyToDelete("/snap/1");
    Engine().PushShadowCopyToDelete("/snap/2");

    // The job editor opens for the folder of the create-job request.
    wxTEST_DIALOG(testing->SendTimer(testing->RequestTimer()), ExpectDialog<JobDialog>(wxID_CANCEL));
    wxString left;
    EXPECT_TRUE(system.Calls().empty()) << "a backup runs";
    EXPECT_FALSE(Engine().PopCreateJobRequest(left)) << "the other requests go on";

    Engine().RemoveOperation(record);
    // The create-job request was carried out at the first tick; this tick
    // only shuts down.
    testing->SendTimer(testing->RequestTimer());
    // With no operation left, the tick carries out the shutdown. Another tick makes no second
    // call, since the request was used.
    ASSERT_EQ(system.Calls().size(), 1u);
    EXPECT_EQ(system.Calls()[0].what, "ShutDown");
    testing->SendTimer(testing->RequestTimer());
    EXPECT_EQ(system.Calls().size(), 1u);

    // Each tick of the shadow-copy timer takes one path in the order they were pushed, so /snap/1
    // goes and /snap/2 is left.
    testing->SendTimer(testing->ShadowCopyTimer());
    ASSERT_TRUE(Engine().PopShadowCopyToDelete(left));
    EXPECT_EQ(left, "/snap/2") << "one shadow copy per tick";
}

TEST_F(QuorvelFrameTest, SavedLayoutsFillTheLoadMenuAndTheCurrentOneIsAppliedAndChecked)
{
    MakeFrame();
    // Records the layout of a frame built from default settings, to store under two names.
    const wxString perspective = testing->Panes().SavePerspective();
    DestroyFrame();

    Manager::Instance()->AddInterfaceManager(new InterfaceManager);
    InterfaceManager::Instance()->AddLayout("Wide", perspective);
    // GetItemLabelText strips mnemonic markers, so reading "R&D" back shows the ampersand was kept
    // as text and not used as a mnemonic.
    InterfaceManager::Instance()->AddLayout("R&D", perspective);
    Config().SetCurrentLayout("R&D");
    MakeFrame();

    wxMenu& load = testing->LoadMenu();
    ASSERT_EQ(load.GetMenuItemCount(), 2u);
    EXPECT_EQ(load.FindItemByPosition(0)->GetItemLabelText(), "Wide");
    EXPECT_EQ(load.FindItemByPosition(1)->GetItemLabelText(), "R&D");
    wxUpdateUIEvent update(wxID_ANY);
    frame->OnUpdateUI(update);
    EXPECT_FALSE(load.FindItemByPosition(0)->IsChecked());
    EXPECT_TRUE(load.FindItemByPosition(1)->IsChecked());

    // Choosing a layout from the Load menu makes it the current one; the check mark moves at the
    // next update.
    testing->Command(load.FindItemByPosition(0)->GetId());
    EXPECT_EQ(Config().GetCurrentLayout(), "Wide");
    frame->OnUpdateUI(update);
    EXPECT_TRUE(load.FindItemByPosition(0)->IsChecked());

    // Deleting a layout removes its menu item. The current layout was the deleted one, so no
    // remaining item is checked.
    InterfaceManager::Instance()->DeleteLayout("Wide");
    ASSERT_EQ(load.GetMenuItemCount(), 1u);
    frame->OnUpdateUI(update);
    EXPECT_FALSE(load.FindItemByPosition(0)->IsChecked()) << "the current layout was deleted";
}

TEST_F(QuorvelFrameTest, TheRequestTimerOpensTheSnapshotViewAndTheJobEditorOfQueuedRequests)
{
    RecordingRequestPrompts prompts;
    Installed<RequestPrompts> promptsInstalled(prompts);
    MakeFrame();
    // Root() names a folder; viewing a snapshot asks for a file, so the prompt explains this
    // instead of opening a view.
    Engine().PushViewSnapshotRequest(Root());
    Engine().PushCreateJobRequest(Root());

    wxTEST_DIALOG(testing->SendTimer(testing->RequestTimer()), ExpectDialog<JobDialog>(wxID_CANCEL));
    EXPECT_EQ(prompts.messages, Texts{"Quorvel can only view snapshots of files. Please select a file."});
    EXPECT_TRUE(JobManager::Instance()->GetJobs().empty()) << "the editor was cancelled";

    // While the catalogues load, a queued view request is kept, not answered. Once loading ends,
    // the next tick answers it, as the second message shows.
    frame->SetCataloguesLoading(true);
    Engine().PushViewSnapshotRequest(Root());
    testing->SendTimer(testing->RequestTimer());
    EXPECT_EQ(prompts.messages.size(), 1u) << "views wait while the catalogues load";
    frame->SetCataloguesLoading(false);
    testing->SendTimer(testing->RequestTimer());
    EXPECT_EQ(prompts.messages.size(), 2u);
}

TEST_F(QuorvelFrameTest, MinimizeToTrayHidesTheWindowOnlyWhereANotificationAreaCanBringItBack)
{
    // The display has no notification area of its own, so the fake one decides whether one exists.
    ASSERT_FALSE(wxTaskBarIcon::IsAvailable()) << "the tests' display has no notification area of its own";
    for (const bool withNotificationArea : {true, false}) {
        SCOPED_TRACE(withNotificationArea ? "with a notification area" : "without one");
        std::unique_ptr<quorvel::test::FakeNotificationArea> area;
        if (withNotificationArea) {
            area = std::make_unique<quorvel::test::FakeNotificationArea>();
            ASSERT_TRUE(area->IsInPlace());
        }
        // A frame that records its minimise requests; each round destroys it at the end.
        auto* minimizing = new MinimizeRecordingFrame;
        frame = minimizing;
        testing.reset(new QuorvelFrameTesting(*frame));
        frame->Show();

        // With a notification area the window hides without minimising. Without one, it is
        // minimised once and stays shown.
        testing->Command(AppFrame::ID_MINIMIZE_TO_TRAY);
        if (withNotificationArea) {
            EXPECT_FALSE(frame->IsShown());
            EXPECT_TRUE(minimizing->iconized.empty());
        } else {
            // Minimised, never hidden: nothing else could bring it back.
            EXPECT_TRUE(frame->IsShown());
            EXPECT_EQ(minimizing->iconized, std::vector<bool>{true});
        }
        DestroyFrame();
    }
}

// A floating pane lives in a window of its own: it hides with the main
// window (as Minimize to Tray hides it where a notification area can bring
// it back) and comes back with it, also when the panes are laid out again
// while the main window is hidden.
TEST_F(QuorvelFrameTest, AFloatingPaneHidesAndShowsWithTheMainWindow)
{
    for (const char* pane : {"ShowNavigation", "ShowJobsManager", "ShowBackupsManager"})
        Config().SetBool(pane, true);
    MakeFrame();
    frame->Show();
    wxAuiPaneInfo& navigation = testing->Panes().GetPane("Navigation");
    // Floating the pane and updating the manager gives it a window of its own, reachable through
    // the pane's frame member.
    navigation.Float().Show();
    testing->Panes().Update();
    ASSERT_NE(navigation.frame, nullptr);
    wxWindow& floating = *navigation.frame;
    ASSERT_TRUE(RunEventLoopUntil([&] { return floating.IsShownOnScreen(); }));

    frame->Hide();
    EXPECT_TRUE(RunEventLoopUntil([&] { return !floating.IsShown(); })) << "left alone on the desktop";
    // Laying out the panes again while the main window is hidden must not bring the floating
    // window back on its own.
    frame->ApplyViewSettings();
    DrainEventLoop();
    ASSERT_TRUE(testing->Panes().GetPane("Navigation").IsShown());
    EXPECT_FALSE(floating.IsShown()) << "shown again by a new layout";

    // As the notification area's icon brings the window back.
    frame->Show();
    EXPECT_TRUE(RunEventLoopUntil([&] { return floating.IsShownOnScreen(); }));
    EXPECT_TRUE(testing->Panes().GetPane("Navigation").IsFloating());
}

// The request timer ticks while the window is hidden (as it is after a
// start without the splash screen): a queued request is carried out all the
// same.
TEST_F(QuorvelFrameTest, AHiddenWindowStillCarriesOutQueuedRequests)
{
    MakeFrame();
    ASSERT_FALSE(frame->IsShown());
    Engine().PushShutdownRequest(ShutDownRequest);
    // A real event loop lets the request timer tick by itself. The shutdown request is carried out
    // while the window stays hidden.
    ASSERT_TRUE(RunEventLoopUntil([&] { return !system.Calls().empty(); }));
    EXPECT_EQ(system.Calls()[0].what, "ShutDown");
    EXPECT_FALSE(frame->IsShown());
}

TEST_F(QuorvelFrameTest, EveryAcceleratorIsItsOwnKeyAndReachesACommandOfTheMenus)
{
    MakeFrame();
    const std::vector<wxAcceleratorEntry> entries = QuorvelFrameTesting::Accelerators();
    // 22 entries, each with a distinct pair of modifier and key, and each command present in the
    // menu bar.
    EXPECT_EQ(entries.size(), 22u);
    std::set<std::pair<int, int>> keys;
    for (const wxAcceleratorEntry& entry : entries) {
        SCOPED_TRACE(entry.ToString());
        EXPECT_TRUE(keys.insert({entry.GetFlags(), entry.GetKeyCode()}).second) << "used twice";
        EXPECT_NE(frame->GetMenuBar()->FindItem(entry.GetCommand()), nullptr);
    }
    EXPECT_EQ(keys.count({wxACCEL_CTRL, WXK_F1}), 1u) << "the user's guide also on Ctrl+F1";
}
