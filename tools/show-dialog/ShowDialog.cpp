// Shows one of Quorvel's dialogs with sample data and saves a picture of it
// as a PNG file, then exits:
//
//     xvfb-run -a build/tools/show-dialog NAME OUT.png
//
// NAME is one of: day-selector, day-selector-snapshots, backups-list,
// backups-list-snapshots, job-choice, splash, AppFrame, question, pickers,
// schedule-editor-0 ... schedule-editor-3, job-editor-0 ... job-editor-5,
// settings-0 ... settings-2, import-export, layouts, backup-notes,
// column-settings, past-operations, notifications, about, about-credits.
// The sample backups fall on today and on days around it, so that the
// calendar opens on highlighted days. AppFrame is the main window's form with
// its art and a few sample rows; question is the question with memory.
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/choicdlg.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/image.h>
#include <wx/richmsgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/QvDockArt.h"
#include "app/QvToolbarArt.h"
#include "app/SplashScreen.h"
#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/BackupDays.h"
#include "gui/Bitmaps.h"
#include "gui/ResourcePaths.h"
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
#include "gui/editors/IntervalPickerCtrl.h"
#include "gui/editors/JobDialog.h"
#include "gui/editors/SchedulesDialog.h"
#include "gui/editors/TimePickerCtrl.h"
#include "gui/forms/AppFrame.h"
#include "jobs/Job.h"
#include "platform/ExactFileNames.h"

namespace {

BackupCatalogue SampleBackups()
{
    const wxDateTime today = wxDateTime::Today();
    BackupCatalogue backups;
    const auto add = [&](const wxDateTime& when, const wxString& kind, const wxString& name) {
        backups[when] = {"/home/user/Backups/Quorvel/Documents/" + name + when.Format("%Y-%m-%d-%H-%M-%S") + ".zip",
                         kind};
    };
    add(today - wxDateSpan::Days(9) + wxTimeSpan::Hours(9), "Full", "_fDocuments_");
    add(today - wxDateSpan::Days(3) + wxTimeSpan::Hours(12), "Differential", "_dDocuments_");
    add(today + wxTimeSpan::Hours(9), "Full", "_fDocuments_");
    add(today + wxTimeSpan(17, 30, 5), "Incremental", "_iDocuments_");
    add(today + wxTimeSpan(21, 2, 44), "Incremental", "_iDocuments_");
    return backups;
}

void AppendRow(wxDataViewListCtrl* list, std::initializer_list<const char*> cells)
{
    wxVector<wxVariant> row;
    for (const char* cell : cells)
        row.push_back(wxVariant(wxString::FromUTF8(cell)));
    list->AppendItem(row);
}

// The main window's form with its art, a navigation tree, two jobs, their
// backups and a status line, as the main window fills them.
class SampleAppFrame : public AppFrame {
public:
    SampleAppFrame()
    {
        SetIcons(LoadMainIcon());
        m_auiManager.SetArtProvider(new QvDockArt);
        for (wxAuiToolBar* toolbar : {m_createToolbar, m_manageToolbar, m_backupsToolbar})
            toolbar->SetArtProvider(new QvToolbarArt);

        const wxTreeItemId root = m_navigationTree->AddRoot("Jobs");
        for (const char* filter : {"All Jobs", "Failed", "Running", "Scheduled", "Warnings", "Disabled"})
            m_navigationTree->AppendItem(root, filter);
        m_navigationTree->Expand(root);

        AppendRow(m_jobsList, {"Documents", "My documents", "Today 21:00", "/home/user/Documents",
                               "Incremental", "Every day", "Scheduled"});
        AppendRow(m_jobsList, {"Photos", "", "Sunday 09:00", "/home/user/Pictures", "Full", "Weekly",
                                "Enabled"});
        m_jobsList->SelectRow(0);
        AppendRow(m_backupsList, {"Full", "2026-12-05 09:00:00",
                                   "/media/backup/Quorvel/Documents/_fDocuments_2026-12-05-09-00-00.zip",
                                   "No Notes Saved"});
        AppendRow(m_backupsList, {"Incremental", "2026-12-13 21:02:44",
                                   "/media/backup/Quorvel/Documents/_iDocuments_2026-12-13-21-02-44.zip",
                                   "Before the upgrade"});
        m_statusBar->SetStatusText("Scheduled: 1 ", 0);
        m_statusBar->SetStatusText("Running: None", 1);
        m_statusBar->SetStatusText("Failed: None", 2);
        m_statusBar->SetStatusText("Collection Size: 1.20 GB", 3);
        m_auiManager.Update();
    }
};

// Copies what the screen shows of `window` into a PNG file.
bool SavePicture(wxWindow* window, const wxString& path)
{
    const wxRect area = window->GetScreenRect();
    wxBitmap picture(area.GetWidth(), area.GetHeight());
    wxMemoryDC memory(picture);
    wxScreenDC screen;
    memory.Blit(0, 0, area.GetWidth(), area.GetHeight(), &screen, area.GetX(), area.GetY());
    memory.SelectObject(wxNullBitmap);
    return picture.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG);
}

// Prints each control's place, and a warning where a control gets less than
// it needs or leaves its parent's area.
void ReportLayout(wxWindow* window, int depth = 0)
{
    for (wxWindow* child : window->GetChildren()) {
        const wxRect rect = child->GetRect();
        const wxSize best = child->GetBestSize();
        const wxSize room = window->GetClientSize();
        // What a sizer gave the control (a calendar spreads it over its parts).
        wxSizer* sizer = child->GetContainingSizer();
        wxSizerItem* item = sizer ? sizer->GetItem(child) : nullptr;
        const wxSize given = item ? item->GetSize() : rect.GetSize();
        const bool small = given.GetWidth() < best.GetWidth() || given.GetHeight() < best.GetHeight();
        const bool outside = rect.GetRight() >= room.GetWidth() || rect.GetBottom() >= room.GetHeight() ||
                             rect.GetLeft() < 0 || rect.GetTop() < 0;
        std::printf("%*s%s \"%s\" at %d,%d size %dx%d (best %dx%d)%s%s\n", depth * 2, "",
                    static_cast<const char*>(wxString(child->GetClassInfo()->GetClassName()).utf8_str()),
                    static_cast<const char*>(child->GetLabel().utf8_str()), rect.GetX(), rect.GetY(),
                    rect.GetWidth(), rect.GetHeight(), best.GetWidth(), best.GetHeight(),
                    small ? "  SMALLER THAN NEEDED" : "", outside ? "  OUTSIDE ITS PARENT" : "");
        ReportLayout(child, depth + 1);
    }
}

// A schedule with a full backup every day at 9 PM and an incremental every
// two hours on workdays.
Schedule SampleSchedule()
{
    Schedule schedule;
    schedule.SetTitle("Workdays");
    schedule.SetDescription("A full backup each night, incremental backups through the day.");
    SchedulePart& full = schedule.GetFull();
    full.enabled = full.daily = full.onceDaily = true;
    full.startTime = {21, 0, 0};
    SchedulePart& incremental = schedule.GetIncremental();
    incremental.enabled = incremental.certainDays = incremental.intervals = true;
    incremental.startTime = {8, 30, 0};
    incremental.interval = {2, 0, 0};
    incremental.jobDays = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
    return schedule;
}

// A job with every page filled in.
Job SampleJob(const Schedule& schedule)
{
    Job job;
    job.SetTitle("Documents");
    job.SetDescription("Letters, invoices and the household papers.");
    job.SetDataType(JobDataDocuments);
    job.SetComparisonMode(ComparisonCrc32Checksum);
    job.SetIncludedFileFilter("*.odt, *.ods, *.pdf");
    job.SetExcludedFileFilter("*.tmp, *.bak");
    job.AddExcludedFile("/home/user/Documents/scratch.txt");
    job.AddExcludedFolder("/home/user/Documents/Cache/");
    job.AddPreBackupAction("action: command:mount /mnt/backup");
    job.AddPostBackupAction("action: command:notify-send \"Backup done\" -qvfile");
    job.AddPostBackupAction("action: shutdown");
    job.SetSource("/home/user/Documents/");
    job.SetDestination("/tmp/");
    Schedule second = schedule;
    second.SetTitle("Weekends");
    second.SetDescription("Saturday mornings");
    second.SetEnabled(false);
    job.AddSchedule(schedule);
    job.AddSchedule(second);
    job.EnableSchedule(schedule.GetTitle());
    return job;
}

// A time picker and an interval picker beside their labels, as the
// schedule editor places them.
wxDialog* MakePickersDialog()
{
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "Time and interval pickers");
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->Add(new wxStaticText(dialog, wxID_ANY, "Start time:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new TimePickerCtrl(dialog, wxID_ANY, wxString(), wxSize(100, -1),
                                 wxDateTime::Today() + wxTimeSpan(9, 5, 0), "TimePickerCtrl"));
    grid->Add(new wxStaticText(dialog, wxID_ANY, "Repeat every:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new IntervalPickerCtrl(dialog, wxID_ANY, wxString(), wxSize(80, -1),
                                     wxDateTime::Today() + wxTimeSpan(2, 30, 0), "IntervalPickerCtrl"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    dialog->SetSizerAndFit(sizer);
    return dialog;
}

// The live log window in the middle of a backup of many files, written by
// a worker as the engine does.
LogDialog* MakeLogWindow()
{
    auto* window = new LogDialog(nullptr, "Documents: Full Backup Creation");
    constexpr int kFiles = 100000;
    std::thread([window] {
        window->SetProgressRange(2 * kFiles);
        window->AddLog("Searching for files in /home/user/Documents");
        for (int i = 0; i < kFiles; ++i) {
            const wxString path = wxString::Format("/home/user/Documents/Projects/report-%06d.odt", i);
            window->AddLog("Adding file to full backup: " + path);
            window->SetTaskText("Compressing " + path);
            window->SetStatusText(wxString::Format("Completed: %d , Remaining: %d", i + 1, 2 * kFiles - i - 1));
            window->SetProgressValue(i + 1);
        }
    }).join();
    return window;
}

// Settings as a user might have them, with folders of a sample home, so
// that no default folder is made.
void UseSampleSettings()
{
    ConfigManager* config = Manager::Instance()->GetConfigManager();
    for (const char* key : {"AskBackupCreate", "AskBackupRestore", "AskBackupDelete", "AskJobDelete",
                            "ShowSplashScreen", "ShowJobsManager", "ShowBackupsManager", "ShowNavigation",
                            "ShowStatusBar", "ShowCreateToolbar", "ShowManageToolbar", "ShowBackupsToolbar"})
        config->SetBool(key, true);
    config->SetString("TempFolder", "/home/user/.cache/quorvel-work/");
    config->SetString("LogsFolder", "/home/user/.local/share/Quorvel/Logs/");
    config->SetBool("AutoStartMinimized", true);
    config->SetBool("MarkOddEvenRows", true);
    config->SetInt("DeleteLogsOlderThan", 90);
    config->SetInt("DeleteLogsLargerThan", 50);
}

// The past operations of the job "Documents": a few log files in a
// temporary logs folder, with their index.
LogListDialog* MakePastOperations(const wxString& logsFolder)
{
    Manager::Instance()->GetConfigManager()->SetString("LogsFolder", logsFolder);
    const wxString folder = logsFolder + "/Documents/";
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    const struct {
        const char* began;
        const char* execution;
        const char* duration;
        const char* status;
    } operations[] = {
        {"2026-12-05-09:00:00", "Full Backup Creation", "00:12:41", "Completed Successfully"},
        {"2026-12-06-21:02:44", "Incremental Backup Creation", "00:00:37", "Completed Successfully"},
        {"2026-12-07-21:00:02", "Differential Backup Creation", "00:01:15", "Canceled"},
        {"2026-12-08-10:30:10", "Snapshot Restore", "00:00:02", "Completed Successfully"},
        {"2026-12-09-21:00:00", "Incremental Backup Creation", "00:00:01", "Failed"},
    };
    wxString index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RecentLogs><Logs>";
    for (const auto& operation : operations) {
        wxString name = wxString(operation.began);
        name.Replace(":", "-");
        const wxString file = folder + name + ".txt";
        wxFFile(file, "w").Write("Saving backup.\r\n");
        index += wxString::Format("<Log Began=\"%s\" Execution=\"%s\" Duration=\"%s\" Status=\"%s\" File=\"%s\"/>",
                                  operation.began, operation.execution, operation.duration, operation.status, file);
    }
    wxFFile(folder + "recent.qvr", "w").Write(index + "</Logs></RecentLogs>\n");
    Job job;
    job.SetTitle("Documents");
    return new LogListDialog(nullptr, job);
}

class ShowDialogApp : public wxApp {
public:
    bool OnInit() override
    {
        platform::InstallExactFileNames();
        if (argc != 3) {
            std::fprintf(stderr, "usage: show-dialog NAME OUT.png\n");
            return false;
        }
        wxInitAllImageHandlers();
#ifdef QUORVEL_BUILD_RESOURCES
        // Run from the build folder, where the pictures are not beside this tool.
        if (!wxGetenv(kResourceFolderVariable))
            wxSetEnv(kResourceFolderVariable, QUORVEL_BUILD_RESOURCES);
#endif
        const wxString name = argv[1];
        output = argv[2];
        backups = SampleBackups();
        const bool snapshots = name.EndsWith("-snapshots");
        if (name.StartsWith("day-selector")) {
            dialog = new BackupSelectorDialog(nullptr, BackupDays::DatesOf(backups), snapshots);
        } else if (name.StartsWith("backups-list")) {
            auto* list = new AvailableBackupsDialog(nullptr, &backups, wxDateTime::Today(), snapshots);
            dialog = list;
        } else if (name.StartsWith("job-editor-")) {
            // job-editor-0 to -5: Basics, Schedules, Pre/Post Backup
            // Actions, Filters, Options and Locations.
            long page = 0;
            name.AfterLast('-').ToLong(&page);
            job = SampleJob(schedule);
            auto* editor = new JobDialog(nullptr, &job, true);
            editor->SelectPage(static_cast<int>(page));
            dialog = editor;
        } else if (name.StartsWith("schedule-editor-")) {
            // schedule-editor-0 to -3: the Basics, Full, Incremental and
            // Differential pages.
            long page = 0;
            name.AfterLast('-').ToLong(&page);
            auto* editor = new SchedulesDialog(nullptr, &schedule, true, &schedules);
            editor->SelectPage(static_cast<int>(page));
            dialog = editor;
        } else if (name.StartsWith("settings-")) {
            // settings-0 to -2: the General, Interface and Logging pages.
            long page = 0;
            name.AfterLast('-').ToLong(&page);
            UseSampleSettings();
            auto* settings = new SettingsDialog(nullptr);
            settings->SelectPage(static_cast<int>(page));
            dialog = settings;
        } else if (name == "pickers") {
            dialog = MakePickersDialog();
        } else if (name == "splash") {
            dialog = new SplashScreen(nullptr);
        } else if (name == "job-choice") {
            // As the snapshot request shows it (a file under two jobs'
            // sources), in the style of RequestDialogs::ChooseOne.
            const wxString titles[] = {"Documents", "Documents - Projects"};
            dialog = new wxSingleChoiceDialog(nullptr, "Select the job associated with the file: ", "Existing Jobs",
                                              2, titles, nullptr, wxCHOICEDLG_STYLE);
        } else if (name == "import-export") {
            // The picker as an import of a file with three jobs shows it.
            wxArrayString titles;
            for (const char* title : {"Documents", "Photos & Raw (2016)", "Mail archive"})
                titles.Add(title);
            dialog = new ImportExportDialog(nullptr, titles, &pickedJobs, true);
        } else if (name == "AppFrame") {
            dialog = new SampleAppFrame;
        } else if (name == "layouts") {
            // "Manage Layouts" with a few saved layouts.
            for (const char* layout : {"Standard", "Wide backups list", "R&D", "Laptop screen"})
                InterfaceManager::Instance()->AddLayout(layout, "layout2|dock_size(5,0,0)=22|");
            auto* layouts = new LayoutsDialog(nullptr);
            layouts->UpdateWindowUI(wxUPDATE_UI_RECURSE);
            dialog = layouts;
        } else if (name == "log-window") {
            dialog = MakeLogWindow();
        } else if (name == "past-operations") {
            char folder[] = "/tmp/quorvel-show-dialog-XXXXXX";
            if (::mkdtemp(folder))
                temporaryFolder = wxString::FromUTF8(folder);
            dialog = MakePastOperations(temporaryFolder);
        } else if (name == "notifications") {
            Logger* logger = Manager::Instance()->GetLogger();
            logger->AddNotification("Job: \"Documents\" Full Backup Creation Completed Successfully. Time taken: "
                                    "00:12:41.", false);
            logger->AddNotification("Job: \"Photos\" Incremental Backup Creation Failed. Time taken: 00:00:03.",
                                    false);
            logger->AddNotification("Job: \"Documents\" Snapshot Restore Completed Successfully. Time taken: "
                                    "00:00:02.", false);
            dialog = new NotificationsDialog(nullptr, logger->GetNotifications());
        } else if (name.StartsWith("about")) {
            // The About box is modal.
            auto* about = new AboutDialog(nullptr);
            for (wxWindow* child : about->GetChildren()) {
                if (auto* pages = dynamic_cast<wxNotebook*>(child); pages && name == "about-credits")
                    pages->SetSelection(1);
            }
            modalDialog = about;
            dialog = modalDialog;
        } else if (name == "question") {
            // A message box builds its controls when it is shown modally.
            modalDialog = UserQuestionDialogs::NewQuestionDialog(nullptr, "Create Full Backup?", "Confirm Selection:");
            dialog = modalDialog;
        } else if (name == "backup-notes") {
            dialog = new BackupNotesDialog(
                nullptr, "Backup Note for: Full backup. Created: 12/05/2026 09:00:00 AM. Job: Documents",
                "Before the move to the new laptop.\nThe old projects are in Archive/.");
        } else if (name == "column-settings") {
            dialog = new ColumnSettingsDialog(nullptr);
        } else {
            std::fprintf(stderr, "unknown dialog: %s\n", static_cast<const char*>(name.utf8_str()));
            return false;
        }
        if (modalDialog)
            CallAfter([this] { modalDialog->ShowModal(); });
        else
            dialog->Show();
        // The pointer rests on the middle of the screen, where a tool tip
        // would hide part of the dialog in the picture.
        CallAfter([] { wxUIActionSimulator().MouseMove(0, 0); });
        // Give the window time to be mapped and drawn before the picture.
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Finish(); });
        timer.StartOnce(1500);
        return true;
    }

    int OnExit() override { return result; }

private:
    void Finish()
    {
        dialog->Update();
        std::printf("%s: client %dx%d\n", static_cast<const char*>(dialog->GetTitle().utf8_str()),
                    dialog->GetClientSize().GetWidth(), dialog->GetClientSize().GetHeight());
        ReportLayout(dialog);
        if (!SavePicture(dialog, output)) {
            std::fprintf(stderr, "could not save %s\n", static_cast<const char*>(output.utf8_str()));
            result = 1;
        }
        if (modalDialog && modalDialog->IsModal())
            modalDialog->EndModal(wxID_CANCEL);
        dialog->Destroy();
        if (!temporaryFolder.empty())
            wxFileName::Rmdir(temporaryFolder, wxPATH_RMDIR_RECURSIVE);
        ExitMainLoop();
    }

    BackupCatalogue backups;
    Schedule schedule = SampleSchedule();
    Job job;
    std::vector<Schedule> schedules{schedule};
    wxArrayInt pickedJobs;
    wxTopLevelWindow* dialog = nullptr;
    // The dialog when it is shown modally.
    wxDialog* modalDialog = nullptr;
    wxString output;
    // Sample files made for the dialog, removed at the end.
    wxString temporaryFolder;
    wxTimer timer;
    int result = 0;
};

}  // namespace

wxIMPLEMENT_APP(ShowDialogApp);
