// The job a command changes stays the selected job: after Edit Job and
// Save, Rename, Enable, Disable and Duplicate (then the copy), in every view
// and sort order, the job list shows that job's row selected, the status bar
// and the backups list show that job, and the next command acts on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <wx/dataview.h>
#include <wx/filename.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include "FrameCommandsTest.h"
#include "JobEditorExpectations.h"
#include "PopupFrame.h"
#include "QuestionExpectations.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "gui/StripedListStore.h"
#include "core/ui/PopupMenus.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "jobs/ScheduleTestSupport.h"
#include "support/EventLoop.h"

using quorvel::test::ExpectJobEditorSaved;
using quorvel::test::ExpectTextEntry;
using quorvel::test::JobEditorControls;
using quorvel::test::RunEventLoopUntil;
using Texts = std::vector<wxString>;

namespace {

wxString Joined(const Texts& texts)
{
    wxString joined;
    for (const wxString& text : texts)
        joined << (joined.empty() ? "" : ", ") << text;
    return joined;
}

JobManager& Jobs()
{
    return *Manager::Instance()->GetJobManager();
}

class SelectionFrame : public quorvel::test::PopupFrame {
public:
    using AppFrame::m_navigationTree;
    using AppFrame::m_statusBar;

    // A click on the row: it becomes the current and the selected one, and
    // the list tells the window.
    void Click(int row)
    {
        const wxDataViewItem item = m_jobsList->RowToItem(row);
        m_jobsList->SetCurrentItem(item);
        Select(m_jobsList, row);
    }

    // Shows the jobs of the navigation tree's item of that text, as a click
    // on it does (again, when it is the selected item).
    void ShowView(const wxString& text)
    {
        wxTreeItemIdValue cookie;
        const wxTreeItemId root = m_navigationTree->GetRootItem();
        for (wxTreeItemId item = m_navigationTree->GetFirstChild(root, cookie); item.IsOk();
             item = m_navigationTree->GetNextChild(root, cookie)) {
            if (m_navigationTree->GetItemText(item) != text)
                continue;
            m_navigationTree->SelectItem(item);
            wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, m_navigationTree, item);
            m_navigationTree->ProcessWindowEvent(activated);
            return;
        }
        ADD_FAILURE() << "no view " << text;
    }

    // Sorts the job list by the column as a click on its header does; -1
    // takes the sorting away, for the rows shown from then on.
    void SortBy(int column, bool ascending)
    {
        if (column < 0) {
            if (wxDataViewColumn* sorting = m_jobsList->GetSortingColumn())
                sorting->UnsetAsSortKey();
            return;
        }
        m_jobsList->GetColumn(static_cast<unsigned>(column))->SetSortOrder(ascending);
        m_jobsList->GetModel()->Resort();
    }

    // The Title cells from the top, in the order the list shows them.
    Texts TitlesShown() const
    {
        const auto& store = static_cast<const StripedListStore&>(*m_jobsList->GetStore());
        Texts titles(static_cast<size_t>(m_jobsList->GetItemCount()));
        for (int row = 0; row < m_jobsList->GetItemCount(); ++row) {
            const unsigned place = store.ShownPlace(m_jobsList->RowToItem(row));
            if (place < titles.size())
                titles[place] = m_jobsList->GetTextValue(row, 0);
        }
        return titles;
    }

    wxString SelectedTitle() const
    {
        const int row = m_jobsList->GetSelectedRow();
        return row == wxNOT_FOUND ? wxString() : m_jobsList->GetTextValue(row, 0);
    }
    wxString CurrentTitle() const
    {
        const wxDataViewItem current = m_jobsList->GetCurrentItem();
        return current.IsOk() ? m_jobsList->GetTextValue(m_jobsList->ItemToRow(current), 0) : wxString();
    }
    // The archives the backups list shows, top to bottom.
    Texts ShownArchives() const
    {
        Texts archives;
        for (int row = 0; row < m_backupsList->GetItemCount(); ++row)
            archives.push_back(m_backupsList->GetTextValue(row, 2));
        return archives;
    }
};

// A command on the selected job, and the title of the job it leaves
// selected.
struct Command {
    const char* name;
    std::function<void(SelectionFrame&)> run;
    const char* selected;
    // Shows the job it works on in this view besides All Jobs.
    const char* view;
    // Sorted by this column, the job's row moves.
    int sortColumn;
    bool ascending;
};

class QuorvelFrameSelectionTest : public quorvel::test::FrameCommandsTest<SelectionFrame> {
protected:
    void SetUp() override
    {
        FrameCommandsTest::SetUp();
        Manager::Instance()->GetConfigManager()->SetBool("AskBackupCreate", false);
        frame->SetSize(900, 600);
        frame->Show();
    }

    // Alpha, Beta and Gamma, scheduled, with 1, 2 and 3 backups (in their
    // catalogues, which showing all jobs reads again); all disabled for a
    // command shown in the Disabled view. The view shown, the
    // list sorted as the command asks when `sorted`, Beta's row clicked.
    void Start(const Command& command, const wxString& view, bool sorted)
    {
        for (const Job& job : Jobs().GetJobs())
            Jobs().DeleteJob(-1, job);
        launcher.starts.clear();
        // The editor saves a job only with a destination that is there.
        ASSERT_TRUE(wxFileName::Mkdir(PathOf("backups"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        int backups = 0;
        for (const char* title : {"Alpha", "Beta", "Gamma"}) {
            const Job job = List(title, true);
            ++backups;
            if (!catalogued) {
                ASSERT_NO_FATAL_FAILURE(Catalogue(job, backups));
            }
        }
        catalogued = true;
        if (wxString(command.view) == "Disabled") {
            Jobs().ForEachListedJob([](Job& job) {
                job.GetSchedules().front().SetEnabled(false);
                job.SetStatus(JobStatusDisabled);
            });
        }
        BackupEngine::LoadBackupCatalogue();
        frame->SortBy(sorted ? command.sortColumn : -1, command.ascending);
        frame->ShowView(view);
        const int beta = frame->FindJobRow("Beta");
        ASSERT_GE(beta, 0);
        frame->Click(beta);
        ASSERT_EQ(frame->CurrentTitle(), "Beta");
        ASSERT_TRUE(RunEventLoopUntil([&] { return frame->ShownArchives().size() == 2; }));
    }

    // Empty archives in the job's backup folder, in its catalogue file.
    static void Catalogue(const Job& job, int count)
    {
        const wxString folder = job.GetBackupFolder();
        ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        for (int made = 1; made <= count; ++made) {
            const wxString archive = wxString::Format("%s%s_%d.zip", folder, job.GetTitle(), made);
            quorvel::test::WriteBytes(archive, "");
            ASSERT_TRUE(BackupEngine::AppendBackupsListEntry(job, archive, "Full",
                                                             wxDateTime(made, wxDateTime::Mar, 2016, 9, 0, 0)));
        }
    }

    // The selected job is `title` in the list, the status bar and the
    // backups list, and Create Full Backup backs it up.
    void ExpectSelected(const wxString& title)
    {
        ASSERT_EQ(frame->SelectedTitle().utf8_string(), title.utf8_string());
        EXPECT_EQ(frame->CurrentTitle().utf8_string(), title.utf8_string())
            << "the keyboard goes on from the selected row";
        const Job listed = Jobs().FindJobByTitle(title);
        Texts archives;
        for (const auto& [created, entry] : listed.GetBackups())
            archives.push_back(entry.first);
        const wxString available =
            archives.empty() ? wxString("No Backups Available") : wxString::Format("%d", int(archives.size()));
        const wxString status = "Status: " + Job::StatusToString(listed.GetStatus());
        EXPECT_TRUE(RunEventLoopUntil([&] {
            return frame->ShownArchives() == archives && frame->m_statusBar->GetStatusText(0) == status &&
                   frame->m_statusBar->GetStatusText(3) == "Backups Available: " + available;
        })) << Joined(frame->ShownArchives()) << ", " << frame->m_statusBar->GetStatusText(0);

        frame->Command(frame, AppFrame::ID_CREATE_FULL_BACKUP);
        ASSERT_EQ(launcher.starts.size(), 1u);
        EXPECT_EQ(launcher.starts.front().job.GetTitle(), title) << "the next command acts on it";
    }

    bool catalogued = false;
};

Schedule NightlySchedule()
{
    Schedule nightly;
    nightly.SetTitle("Nightly");
    nightly.SetEnabled(true);
    nightly.full = quorvel::test::Daily({2, 0, 0});
    return nightly;
}

// Each command in each view, sorted or not, is a test of its own, so that a
// case that fails ends its test within the wait limit and is named alone.
const Command& CommandNamed(const std::string& name)
{
    static const Command commands[] = {
        {"EditJobAndSave",
         [](SelectionFrame& window) {
             wxTEST_DIALOG(window.Command(&window, AppFrame::ID_EDIT_JOB), ExpectJobEditorSaved([](JobDialog& editor) {
                               (editor.*JobEditorControls::description)->SetValue("Zz last of all");
                           }));
         },
         "Beta", "Scheduled", MainWindowView::DescriptionColumn, true},
        {"Rename",
         [](SelectionFrame& window) {
             wxTEST_DIALOG(window.Command(&window, AppFrame::ID_RENAME_JOB), ExpectTextEntry("Zeta"));
         },
         "Zeta", "Scheduled", MainWindowView::TitleColumn, true},
        {"Enable",
         [](SelectionFrame& window) {
             wxTEST_DIALOG(window.RightClick(window.m_jobsList, window.m_jobsList->GetSelectedRow(),
                                             PopupCommand::EnableJob),
                           ExpectJobEditorSaved([](JobDialog& editor) {
                               Schedule nightly = NightlySchedule();
                               editor.AppendSchedule(nightly);
                           }));
         },
         "Beta", "Disabled", MainWindowView::StatusColumn, true},
        {"Disable",
         [](SelectionFrame& window) {
             window.RightClick(window.m_jobsList, window.m_jobsList->GetSelectedRow(), PopupCommand::DisableJob);
         },
         "Beta", "Scheduled", MainWindowView::StatusColumn, false},
        {"Duplicate",
         [](SelectionFrame& window) { window.Command(&window, AppFrame::ID_DUPLICATE_JOB); },
         "Beta - Copy", "Scheduled", MainWindowView::TitleColumn, true},
    };
    for (const Command& command : commands) {
        if (name == command.name)
            return command;
    }
    throw std::invalid_argument("no command " + name);
}

// A command, the view it runs in (All Jobs, or the one that shows its job
// besides) and whether the list is sorted as the command asks.
struct SelectionCase {
    std::string command;
    bool inAllJobs;
    bool sorted;
};

// As CTest names the case.
void PrintTo(const SelectionCase& each, std::ostream* out)
{
    *out << each.command << (each.inAllJobs ? " in All Jobs" : " in its view") << (each.sorted ? ", sorted" : "");
}

std::vector<SelectionCase> SelectionCases()
{
    std::vector<SelectionCase> cases;
    for (const char* command : {"EditJobAndSave", "Rename", "Enable", "Disable", "Duplicate"}) {
        for (const bool inAllJobs : {true, false}) {
            for (const bool sorted : {false, true})
                cases.push_back({command, inAllJobs, sorted});
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<SelectionCase>& info)
{
    return info.param.command + (info.param.inAllJobs ? "_InAllJobs" : "_InItsView") +
           (info.param.sorted ? "_Sorted" : "_Unsorted");
}

class QuorvelFrameSelectionAfterCommandTest : public QuorvelFrameSelectionTest,
                                              public ::testing::WithParamInterface<SelectionCase> {};

}  // namespace

TEST_P(QuorvelFrameSelectionAfterCommandTest, TheJobTheCommandChangedStaysSelected)
{
    const Command& command = CommandNamed(GetParam().command);
    const bool sorted = GetParam().sorted;
    ASSERT_NO_FATAL_FAILURE(Start(command, GetParam().inAllJobs ? "All Jobs" : command.view, sorted));
    const Texts before = frame->TitlesShown();
    command.run(*frame);
    if (sorted) {
        const Texts after = frame->TitlesShown();
        const auto place = [](const Texts& titles, const wxString& wanted) {
            return std::find(titles.begin(), titles.end(), wanted) - titles.begin();
        };
        EXPECT_NE(place(after, command.selected), place(before, "Beta")) << "the row moved: " << Joined(after);
    }
    ExpectSelected(command.selected);
}

INSTANTIATE_TEST_SUITE_P(EveryCommandViewAndSortOrder, QuorvelFrameSelectionAfterCommandTest,
                         ::testing::ValuesIn(SelectionCases()), CaseName);

// A view that shows no job selected leaves no backups in the backups list:
// a restore from a row left there would run for no job at all.
TEST_F(QuorvelFrameSelectionTest, AViewWithoutASelectedJobShowsNoBackups)
{
    const Command beta{"", nullptr, "Beta", "Scheduled", -1, true};
    for (const char* view : {"Disabled", "Failed", "All Jobs"}) {
        SCOPED_TRACE(view);
        ASSERT_NO_FATAL_FAILURE(Start(beta, "All Jobs", false));
        frame->ShowView(view);
        EXPECT_EQ(frame->SelectedTitle(), "");
        EXPECT_TRUE(frame->ShownArchives().empty()) << Joined(frame->ShownArchives());
    }
}

// Renamed, or given another title in the editor, a job lists the backups of
// its new title (none), as after a restart, and those of its old title again
// when it takes that title back.
TEST_F(QuorvelFrameSelectionTest, AJobGivenAnotherTitleListsTheBackupsOfThatTitle)
{
    const Command beta{"", nullptr, "Beta", "Scheduled", -1, true};
    const auto rename = [this](const char* title) {
        wxTEST_DIALOG(frame->Command(frame, AppFrame::ID_RENAME_JOB), ExpectTextEntry(title));
    };
    const auto retitle = [this](const char* title) {
        wxTEST_DIALOG(frame->Command(frame, AppFrame::ID_EDIT_JOB), ExpectJobEditorSaved([title](JobDialog& editor) {
                          (editor.*JobEditorControls::title)->SetValue(title);
                      }));
    };
    const struct {
        const char* what;
        std::function<void(const char*)> give;
    } ways[] = {{"renamed", rename}, {"retitled in the editor", retitle}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_NO_FATAL_FAILURE(Start(beta, "All Jobs", false));
        const Texts betas = frame->ShownArchives();
        way.give("Zeta");
        ASSERT_EQ(frame->SelectedTitle(), "Zeta");
        EXPECT_TRUE(Jobs().FindJobByTitle("Zeta").GetBackups().empty());
        EXPECT_TRUE(RunEventLoopUntil([&] {
            return frame->ShownArchives().empty() &&
                   frame->m_statusBar->GetStatusText(3) == "Backups Available: No Backups Available";
        })) << Joined(frame->ShownArchives());
        // Shown anew, the list says the same.
        frame->ShowView("All Jobs");
        frame->Click(frame->FindJobRow("Zeta"));
        EXPECT_TRUE(RunEventLoopUntil([&] { return frame->m_statusBar->GetStatusText(0).StartsWith("Status: "); }));
        EXPECT_TRUE(frame->ShownArchives().empty()) << Joined(frame->ShownArchives());

        way.give("Beta");
        EXPECT_TRUE(RunEventLoopUntil([&] { return frame->ShownArchives() == betas; }))
            << Joined(frame->ShownArchives());
    }
}

// Refresh shows every job anew: the job selected before stays selected,
// found again by its title where its row now is (not at the row it had in
// the view shown before), with its backups listed, by the Edit menu as by
// the job list's own menu, sorted or not.
TEST_F(QuorvelFrameSelectionTest, RefreshKeepsTheSelectedJobAndItsBackups)
{
    const Command beta{"", nullptr, "Beta", "Scheduled", MainWindowView::TitleColumn, false};
    const struct {
        const char* what;
        const char* view;
        bool sorted;
        std::function<void(SelectionFrame&)> refresh;
    } cases[] = {
        {"by the Edit menu", "All Jobs", false,
         [](SelectionFrame& window) { window.Command(&window, window.EditMenuItem("Refresh")); }},
        {"by the job list's menu, from a view without the job before it", "Scheduled", false,
         [](SelectionFrame& window) {
             window.RightClick(window.m_jobsList, window.m_jobsList->GetSelectedRow(), PopupCommand::Refresh);
         }},
        {"by the Edit menu, sorted, from a view without the job before it", "Scheduled", true,
         [](SelectionFrame& window) { window.Command(&window, window.EditMenuItem("Refresh")); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        ASSERT_NO_FATAL_FAILURE(Start(beta, "All Jobs", each.sorted));
        // Alpha failed: the Scheduled view shows Beta in Alpha's row.
        Jobs().ForEachListedJob([](Job& job) {
            if (job.GetTitle() == "Alpha")
                job.SetStatus(JobStatusFailed);
        });
        frame->ShowView(each.view);
        frame->Click(frame->FindJobRow("Beta"));
        ASSERT_TRUE(RunEventLoopUntil([&] { return frame->ShownArchives().size() == 2; }));
        const int rowBefore = frame->FindJobRow("Beta");

        each.refresh(*frame);
        EXPECT_EQ(frame->TitlesShown().size(), 3u);
        if (wxString(each.view) != "All Jobs") {
            EXPECT_NE(frame->FindJobRow("Beta"), rowBefore) << "the row moved";
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSelected("Beta"));
        launcher.starts.clear();
    }
}
