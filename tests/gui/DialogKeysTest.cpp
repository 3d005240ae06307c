// Every dialog and window of the program takes the keyboard when it opens,
// with a sensible control holding it, and Escape typed on the display's
// keyboard does what its Cancel or Close does: while the user worked in the
// main window before, as in the program.

#include "DialogTesting.h"
#include "DisplayKeyboard.h"
#include "WindowCommands.h"
#include "WindowManagerDisplay.h"

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/checklst.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/richmsgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/weakref.h>

#include "core/ConfigManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/BackupDays.h"
#include "gui/ModalDialogActivation.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/AvailableBackupsDialog.h"
#include "gui/dialogs/BackupNotesDialog.h"
#include "gui/dialogs/BackupSelectorDialog.h"
#include "gui/dialogs/ColumnSettingsDialog.h"
#include "gui/dialogs/ImportExportDialog.h"
#include "gui/dialogs/LayoutsDialog.h"
#include "gui/dialogs/LogDialog.h"
#include "gui/dialogs/LogListDialog.h"
#include "gui/dialogs/NotificationsDialog.h"
#include "gui/dialogs/SettingsDialog.h"
#include "gui/dialogs/UserQuestionDialogs.h"
#include "gui/editors/BackupActionDialog.h"
#include "gui/editors/JobDialog.h"
#include "gui/editors/SchedulesDialog.h"
#include "jobs/Job.h"
#include "support/DisplayFocus.h"
#include "support/EventLoop.h"

using quorvel::test::DisplayKeyboard;
using quorvel::test::NameOf;
using quorvel::test::RunEventLoopUntil;

namespace {

// The first control of type T in the dialog, at any depth.
template <class T>
std::function<wxWindow*(wxWindow*)> The()
{
    return [](wxWindow* dialog) -> wxWindow* { return quorvel::test::FindChild<T>(dialog); };
}

// The button labelled `label`.
std::function<wxWindow*(wxWindow*)> Button(const wxString& label)
{
    return [label](wxWindow* dialog) -> wxWindow* {
        std::vector<wxWindow*> pending{dialog};
        while (!pending.empty()) {
            wxWindow* window = pending.back();
            pending.pop_back();
            auto* button = dynamic_cast<wxButton*>(window);
            if (button && button->GetLabelText() == label)
                return button;
            for (wxWindow* child : window->GetChildren())
                pending.push_back(child);
        }
        return nullptr;
    };
}

// The job editor's title field.
class TitledJobDialog : public JobDialog {
public:
    using JobDialog::JobDialog;
    using JobDialogBase::m_titleText;
};

std::function<wxWindow*(wxWindow*)> TheJobTitle()
{
    return [](wxWindow* dialog) -> wxWindow* { return static_cast<TitledJobDialog*>(dialog)->m_titleText; };
}

wxDateTime At(int year, wxDateTime::Month month, int day, int hour = 12)
{
    return wxDateTime(day, month, year, hour);
}

// How one dialog opens and what Escape does to it.
struct Opening {
    const char* name;
    std::function<wxDialog*()> open;
    // The control that is to hold the keyboard when the dialog opens.
    std::function<wxWindow*(wxWindow*)> sensible;
    // A modal dialog: what Escape ends it with. A modeless one (0): Escape
    // hides or closes it.
    int escaped;
};

class DialogKeysKeyboard : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The user works in the main window when a dialog opens.
        mainWindow = new wxFrame(nullptr, wxID_ANY, "Quorvel");
        new wxButton(mainWindow, wxID_ANY, "Main");
        mainWindow->Show();
        ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*mainWindow));
        backups = {
            {At(2016, wxDateTime::May, 1, 9), {"/dest/Quorvel/Docs/_fDocs_2016-05-01-09-00-00.zip", "Full"}},
            {At(2016, wxDateTime::May, 3, 9), {"/dest/Quorvel/Docs/_iDocs_2016-05-03-09-00-00.zip", "Incremental"}},
        };
        job.SetTitle("Docs");
        schedule.SetTitle("Nightly");
        schedules = {schedule};
        titles.Add("Docs");
        Manager::Instance()->GetConfigManager()->SetString("LogsFolder", Root() + "Logs");
    }

    void TearDown() override
    {
        mainWindow->Destroy();
        quorvel::test::DrainEventLoop();
        DialogTest::TearDown();
    }

    // The dialog is the active window with the keyboard on its sensible
    // control.
    static void ExpectKeyboardOnItsControl(wxDialog& dialog, const Opening& opening)
    {
        wxWindow* const sensible = opening.sensible(&dialog);
        ASSERT_NE(sensible, nullptr);
        EXPECT_TRUE(RunEventLoopUntil([&] { return dialog.IsActive() && wxWindow::FindFocus() == sensible; }))
            << "active " << dialog.IsActive() << ", the keyboard on " << NameOf(wxWindow::FindFocus())
            << " instead of " << NameOf(sensible);
    }

    void Run(const Opening& opening)
    {
        SCOPED_TRACE(opening.name);
        DisplayKeyboard keyboard;
        wxWeakRef<wxDialog> dialog(opening.open());
        if (opening.escaped) {
            const int result = quorvel::test::RunModal(*dialog, [&] {
                ExpectKeyboardOnItsControl(*dialog, opening);
                keyboard.TypeClosing(WXK_ESCAPE);
                EXPECT_TRUE(RunEventLoopUntil([&] { return !dialog->IsModal(); })) << "Escape left it open";
            });
            EXPECT_EQ(result, opening.escaped);
        } else {
            dialog->Show();
            ExpectKeyboardOnItsControl(*dialog, opening);
            keyboard.TypeClosing(WXK_ESCAPE);
            EXPECT_TRUE(RunEventLoopUntil([&] { return !dialog || !dialog->IsShown(); }))
                << "Escape left the window open";
        }
        if (dialog)
            dialog->Destroy();
        quorvel::test::DrainEventLoop();
    }

    // Every dialog of the program in turn.
    void RunEveryOpening();

    wxFrame* mainWindow = nullptr;
    // What the dialogs show.
    BackupCatalogue backups;
    Job job;
    Schedule schedule;
    std::vector<Schedule> schedules;
    wxArrayString titles;
    wxArrayInt picked;
};

}  // namespace

void DialogKeysKeyboard::RunEveryOpening()
{
    const Opening openings[] = {
        {"day picker",
         [&] { return new BackupSelectorDialog(nullptr, BackupDays::DatesOf(backups), false); },
         The<wxGenericCalendarCtrl>(), wxID_CANCEL},
        {"backups of a day",
         [&] { return new AvailableBackupsDialog(nullptr, &backups, At(2016, wxDateTime::May, 1), false); },
         The<wxDataViewCtrl>(), wxID_CANCEL},
        {"backup note", [] { return new BackupNotesDialog(nullptr, "Backup Note", "A note"); },
         The<wxTextCtrl>(), wxID_CANCEL},
        {"columns", [] { return new ColumnSettingsDialog(nullptr); }, The<wxCheckListBox>(), wxID_CANCEL},
        {"import", [&] { return new ImportExportDialog(nullptr, titles, &picked, true); }, The<wxCheckListBox>(),
         wxID_CANCEL},
        {"layouts", [] { return new LayoutsDialog(nullptr); }, The<wxListBox>(), wxID_CANCEL},
        {"settings", [] { return new SettingsDialog(nullptr); }, The<wxListView>(), wxID_CANCEL},
        {"job editor", [&] { return new TitledJobDialog(nullptr, &job, false); }, TheJobTitle(), wxID_CANCEL},
        {"job editor on its Schedules page",
         [&] {
             auto* editor = new JobDialog(nullptr, &job, false);
             editor->SelectPage(1);
             return editor;
         },
         The<wxListView>(), wxID_CANCEL},
        {"schedule editor", [&] { return new SchedulesDialog(nullptr, &schedule, false, &schedules); },
         The<wxListView>(), wxID_CANCEL},
        {"backup action", [&] { return new BackupActionDialog(nullptr, "Pre-Backup Action", &job, wxString()); },
         The<wxRadioBox>(), wxID_CANCEL},
        {"about", [] { return new AboutDialog(nullptr); }, Button("Ok"), wxID_OK},
        {"question",
         [] { return UserQuestionDialogs::NewQuestionDialog(nullptr, "Create Full Backup?", "Confirm Selection:"); },
         Button("Yes"), wxID_NO},
        {"text", [] { return new wxTextEntryDialog(nullptr, "New title:", "Rename Job", "Docs"); },
         The<wxTextCtrl>(), wxID_CANCEL},
        {"live log", [] { return new LogDialog(nullptr, "Docs: Full Backup Creation"); }, The<wxListCtrl>(), 0},
        {"past operations", [&] { return new LogListDialog(nullptr, job); }, The<wxDataViewCtrl>(), 0},
        {"notifications",
         [] { return new NotificationsDialog(nullptr, Manager::Instance()->GetLogger()->GetNotifications()); },
         The<wxListCtrl>(), 0},
    };
    // As the program has it for its whole run.
    const ModalDialogActivation activation;
    for (const Opening& opening : openings)
        Run(opening);
}

TEST_F(DialogKeysKeyboard, EveryDialogTakesTheKeyboardOnOpeningAndEscapeDoesWhatItsCancelDoes)
{
    RunEveryOpening();
}

// A window manager activates the windows as they appear: the dialogs' own
// asking comes on top of it.
TEST_F(DialogKeysKeyboard, UnderAWindowManagerEveryDialogTakesTheKeyboardOnOpeningAndEscapeDoesWhatItsCancelDoes)
{
    if (quorvel::test::RanUnderWindowManager())
        return;
    RunEveryOpening();
}
