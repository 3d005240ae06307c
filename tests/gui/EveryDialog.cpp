/*
 * Builds the list of dialogs the tests open. Each entry has a name, a function that creates the
 * dialog, a function that finds one control in it, and an integer that is wxID_CANCEL for most
 * entries and wxID_OK, wxID_NO or 0 for the others. SampleDialogContents fills sample backups, a
 * schedule, a job and titles in its constructor for the makers to use. A control is found in one
 * of three ways: by type through FindChild, by a button's label through a walk over the child
 * windows, or as an editor's title field reached through a subclass that makes it public.
 */
#include "EveryDialog.h"

#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/checklst.h>
#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/richmsgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "WindowCommands.h"
#include "core/Logger.h"
#include "core/Manager.h"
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
#include "jobs/ScheduleTestSupport.h"

namespace quorvel::test {

namespace {

// The first control of type T in the dialog, at any depth.
template <class T>
std::function<wxWindow*(wxWindow*)> The()
{
    // The type is fixed when the opening is listed, but the search only runs once the dialog
    // exists.
    return [](wxWindow* dialog) -> wxWindow* { return FindChild<T>(dialog); };
}

// The button labelled `label`.
std::function<wxWindow*(wxWindow*)> Button(const wxString& label)
{
    // The label is captured by value because the returned function outlives this call.
    return [label](wxWindow* dialog) -> wxWindow* {
        // Searches with a stack, starting with the dialog itself. Children are pushed in order and
        // popped from the back, so each window's last child is searched first.
        std::vector<wxWindow*> pending{dialog};
        while (!pending.empty()) {
            wxWindow* window = pending.back();
            pending.pop_back();
            auto* button = dynamic_cast<wxButton*>(window);
            // GetLabelText drops mnemonic markers, so "Ok" also matches a label that is written
            // with an ampersand.
            if (button && button->GetLabelText() == label)
                return button;
            for (wxWindow* child : window->GetChildren())
                pending.push_back(child);
        }
        // Returns nullptr when no button in the dialog has that label.
        return nullptr;
    };
}

// The title fields of the job and schedule editors.
class TitledJobDialog : public JobDialog {
public:
    using JobDialog::JobDialog;
    using JobDialogBase::m_titleText;
};

class TitledSchedulesDialog : public SchedulesDialog {
public:
    using SchedulesDialog::SchedulesDialog;
    using SchedulesDialogBase::m_titleText;
};

template <class Titled>
std::function<wxWindow*(wxWindow*)> TheTitle()
{
    // The dialog must have been created as a Titled, because static_cast does not check the type.
    // Each use in EveryOpening pairs it with a maker of that type.
    return [](wxWindow* dialog) -> wxWindow* { return static_cast<Titled*>(dialog)->m_titleText; };
}

wxDateTime At(int year, wxDateTime::Month month, int day, int hour = 12)
{
    // Minutes and seconds are zero, and the hour defaults to noon: At(2016, wxDateTime::May, 1) is
    // noon on 1 May 2016.
    return wxDateTime(day, month, year, hour);
}

// Each kind of backup scheduled in another way, so that each group of
// controls of the schedule editor's pages is in use.
Schedule EveryKindScheduled()
{
    Schedule schedule;
    schedule.SetTitle("Nightly");
    schedule.SetDescription("Every night");
    schedule.full = Daily({22, 0, 0});
    schedule.incremental = CertainDays({"Monday", "Friday"}, {8, 0, 0}, {2, 0, 0});
    schedule.differential = Weekly("Sunday", {9, 0, 0});
    return schedule;
}

}  // namespace

SampleDialogContents::SampleDialogContents()
{
    // The two backups fall on different days, 1 and 3 May, so the day picker has more than one
    // date to offer.
    backups = {
        {At(2016, wxDateTime::May, 1, 9), {"/dest/Quorvel/Docs/_fDocs_2016-05-01-09-00-00.zip", "Full"}},
        {At(2016, wxDateTime::May, 3, 9), {"/dest/Quorvel/Docs/_iDocs_2016-05-03-09-00-00.zip", "Incremental"}},
    };
    schedule = EveryKindScheduled();
    // schedules holds a copy of schedule, and the schedule editor is given both.
    schedules = {schedule};
    job.SetTitle("Docs");
    job.AddSchedule(schedule);
    job.EnableSchedule(schedule.GetTitle());
    job.AddPreBackupAction("action: command:mount /mnt/backup");
    job.AddPostBackupAction("action: shutdown");
    job.AddExcludedFile("/home/user/Docs/scratch.txt");
    job.AddExcludedFolder("/home/user/Docs/Cache/");
    titles.Add("Docs");
}

std::vector<DialogOpening> SampleDialogContents::EveryOpening()
{
    // Makers with [&] use this object's members by reference, so the contents must outlive the
    // list that is returned. Makers with [] use none of them.
    return {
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
        {"job editor", [&] { return new TitledJobDialog(nullptr, &job, false); }, TheTitle<TitledJobDialog>(),
         wxID_CANCEL},
        {"job editor on its Schedules page",
         [&] {
             auto* editor = new TitledJobDialog(nullptr, &job, false);
             // The page is selected before the dialog is handed over, so the dialog opens on page
             // 1 rather than on the first page.
             editor->SelectPage(1);
             return editor;
         },
         The<wxListView>(), wxID_CANCEL},
        {"schedule editor", [&] { return new TitledSchedulesDialog(nullptr, &schedule, false, &schedules); },
         TheTitle<TitledSchedulesDialog>(), wxID_CANCEL},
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
}

}  // namespace quorvel::test
