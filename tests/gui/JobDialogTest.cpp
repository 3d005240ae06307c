/*
 * Tests the job editor by setting its controls directly or typing on the display's keyboard, and
 * by answering each modal box it opens with a wxExpectModal expectation that checks the box's text
 * first. TestJobDialog exposes the form's protected controls and can take a snapshot of every
 * value it shows, so that two openings of one job can be compared. The Expect classes each answer
 * one kind of box: the action editor, a message, the destination question, the job choice of Copy
 * Schedules and the schedule editor. JobDialogTest makes a fresh source folder, a backups folder
 * and a file to exclude for each test, and forgets the listed jobs before and after it, so that
 * titles listed by one test never meet another's. JobDialogKeyboard tests wait until the editor is
 * active before they send any key.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>

#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "core/ui/Installed.h"
#include "core/ui/JobEditor.h"
#include "gui/DialogTesting.h"
#include "gui/DisplayKeyboard.h"
#include "gui/GuiJobEditor.h"
#include "gui/ListedJobs.h"
#include "gui/QuestionExpectations.h"
#include "gui/editors/BackupActionDialog.h"
#include "gui/editors/JobDialog.h"
#include "gui/editors/SchedulesDialog.h"
#include "jobs/JobManager.h"
#include "jobs/JobTimer.h"
#include "support/CurrentFolderScope.h"
#include "support/EventLoop.h"
#include "support/Unprivileged.h"

using quorvel::test::ForgetListedJobs;
using quorvel::test::Press;
using quorvel::test::RunModal;

namespace {

// Reaches the form's controls as the user would.
class TestJobDialog : public JobDialog {
public:
    using JobDialog::JobDialog;
    using JobDialogBase::m_addFileButton;
    using JobDialogBase::m_deleteFileButton;
    using JobDialogBase::m_deleteFolderButton;
    using JobDialogBase::m_deletePostBackupActionButton;
    using JobDialogBase::m_deletePreBackupActionButton;
    using JobDialogBase::m_excludedFoldersList;
    using JobDialogBase::m_addPostBackupActionButton;
    using JobDialogBase::m_addPreBackupActionButton;
    using JobDialogBase::m_audioVideoCheck;
    using JobDialogBase::m_byteByByteCheck;
    using JobDialogBase::m_cancelButton;
    using JobDialogBase::m_compressionSlider;
    using JobDialogBase::m_crcCheck;
    using JobDialogBase::m_descriptionText;
    using JobDialogBase::m_destinationPicker;
    using JobDialogBase::m_documentsCheck;
    using JobDialogBase::m_excludeFilterText;
    using JobDialogBase::m_excludedFilesList;
    using JobDialogBase::m_includeFilterText;
    using JobDialogBase::m_openLockedFilesCheck;
    using JobDialogBase::m_otherCheck;
    using JobDialogBase::m_postBackupActionsList;
    using JobDialogBase::m_preBackupActionsList;
    using JobDialogBase::m_saveJobButton;
    using JobDialogBase::m_sha1Check;
    using JobDialogBase::m_sourcePicker;
    using JobDialogBase::m_sourceLabel;
    using JobDialogBase::m_destinationLabel;
    using JobDialogBase::m_titleText;
    using JobDialog::m_schedulesList;

    // Runs the Copy Schedules handler with a bare button event, as a press of its button would.
    void ProcessCopySchedules()
    {
        wxCommandEvent event(wxEVT_BUTTON);
        OnCopySchedules(event);
    }

    // SetValue alone sends no event, so the checkbox event that a real click sends follows it. The
    // handlers that preset the compression level or keep one comparison only run through this
    // event. A box set with plain SetValue, as the locked-files box in FillIn, reaches none of
    // them.
    void Click(wxCheckBox* box)
    {
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(box->GetValue());
        box->ProcessWindowEvent(event);
    }

    // Every control's value, to compare two openings of one job.
    std::vector<std::string> Shown()
    {
        // Kept as UTF-8 std::string so that gtest prints both sides readably when two snapshots
        // differ.
        std::vector<std::string> text;
        for (const wxString& value : ShownValues())
            text.push_back(value.utf8_string());
        return text;
    }

    std::vector<wxString> ShownValues()
    {
        // The order is fixed: six texts, the seven boxes as "on" or "off", the slider's level, the
        // rows of three lists, then each schedule's title from column 1 with the tick from column
        // 0. Two snapshots are equal only when every value matches in this order.
        std::vector<wxString> values = {m_titleText->GetValue(), m_descriptionText->GetValue(),
                                        m_includeFilterText->GetValue(), m_excludeFilterText->GetValue(),
                                        m_sourcePicker->GetTextCtrlValue(), m_destinationPicker->GetTextCtrlValue()};
        for (wxCheckBox* box : {m_audioVideoCheck, m_documentsCheck, m_otherCheck, m_byteByByteCheck, m_sha1Check,
                                m_crcCheck, m_openLockedFilesCheck})
            values.push_back(box->GetValue() ? "on" : "off");
        values.push_back(wxString::Format("%d", m_compressionSlider->GetValue()));
        for (wxListBox* list : {m_excludedFilesList, m_preBackupActionsList, m_postBackupActionsList})
            for (const wxString& item : list->GetStrings())
                values.push_back(item);
        for (unsigned row = 0; row < static_cast<unsigned>(m_schedulesList->GetItemCount()); ++row)
            values.push_back(m_schedulesList->GetTextValue(row, 1) +
                             (m_schedulesList->GetToggleValue(row, 0) ? " on" : " off"));
        return values;
    }
};

// Searches depth first in child order and checks a child before its own children, so the first
// match found is the one returned. Gives null when there is none.
template <class T>
T* FindChild(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (auto* found = FindChild<T>(child))
            return found;
    }
    return nullptr;
}

// Answers the action editor: chooses Command with `command` and presses OK.
class ExpectCommandAction : public wxExpectModalBase<BackupActionDialog, ExpectCommandAction> {
public:
    explicit ExpectCommandAction(wxString command) : command(std::move(command)) {}

protected:
    int OnInvoked(BackupActionDialog* dialog) const override
    {
        // The first radio box and the first text control found in the action editor are the ones
        // set. OK is then pressed as a user would, so the result is the code the editor's own OK
        // handling left.
        FindChild<wxRadioBox>(dialog)->SetSelection(4);
        FindChild<wxTextCtrl>(dialog)->SetValue(command);
        Press(wxDynamicCast(dialog->FindWindow(wxID_OK), wxButton));
        return dialog->GetReturnCode();
    }

    wxString command;
};

// Answers a message of the editor after checking its text. With a page
// (not -1), the editor shows another page while the message is up, so that
// the page at fault must be shown after the message: see ExpectPageAfter.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(TestJobDialog& editor, wxString message, int page)
        : editor(editor), message(std::move(message)), page(page)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        EXPECT_EQ(box->GetMessage(), message);
        EXPECT_EQ(box->GetCaption(), "Quorvel");
        // While the box is up, a page other than the expected one is shown: 1 when 0 is expected,
        // otherwise 0. ExpectSaveRefused then passes only when the editor selects the page at
        // fault after the message, not before it.
        if (page >= 0)
            editor.SelectPage(page == 0 ? 1 : 0);
        return wxID_OK;
    }

    TestJobDialog& editor;
    wxString message;
    int page;
};

// Presses "Save Job", answers the message it shows and checks that the page
// at fault is shown after it.
void ExpectSaveRefused(TestJobDialog& editor, const wxString& message, int page)
{
    // The press runs inside wxTEST_DIALOG, so the test fails unless the expected message box comes
    // up and is answered.
    wxTEST_DIALOG(Press(editor.m_saveJobButton), ExpectMessage(editor, message, page));
    // The page is read after the box has closed, where the editor's choice of page must show.
    EXPECT_EQ(editor.GetSelectedPage(), page) << message;
}

// Answers the question asked of a destination folder that does not exist
// with `button`, after checking its text and that it offers Yes, No and
// Cancel.
class ExpectDestinationQuestion : public wxExpectModalBase<wxMessageDialog, ExpectDestinationQuestion> {
public:
    ExpectDestinationQuestion(const wxString& destination, int button)
        : message("The destination folder \"" + destination + "\" does not exist. Create it?"), button(button)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        EXPECT_EQ(box->GetMessage(), message);
        EXPECT_EQ(box->GetCaption(), "Quorvel");
        // Masks down to the button flags, so Yes, No and Cancel must all be offered; the icon and
        // other style bits are ignored.
        EXPECT_EQ(box->GetMessageDialogStyle() & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);
        // The editor acts on this button as the user's answer.
        return button;
    }

    wxString message;
    int button;
};

// Chooses a job in Copy Schedules' list.
class ExpectJobChoice : public wxExpectModalBase<wxSingleChoiceDialog, ExpectJobChoice> {
public:
    explicit ExpectJobChoice(wxString title) : title(std::move(title)) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* choice) const override
    {
        // FindString is given true, so the job's title must match in case as well.
        EXPECT_EQ(choice->GetTitle(), "Existing Jobs:");
        wxListBox* list = FindChild<wxListBox>(choice);
        const int index = list ? list->FindString(title, true) : wxNOT_FOUND;
        EXPECT_NE(index, wxNOT_FOUND);
        choice->SetSelection(index);
        return wxID_OK;
    }

    wxString title;
};

// An enabled schedule with a full backup once a day at 22:00 on all seven days. Tests copy it and
// retitle the copy where they need a second schedule.
Schedule Nightly()
{
    Schedule schedule;
    schedule.SetTitle("Nightly");
    schedule.SetDescription("Every night");
    schedule.SetEnabled(true);
    SchedulePart& full = schedule.GetFull();
    // A chained assignment, so all three flags end up true.
    full.enabled = full.daily = full.onceDaily = true;
    full.startTime = {22, 0, 0};
    for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
        full.AddJobDay(day);
    return schedule;
}

class JobDialogTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        // The listed jobs are forgotten before anything else, so that a title listed by an earlier
        // test cannot make this one's save refused.
        DialogTest::SetUp();
        ForgetListedJobs();
        source = PathOf("source");
        destination = PathOf("backups");
        // wxMkdir fails on a folder that already exists, so the test stops here unless both
        // folders are new.
        ASSERT_TRUE(wxMkdir(source) && wxMkdir(destination));
        // Holds the path WriteFile returns for the file inside the source folder that tests
        // exclude.
        excluded = WriteFile("source/skip.tmp", "x");
    }

    // Fills every page of a new job as a user would.
    void FillIn(TestJobDialog& editor)
    {
        editor.m_titleText->SetValue("Documents");
        editor.m_descriptionText->SetValue("My letters");
        // Clicked rather than set, so that the level preset of documents and the single comparison
        // rule both run.
        editor.Click(editor.m_documentsCheck);
        editor.m_includeFilterText->SetValue("*.odt, *.txt");
        editor.m_excludeFilterText->SetValue("*.tmp");
        editor.Click(editor.m_crcCheck);
        editor.m_openLockedFilesCheck->SetValue(true);
        editor.m_sourcePicker->SetPath(source);
        editor.m_destinationPicker->SetPath(destination);
        Schedule schedule = Nightly();
        // Appended enabled, so a job saved from this form is scheduled unless a test unticks the
        // row.
        editor.AppendSchedule(schedule);
        // A post-backup command with the -qvfile switch; the same switch is refused before a
        // backup, as a later test shows.
        wxTEST_DIALOG(Press(editor.m_addPostBackupActionButton), ExpectCommandAction("notify-send done -qvfile"));
    }

    void TearDown() override
    {
        ForgetListedJobs();
        DialogTest::TearDown();
    }

    wxString source;
    wxString destination;
    wxString excluded;
};

}  // namespace

TEST_F(JobDialogTest, ASavedJobReadBackFromItsFileShowsTheSameValues)
{
    Job job;
    // Put in the job before the editor opens, so the editor shows it in its list and a save keeps
    // it.
    job.AddExcludedFile(excluded);
    TestJobDialog editor(nullptr, &job, false);
    FillIn(editor);
    EXPECT_EQ(editor.m_compressionSlider->GetValue(), 9);  // the preset of documents
    // Taken before the save, so that after the save, the job file and a new editor, the values can
    // be checked against what the user saw.
    const std::vector<std::string> shown = editor.Shown();
    EXPECT_EQ(RunModal(editor, [&] { Press(editor.m_saveJobButton); }), wxID_OK);

    EXPECT_EQ(job.GetTitle(), "Documents");
    EXPECT_EQ(job.GetDataType(), JobDataDocuments);
    EXPECT_EQ(job.GetComparisonMode(), ComparisonCrc32Checksum);
    // The source is stored with a trailing slash added to the folder that was picked.
    EXPECT_EQ(job.GetSource(), source + "/");
    // The one enabled schedule appended by FillIn gives the job the status Scheduled.
    EXPECT_EQ(job.GetStatus(), JobStatusScheduled);
    // An action is stored with the "action: command:" prefix before the command typed.
    EXPECT_EQ(job.GetPostBackupActions(), (std::vector<wxString>{"action: command:notify-send done -qvfile"}));
    EXPECT_EQ(job.GetExcludedFiles(), (std::vector<wxString>{excluded}));

    ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));
    Job readBack;
    // Read from the file found by the title alone, into a Job that starts empty, then opened for
    // editing; every value shown must come through the file.
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(SettingsFileParser::JobFilePath("Documents"), readBack));
    TestJobDialog again(nullptr, &readBack, true);
    EXPECT_EQ(again.Shown(), shown);
}

TEST_F(JobDialogTest, SaveStopsAtTheFirstFailedCheckOnItsPage)
{
    Job job;
    TestJobDialog editor(nullptr, &job, false);
    const int result = RunModal(editor, [&] {
        // Refused on Basics with the job's title still empty: a refusal stores nothing of it.
        ExpectSaveRefused(editor, "Please provide a title for the job.", 0);
        EXPECT_TRUE(job.GetTitle().empty());

        FillIn(editor);
        // A path typed into the picker where a file stands is refused, not
        // replaced by the picker's last valid folder.
        editor.m_destinationPicker->SetPath(destination);
        // ChangeValue puts the text in without a change event, so the picker itself still holds
        // the folder set on the line above.
        editor.m_destinationPicker->GetTextCtrl()->ChangeValue(WriteFile("a file", "x"));
        ExpectSaveRefused(editor, "Please provide a valid backup destination.", 5);
        EXPECT_TRUE(editor.IsModal()) << "a refused Save leaves the editor open";
        // The basics were stored before the folders were checked.
        EXPECT_EQ(job.GetTitle(), "Documents");
        // Accepts either a destination left empty or one that is only the root separator.
        EXPECT_TRUE(job.GetDestination().empty() || job.GetDestination() == "/");
        Press(editor.m_cancelButton);
    });
    EXPECT_EQ(result, wxID_CANCEL);
}

// Saving with a destination folder that does not exist asks whether to make
// it. Cancel goes back to the editor on the Locations page; Yes makes it
// with its parents and saves, or, when it cannot be made, tells why and
// leaves the editor open; nothing is made before the answer.
TEST_F(JobDialogTest, ADestinationThatDoesNotExistIsMadeOnYesAndNotOnCancel)
{
    // Its parent "drive" does not exist either, so Yes must make two folders.
    const wxString missing = PathOf("drive/backups");
    const wxString unplugged = PathOf("unplugged");
    // A symbolic link to "gone", which does not exist, so unplugged names a link to nothing.
    ASSERT_EQ(::symlink(PathOf("gone").fn_str(), unplugged.fn_str()), 0);
    Job job;
    TestJobDialog editor(nullptr, &job, false);
    const int result = RunModal(editor, [&] {
        FillIn(editor);
        editor.m_destinationPicker->GetTextCtrl()->ChangeValue(missing);
        // Basics is shown first, so the Locations page (5) seen after Cancel proves that the
        // editor moved there.
        editor.SelectPage(0);
        // The folder in the question carries the trailing slash the editor adds.
        wxTEST_DIALOG(Press(editor.m_saveJobButton), ExpectDestinationQuestion(missing + "/", wxID_CANCEL));
        EXPECT_TRUE(editor.IsModal()) << "Cancel goes back to the editor";
        EXPECT_EQ(editor.GetSelectedPage(), 5);
        EXPECT_FALSE(wxDirExists(PathOf("drive")));

        // A link to nothing (a drive's mount point that is not there) cannot
        // be made a folder; its target is not made either.
        editor.m_destinationPicker->GetTextCtrl()->ChangeValue(unplugged);
        editor.SelectPage(0);
        // Two boxes in order: the question answered Yes, then the message that the folder could
        // not be made, with the system's error text after the colon.
        wxTEST_DIALOG(Press(editor.m_saveJobButton), ExpectDestinationQuestion(unplugged + "/", wxID_YES),
                      ExpectMessage(editor,
                                    "The destination folder \"" + unplugged + "/\" could not be created: File exists.",
                                    -1));
        EXPECT_TRUE(editor.IsModal()) << "the editor stays open";
        EXPECT_EQ(editor.GetSelectedPage(), 5);
        EXPECT_FALSE(wxDirExists(PathOf("gone")));

        editor.m_destinationPicker->GetTextCtrl()->ChangeValue(missing);
        // The Locations page is left shown this time, and Yes on a folder that can be made saves
        // and ends the editor with OK.
        wxTEST_DIALOG(Press(editor.m_saveJobButton), ExpectDestinationQuestion(missing + "/", wxID_YES));
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(wxDirExists(missing));
    EXPECT_EQ(job.GetDestination(), missing + "/");
}

// No saves the job as it is: its backups fail until the folder is there.
// A destination that is there is saved without a question.
TEST_F(JobDialogTest, ADestinationThatDoesNotExistIsSavedAsItIsOnNo)
{
    const wxString missing = PathOf("drive/backups");
    Job job;
    TestJobDialog editor(nullptr, &job, false);
    const int result = RunModal(editor, [&] {
        FillIn(editor);
        editor.m_destinationPicker->GetTextCtrl()->ChangeValue(missing);
        // No saves and closes the editor without making any folder.
        wxTEST_DIALOG(Press(editor.m_saveJobButton), ExpectDestinationQuestion(missing + "/", wxID_NO));
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(job.GetDestination(), missing + "/");
    EXPECT_FALSE(wxDirExists(PathOf("drive")));

    // Opened again for editing and given a destination that exists; no box is expected here, so
    // the save goes through with no question.
    TestJobDialog again(nullptr, &job, true);
    EXPECT_EQ(RunModal(again,
                       [&] {
                           again.m_destinationPicker->GetTextCtrl()->ChangeValue(destination);
                           Press(again.m_saveJobButton);
                       }),
              wxID_OK);
    EXPECT_EQ(job.GetDestination(), destination + "/");
}

// A folder that is not a full path is refused although a folder of that name
// lies in the folder the program was started from: the job would read or
// write wherever the program happens to be started.
TEST_F(JobDialogTest, AFolderThatIsNotAFullPathIsRefusedOnTheLocationsPage)
{
    // The current folder holds folders named "source" and "backups", so the two relative names
    // would find real folders if the editor took them.
    quorvel::test::CurrentFolderScope inRoot(Root());
    Job job;
    TestJobDialog editor(nullptr, &job, false);
    const int result = RunModal(editor, [&] {
        FillIn(editor);
        editor.m_sourcePicker->GetTextCtrl()->ChangeValue("source");
        ExpectSaveRefused(editor, "Please provide a valid backup source.", 5);
        editor.m_sourcePicker->GetTextCtrl()->ChangeValue(source);
        editor.m_destinationPicker->GetTextCtrl()->ChangeValue("backups");
        ExpectSaveRefused(editor, "Please provide a valid backup destination.", 5);
        EXPECT_TRUE(editor.IsModal());
        // Neither folder is stored while a Save is refused.
        EXPECT_TRUE(job.GetSource().empty()) << job.GetSource();
        EXPECT_TRUE(job.GetDestination().empty()) << job.GetDestination();

        // The full path of the backups folder is typed, and this save ends the editor with OK.
        editor.m_destinationPicker->GetTextCtrl()->ChangeValue(destination);
        Press(editor.m_saveJobButton);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(job.GetSource(), source + "/");
    EXPECT_EQ(job.GetDestination(), destination + "/");
}

TEST_F(JobDialogTest, TheSharedTimerRunsOnUntilTheJobIsSavedWithoutASchedule)
{
    Job job;
    // The copies made below are given this timer through the job, so its state shows what each
    // editor did to the listed job's backups.
    job.StartTimer(3600, BackupTypeFull);
    const std::shared_ptr<JobTimer> timer = job.GetTimer();
    ASSERT_TRUE(timer && timer->IsRunning());
    // Clears every row's tick in column 0, leaving the job without an enabled schedule.
    const auto untickEverySchedule = [](TestJobDialog& editor) {
        for (unsigned row = 0; row < static_cast<unsigned>(editor.m_schedulesList->GetItemCount()); ++row)
            editor.m_schedulesList->SetToggleValue(false, row, 0);
    };

    // Refused on its folders, then cancelled: the listed job's backups
    // still run.
    Job refused = job;
    TestJobDialog cancelled(nullptr, &refused, true);
    FillIn(cancelled);
    untickEverySchedule(cancelled);
    // A source that does not exist, so the Save below is refused on the Locations page.
    cancelled.m_sourcePicker->GetTextCtrl()->ChangeValue(PathOf("nowhere"));
    EXPECT_EQ(RunModal(cancelled,
                       [&] {
                           ExpectSaveRefused(cancelled, "Please provide a valid backup source.", 5);
                           Press(cancelled.m_cancelButton);
                       }),
              wxID_CANCEL);
    // A refused Save and then Cancel leave the timer running.
    EXPECT_TRUE(timer->IsRunning());
    // The copy's status is still the one the listed job has.
    EXPECT_EQ(refused.GetStatus(), job.GetStatus());

    Job saved = job;
    TestJobDialog editor(nullptr, &saved, true);
    FillIn(editor);
    untickEverySchedule(editor);
    EXPECT_EQ(RunModal(editor, [&] { Press(editor.m_saveJobButton); }), wxID_OK);
    // Saved with no ticked schedule, the job's shared timer stops and its status becomes Disabled.
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(saved.GetStatus(), JobStatusDisabled);
}

TEST_F(JobDialogTest, ATitleOfAnotherListedJobIsRefusedWhenEditing)
{
    Job other;
    other.SetTitle("Photos");
    // Listed, so the editor finds its title among the other jobs when checking.
    ASSERT_TRUE(JobManager::Instance()->AddToJobsList(other));
    Job job;
    job.SetTitle("Documents");
    // Opened for editing, so its own title "Documents" is not counted as another job's.
    TestJobDialog editor(nullptr, &job, true);
    FillIn(editor);
    editor.m_titleText->SetValue("Photos");
    ExpectSaveRefused(editor, "The job title you have entered already belongs to another job.", 0);
    // Alike ignoring case: one folder on some drives.
    editor.m_titleText->SetValue("pHOTOS");
    ExpectSaveRefused(editor,
                      "The job title you have entered already belongs to another job as \"Photos\": on some drives "
                      "titles that differ only in case share one folder.",
                      0);
    // The refusals left the job's stored title as it was.
    EXPECT_EQ(job.GetTitle(), "Documents");
    // Its own title passes, also in another case.
    editor.m_titleText->SetValue("DOCUMENTS");
    // The job's own title in another case is accepted and stored as typed.
    EXPECT_EQ(RunModal(editor, [&] { Press(editor.m_saveJobButton); }), wxID_OK);
    EXPECT_EQ(job.GetTitle(), "DOCUMENTS");
}

TEST_F(JobDialogTest, AnArchiveSwitchIsRefusedBeforeABackupOnly)
{
    Job job;
    TestJobDialog editor(nullptr, &job, false);
    // The action editor is answered with a command holding -qvfile, then the refusal is answered;
    // neither the job nor the list gets the action.
    wxTEST_DIALOG(Press(editor.m_addPreBackupActionButton), ExpectCommandAction("copy -qvfile"),
                  ExpectMessage(editor, "The switch \"-qvfile\" is not valid for pre-backup actions.", -1));
    EXPECT_TRUE(job.GetPreBackupActions().empty());
    EXPECT_EQ(editor.m_preBackupActionsList->GetCount(), 0u);
    // The same switch in upper case is accepted, so the refusal matches the switch's case.
    wxTEST_DIALOG(Press(editor.m_addPreBackupActionButton), ExpectCommandAction("copy -QVFILE"));
    EXPECT_EQ(job.GetPreBackupActions(), (std::vector<wxString>{"action: command:copy -QVFILE"}));
    // The same text again adds nothing.
    wxTEST_DIALOG(Press(editor.m_addPreBackupActionButton), ExpectCommandAction("copy -QVFILE"));
    EXPECT_EQ(editor.m_preBackupActionsList->GetCount(), 1u);
}

TEST_F(JobDialogTest, BoxesKeepOneComparisonAndPresetTheLevel)
{
    Job job;
    job.SetDataType(JobDataDocuments);
    job.SetCompressionLevel(3);
    TestJobDialog editor(nullptr, &job, true);
    // The level shown is the documents preset, 9, not the 3 the job held.
    EXPECT_EQ(editor.m_compressionSlider->GetValue(), 9);
    editor.Click(editor.m_audioVideoCheck);
    // Ticking audio and video presets the level to 6, whatever level was shown before.
    EXPECT_EQ(editor.m_compressionSlider->GetValue(), 6);
    editor.Click(editor.m_sha1Check);
    editor.Click(editor.m_crcCheck);
    // Ticking CRC cleared SHA-1: only one comparison stays ticked.
    EXPECT_FALSE(editor.m_sha1Check->GetValue());
    // A click on the ticked CRC box clears it, so no comparison at all is allowed.
    editor.Click(editor.m_crcCheck);
    EXPECT_FALSE(editor.m_byteByByteCheck->GetValue() || editor.m_sha1Check->GetValue() ||
                 editor.m_crcCheck->GetValue());
}

TEST_F(JobDialogTest, AppendingAnEnabledScheduleUnticksTheOthers)
{
    Job job;
    TestJobDialog editor(nullptr, &job, false);
    Schedule first = Nightly();
    editor.AppendSchedule(first);
    Schedule second = Nightly();
    second.SetTitle("Weekly");
    // Both are enabled; appending the second unticks the first in the list and in the job alike.
    editor.AppendSchedule(second);
    EXPECT_FALSE(editor.m_schedulesList->GetToggleValue(0, 0));
    EXPECT_TRUE(editor.m_schedulesList->GetToggleValue(1, 0));
    EXPECT_FALSE(job.GetSchedules()[0].enabled);
    // Delete with no row selected changes nothing; with one it deletes.
    editor.DeleteSelectedSchedule();
    EXPECT_EQ(job.GetSchedules().size(), 2u);
    editor.m_schedulesList->SelectRow(0);
    // With row 0 selected, Nightly is deleted and Weekly is the one left.
    editor.DeleteSelectedSchedule();
    ASSERT_EQ(job.GetSchedules().size(), 1u);
    EXPECT_EQ(job.GetSchedules()[0].GetTitle(), "Weekly");
}

TEST_F(JobDialogTest, CopySchedulesTakesTheOtherJobsSchedulesDisabled)
{
    Job job;
    job.SetTitle("Documents");
    TestJobDialog editor(nullptr, &job, true);
    // No other job is listed, since SetUp forgot them all, so only the message comes up.
    wxTEST_DIALOG(editor.ProcessCopySchedules(), ExpectMessage(editor, "There are no other jobs to copy from.", -1));

    Job other;
    other.SetTitle("Photos");
    other.AddSchedule(Nightly());
    ASSERT_TRUE(JobManager::Instance()->AddToJobsList(other));
    // The job's own schedule of that title differs from the other's.
    Schedule own = Nightly();
    own.SetDescription("Mine");
    // Shares the title Nightly with the other job's schedule, so the copy must be renamed rather
    // than merged.
    editor.AppendSchedule(own);
    wxTEST_DIALOG(editor.ProcessCopySchedules(), ExpectJobChoice("Photos"),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("copy report"));
    ASSERT_EQ(job.GetSchedules().size(), 2u);
    // The copy keeps its title with " - duplicate" added, and comes in disabled.
    EXPECT_EQ(job.GetSchedules()[1].GetTitle(), "Nightly - duplicate");
    EXPECT_FALSE(job.GetSchedules()[1].enabled);
    EXPECT_EQ(editor.m_schedulesList->GetItemCount(), 2u);
}

TEST_F(JobDialogTest, CopyingOneJobsSchedulesTwiceAddsThemOnceAndKeepsTheTicksMadeHere)
{
    Job job;
    job.SetTitle("Documents");
    Schedule weekly = Nightly();
    weekly.SetTitle("Weekly");
    weekly.SetEnabled(false);
    job.AddSchedule(weekly);
    Schedule daily = Nightly();
    daily.SetTitle("Daily");
    job.AddSchedule(daily);
    TestJobDialog editor(nullptr, &job, true);
    Job other;
    other.SetTitle("Photos");
    Schedule evenings = Nightly();
    evenings.SetTitle("Evenings");
    other.AddSchedule(evenings);
    ASSERT_TRUE(JobManager::Instance()->AddToJobsList(other));

    // The user ticks one of the job's own schedules and unticks the other,
    // then copies twice.
    editor.m_schedulesList->SetToggleValue(true, 0, 0);
    editor.m_schedulesList->ApplyTickRule(0);
    editor.m_schedulesList->SetToggleValue(false, 1, 0);
    editor.m_schedulesList->ApplyTickRule(1);
    // The second copy from the same job must add nothing, since Evenings is already listed.
    for (int copy = 0; copy < 2; ++copy) {
        wxTEST_DIALOG(editor.ProcessCopySchedules(), ExpectJobChoice("Photos"),
                      wxExpectModal<wxMessageDialog>(wxID_OK).Describe("copy report"));
    }

    std::vector<std::string> rows;
    for (unsigned row = 0; row < static_cast<unsigned>(editor.m_schedulesList->GetItemCount()); ++row) {
        rows.push_back((editor.m_schedulesList->GetTextValue(row, 1) +
                        (editor.m_schedulesList->GetToggleValue(row, 0) ? " ticked" : "")).utf8_string());
    }
    // The ticks made here stay as they were: Weekly ticked, Daily cleared, and Evenings came in
    // unticked.
    EXPECT_EQ(rows, (std::vector<std::string>{"Weekly ticked", "Daily", "Evenings"}));
    EXPECT_EQ(job.GetSchedules().size(), 3u);
}

TEST_F(JobDialogTest, AddFileOffersEveryFileAlsoOneWithoutAnExtension)
{
    Job job;
    job.SetSource(source + "/");
    TestJobDialog editor(nullptr, &job, false);
    class ExpectEveryFileOffered : public wxExpectModalBase<wxFileDialog, ExpectEveryFileOffered> {
    protected:
        int OnInvoked(wxFileDialog* dialog) const override
        {
            // The last part of the wildcard is its pattern; it must match a name with no extension
            // and a name that starts with a dot.
            const wxString pattern = dialog->GetWildcard().AfterLast('|');
            for (const char* name : {"Makefile", "notes.txt", ".profile"})
                EXPECT_TRUE(wxMatchWild(pattern, name, false)) << name << " is not offered by " << pattern;
            // Cancel leaves the job's excluded files empty.
            return wxID_CANCEL;
        }
    };
    wxTEST_DIALOG(Press(editor.m_addFileButton), ExpectEveryFileOffered());
    EXPECT_TRUE(job.GetExcludedFiles().empty());
}

TEST_F(JobDialogTest, DeleteRemovesTheSelectedRowAlsoBesideOneDifferingInCaseOnly)
{
    Job job;
    TestJobDialog editor(nullptr, &job, false);
    // Each entry holds a reference to one of the job's own vectors, so assigning listed fills the
    // job directly. Row 1 differs from row 0 only in case, so the delete must remove row 1 itself
    // and not the first row that matches ignoring case.
    const struct {
        const char* what;
        std::vector<wxString>& entries;
        wxListBox* list;
        wxButton* remove;
        std::vector<wxString> listed;
    } lists[] = {
        {"excluded files", job.GetExcludedFiles(), editor.m_excludedFilesList, editor.m_deleteFileButton,
         {"/data/A.txt", "/data/a.txt", "/data/b.txt"}},
        {"excluded folders", job.GetExcludedFolders(), editor.m_excludedFoldersList, editor.m_deleteFolderButton,
         {"/data/Photos/", "/data/photos/", "/data/music/"}},
        {"pre-backup actions", job.GetPreBackupActions(), editor.m_preBackupActionsList,
         editor.m_deletePreBackupActionButton,
         {"action: command:Mount", "action: command:mount", "action: shutdown"}},
        {"post-backup actions", job.GetPostBackupActions(), editor.m_postBackupActionsList,
         editor.m_deletePostBackupActionButton,
         {"action: command:Notify", "action: command:notify", "action: logoff"}},
    };
    for (const auto& each : lists) {
        each.entries = each.listed;
        for (const wxString& entry : each.listed)
            each.list->Append(entry);
        each.list->SetSelection(1);
        Press(each.remove);
        const std::vector<wxString> left = {each.listed[0], each.listed[2]};
        EXPECT_EQ(each.entries, left) << each.what;
        std::vector<wxString> shown;
        for (const wxString& row : each.list->GetStrings())
            shown.push_back(row);
        EXPECT_EQ(shown, left) << each.what << ": the list shows what the job holds";
    }
}

// The red "Provide a backup source." and "Provide a backup destination."
// go once their fields are filled in, however they were filled, and come
// back when a field is emptied; the fields stay where they are.
TEST_F(JobDialogTest, AFolderFieldsRedHintGoesOnceTheFieldIsFilledIn)
{
    Job job;
    TestJobDialog editor(nullptr, &job, false);
    // Page 5, Locations, is selected and the editor is shown, so that the hints' visibility and
    // the pickers' positions can be read.
    editor.SelectPage(5);
    editor.Show();
    wxTextCtrl* const sourceField = editor.m_sourcePicker->GetTextCtrl();
    wxTextCtrl* const destinationField = editor.m_destinationPicker->GetTextCtrl();
    ASSERT_TRUE(sourceField && destinationField);
    const auto hintsShown = [&] {
        // The update-UI pass runs at once rather than waiting for idle time, so each hint's state
        // can be read straight after a step.
        editor.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return std::make_pair(editor.m_sourceLabel->IsShown(), editor.m_destinationLabel->IsShown());
    };
    EXPECT_EQ(editor.m_sourceLabel->GetLabel(), "Provide a backup source.");
    EXPECT_EQ(editor.m_destinationLabel->GetLabel(), "Provide a backup destination.");
    EXPECT_EQ(hintsShown(), std::make_pair(true, true));
    // The source picker's place before any hint changes; each step lays the editor out again and
    // checks that the picker has not moved.
    const wxPoint sourceAt = editor.m_sourcePicker->GetPosition();

    const struct {
        const char* step;
        std::function<void()> act;
        std::pair<bool, bool> shown;
    } steps[] = {
        {"typed into the source", [&] { sourceField->SetValue("/ho"); }, {false, true}},
        {"picked as destination", [&] { editor.m_destinationPicker->SetPath(destination); }, {false, false}},
        {"source emptied", [&] { sourceField->SetValue(wxString()); }, {true, false}},
        {"source only blanks", [&] { sourceField->SetValue("  "); }, {true, false}},
        {"destination emptied", [&] { destinationField->SetValue(wxString()); }, {true, true}},
        {"source picked", [&] { editor.m_sourcePicker->SetPath(source); }, {false, true}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(hintsShown(), step.shown) << step.step;
        editor.Layout();
        EXPECT_EQ(editor.m_sourcePicker->GetPosition(), sourceAt) << step.step;
    }

    // A job that names both folders opens without the hints.
    job.SetSource(source + "/");
    job.SetDestination(destination + "/");
    TestJobDialog editing(nullptr, &job, true);
    // Read after one update-UI pass, like the steps above.
    editing.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(editing.m_sourceLabel->IsShown());
    EXPECT_FALSE(editing.m_destinationLabel->IsShown());
}

TEST_F(JobDialogTest, EscapeCancelsAsCancelDoes)
{
    Job job;
    job.SetTitle("Documents");
    job.SetDescription("My letters");
    TestJobDialog editor(nullptr, &job, true);
    editor.m_titleText->SetValue("Renamed");
    editor.m_descriptionText->SetValue("Other letters");
    // Escape in the description ends the editor with Cancel, and neither changed text reaches the
    // job.
    EXPECT_EQ(RunModal(editor, [&] { quorvel::test::PressEscape(editor.m_descriptionText); }), wxID_CANCEL);
    EXPECT_EQ(job.GetTitle(), "Documents");
    EXPECT_EQ(job.GetDescription(), "My letters");
}

namespace {

// Tests that type on the display's keyboard.
class JobDialogKeyboard : public JobDialogTest {};

}  // namespace

// A new job's editor opens on its Basics page with the keyboard in the
// title: what the user types first is the title, and the page list's
// type-ahead does not take it.
TEST_F(JobDialogKeyboard, WhatIsTypedAsTheEditorOpensIsTheTitle)
{
    Job job;
    TestJobDialog editor(nullptr, &job, false);
    // Basics is selected before opening; the keys are sent only once the editor is active with the
    // keyboard in the title, or they could land elsewhere.
    editor.SelectPage(0);
    quorvel::test::DisplayKeyboard keyboard;
    const int result = RunModal(editor, [&] {
        ASSERT_TRUE(quorvel::test::RunEventLoopUntil(
            [&] { return editor.IsActive() && wxWindow::FindFocus() == editor.m_titleText; }))
            << "the keyboard is on " << quorvel::test::NameOf(wxWindow::FindFocus());
        // Shift with P gives the capital letter, and the rest follow in lower case.
        keyboard.Type('P', wxMOD_SHIFT);
        for (const int key : {'H', 'O', 'T', 'O', 'S'})
            keyboard.Type(key);
        EXPECT_EQ(editor.m_titleText->GetValue(), "Photos");
        EXPECT_EQ(editor.GetSelectedPage(), 0);
        // Waited for, since the editor's title may follow the typed text only once the event loop
        // has run.
        EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return editor.GetTitle() == "New Job: \"Photos\""; }))
            << editor.GetTitle();
        Press(editor.m_cancelButton);
    });
    EXPECT_EQ(result, wxID_CANCEL);
}

namespace {

// The using-declarations name members of SchedulesDialogBase, so the member pointers taken from
// this class apply to any SchedulesDialog the editor opens.
class ScheduleEditorFields : public SchedulesDialog {
public:
    using SchedulesDialogBase::m_buttonSizerSave;
    using SchedulesDialogBase::m_titleText;
};

// Answers the schedule editor after checking that it shows the schedule of
// that title: with Cancel, or with its Save button pressed as a user does.
class ExpectScheduleEditorOn : public wxExpectModalBase<SchedulesDialog, ExpectScheduleEditorOn> {
public:
    explicit ExpectScheduleEditorOn(wxString title, bool save = false) : title(std::move(title)), save(save) {}

protected:
    int OnInvoked(SchedulesDialog* editor) const override
    {
        // The schedule editor must show the title of the row that Enter was pressed on.
        EXPECT_EQ((editor->*(&ScheduleEditorFields::m_titleText))->GetValue(), title);
        if (!save)
            return wxID_CANCEL;
        // Save is pressed as a user does, so the code returned is the one the schedule editor's
        // own handling set.
        Press(editor->*(&ScheduleEditorFields::m_buttonSizerSave));
        return editor->GetReturnCode();
    }

    wxString title;
    bool save;
};

}  // namespace

// On the Schedules page Tab goes from the list of pages to Copy Schedules
// and then to the schedules, left of their buttons. Enter on a schedule's
// row, ticked or not, opens the schedule editor on it and changes no tick.
TEST_F(JobDialogKeyboard, EnterOnAScheduleOpensItsEditorAndChangesNoTick)
{
    Job job;
    job.SetTitle("Documents");
    Schedule nightly = Nightly();
    Schedule weekly = Nightly();
    weekly.SetTitle("Weekly");
    weekly.SetEnabled(false);
    job.AddSchedule(nightly);
    job.AddSchedule(weekly);
    TestJobDialog editor(nullptr, &job, true);
    // Page 1 is the Schedules page; the first Tab reaches Copy Schedules and the second the
    // schedules list.
    editor.SelectPage(1);
    const std::vector<std::string> shown = editor.Shown();
    quorvel::test::DisplayKeyboard keyboard;
    RunModal(editor, [&] {
        ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return editor.IsActive(); }));
        keyboard.Type(WXK_TAB);
        keyboard.Type(WXK_TAB);
        ASSERT_EQ(wxWindow::FindFocus(), editor.m_schedulesList) << quorvel::test::NameOf(wxWindow::FindFocus());
        // Home selects the first row, Nightly, which is ticked; after Down, Enter opens Weekly,
        // which is not.
        keyboard.Type(WXK_HOME);
        wxTEST_DIALOG(keyboard.Type(WXK_RETURN), ExpectScheduleEditorOn("Nightly"));
        keyboard.Type(WXK_DOWN);
        wxTEST_DIALOG(keyboard.Type(WXK_RETURN), ExpectScheduleEditorOn("Weekly"));
        // The snapshot is unchanged, so neither Enter changed a tick.
        EXPECT_EQ(editor.Shown(), shown);
        EXPECT_TRUE(job.GetSchedules()[0].enabled);
        Press(editor.m_cancelButton);
    });
}

// A schedule saved in its editor moves to the end of the list and stays the
// selected row, with the keyboard still in the list: the Space that follows
// ticks or unticks the schedule just edited, never the row that took its
// place, and the arrow keys go on from there.
TEST_F(JobDialogKeyboard, AfterAnEditSpaceTicksTheScheduleJustEdited)
{
    using Rows = std::vector<std::string>;
    // For each row edited: the rows after Save, after Space, and after Up then Space. Editing
    // Weekly from row 0 moves it to the end; Space ticks it and clears Daily, and Up with Space
    // ticks Daily and clears Weekly again, so one tick at a time is kept.
    const struct {
        int row;
        const char* title;
        Rows saved;
        Rows afterSpace;
        Rows afterUpAndSpace;
    } edits[] = {
        {1, "Daily", {"Weekly off", "Daily on"}, {"Weekly off", "Daily off"}, {"Weekly on", "Daily off"}},
        {0, "Weekly", {"Daily on", "Weekly off"}, {"Daily off", "Weekly on"}, {"Daily on", "Weekly off"}},
    };
    for (const auto& each : edits) {
        SCOPED_TRACE(each.title);
        Job job;
        job.SetTitle("Documents");
        Schedule weekly = Nightly();
        weekly.SetTitle("Weekly");
        weekly.SetEnabled(false);
        Schedule daily = Nightly();
        daily.SetTitle("Daily");
        job.AddSchedule(weekly);
        job.AddSchedule(daily);
        TestJobDialog editor(nullptr, &job, true);
        editor.SelectPage(1);
        SchedulesListCtrl* list = editor.m_schedulesList;
        const auto rows = [list] {
            Rows shown;
            for (unsigned row = 0; row < static_cast<unsigned>(list->GetItemCount()); ++row)
                shown.push_back(list->GetTextValue(row, 1).utf8_string() +
                                (list->GetToggleValue(row, 0) ? " on" : " off"));
            return shown;
        };
        quorvel::test::DisplayKeyboard keyboard;
        RunModal(editor, [&] {
            ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return editor.IsActive(); }));
            // The keyboard is put on the list directly rather than by Tab, since the editor
            // already shows the Schedules page.
            quorvel::test::Focus(list);
            keyboard.Type(WXK_HOME);
            for (int down = 0; down < each.row; ++down)
                keyboard.Type(WXK_DOWN);
            ASSERT_EQ(list->GetSelectedRow(), each.row);
            wxTEST_DIALOG(keyboard.Type(WXK_RETURN), ExpectScheduleEditorOn(each.title, true));
            EXPECT_EQ(rows(), each.saved);
            // The edited schedule now stands in the last row, which is row 1 of two.
            EXPECT_EQ(list->GetSelectedRow(), 1) << "the edited schedule's row, now the last";
            EXPECT_EQ(wxWindow::FindFocus(), list) << quorvel::test::NameOf(wxWindow::FindFocus());

            keyboard.Type(WXK_SPACE);
            EXPECT_EQ(rows(), each.afterSpace);
            keyboard.Type(WXK_UP);
            keyboard.Type(WXK_SPACE);
            EXPECT_EQ(rows(), each.afterUpAndSpace);
            Press(editor.m_cancelButton);
        });
    }
}

// ---- Save Job and the job file ----

TEST_F(JobDialogTest, ASaveTheOpenerRefusesKeepsTheEditorOpenWithTheInput)
{
    Job job;
    job.StartTimer(3600, BackupTypeFull);
    const std::shared_ptr<JobTimer> timer = job.GetTimer();
    TestJobDialog editor(nullptr, &job, false);
    FillIn(editor);
    // The one schedule is unticked, so a job saved from this form is Disabled.
    editor.m_schedulesList->SetToggleValue(false, 0, 0);
    const std::vector<std::string> shown = editor.Shown();
    std::vector<JobStatus> statusHandedOver;
    std::vector<wxString> refusals = {"The job file could not be saved:\ncannot write it: No space left on device",
                                      "The job title you have entered already belongs to another job."};
    // Replaces the editor's save step: each call records the status it was handed, the first two
    // calls refuse with the two texts in turn, and the third lets the save go through.
    editor.SetSaveStep([&](Job& saved) -> std::optional<JobSaveProblem> {
        statusHandedOver.push_back(saved.GetStatus());
        if (refusals.empty())
            return std::nullopt;
        const wxString refusal = refusals.front();
        refusals.erase(refusals.begin());
        // After the first refusal is taken, one remains, so it keeps the page shown
        // (kShownJobEditorPage); the second is the last one and sends the editor to page 0.
        return JobSaveProblem{refusal, refusals.empty() ? 0 : kShownJobEditorPage};
    });
    // Page 3 is shown, so that the first refusal can be seen to keep it.
    editor.SelectPage(3);

    const int result = RunModal(editor, [&] {
        wxTEST_DIALOG(Press(editor.m_saveJobButton),
                      ExpectMessage(editor, "The job file could not be saved:\ncannot write it: No space left on device",
                                    -1));
        EXPECT_TRUE(editor.IsModal());
        EXPECT_EQ(editor.GetSelectedPage(), 3) << "the page shown stays";
        EXPECT_EQ(editor.Shown(), shown) << "the user's input stays";
        // The job keeps its status while its Save is refused.
        EXPECT_EQ(job.GetStatus(), JobStatusScheduled) << "disabled only once saved";
        EXPECT_TRUE(timer->IsRunning());

        ExpectSaveRefused(editor, "The job title you have entered already belongs to another job.", 0);
        EXPECT_TRUE(editor.IsModal());
        Press(editor.m_saveJobButton);
    });

    EXPECT_EQ(result, wxID_OK);
    // All three calls were handed Disabled, the status the job is saved with.
    EXPECT_EQ(statusHandedOver, std::vector<JobStatus>(3, JobStatusDisabled)) << "handed over as it is kept";
    EXPECT_EQ(job.GetTitle(), "Documents");
    EXPECT_EQ(job.GetStatus(), JobStatusDisabled);
    EXPECT_FALSE(timer->IsRunning());
}

TEST_F(JobDialogTest, TextsAJobFileCannotHoldAreRefusedOnTheirPages)
{
    // The character with code 7, a control character other than a tab or a line break.
    const wxString bell(wxUniChar(7));
    const wxString held = " can't contain control characters other than tabs and line breaks.";
    const struct {
        const char* what;
        std::function<void(TestJobDialog&, Job&)> set;
        wxString message;
        int page;
    } cases[] = {
        {"title", [&](TestJobDialog& editor, Job&) { editor.m_titleText->SetValue("Docs" + bell); },
         "A job title can't contain a tab, a line break or another control character.", 0},
        {"title too long", [&](TestJobDialog& editor, Job&) { editor.m_titleText->SetValue(wxString(215, 'a')); },
         "A job title can't be longer than 214 bytes (a character outside plain ASCII takes 2 to 4).", 0},
        {"description", [&](TestJobDialog& editor, Job&) { editor.m_descriptionText->SetValue("Letters" + bell); },
         "The job description" + held, 0},
        {"include filter", [&](TestJobDialog& editor, Job&) { editor.m_includeFilterText->SetValue("*.odt" + bell); },
         "The include file filters" + held, 3},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Job job;
        TestJobDialog editor(nullptr, &job, false);
        FillIn(editor);
        each.set(editor, job);
        bool stored = false;
        // Records whether the save step was reached; each refusal must come before it.
        editor.SetSaveStep([&](Job&) {
            stored = true;
            return std::optional<JobSaveProblem>();
        });
        ExpectSaveRefused(editor, each.message, each.page);
        EXPECT_FALSE(stored);
    }
}

namespace {

// Answers the job editor with `work`, then with the code it ended with.
class ExpectJobEditor : public wxExpectModalBase<JobDialog, ExpectJobEditor> {
public:
    explicit ExpectJobEditor(std::function<void(JobDialog&)> work) : work(std::move(work)) {}

protected:
    int OnInvoked(JobDialog* editor) const override
    {
        // The code returned is the one the editor ended with after work ran.
        work(*editor);
        return editor->GetReturnCode();
    }

    std::function<void(JobDialog&)> work;
};

}  // namespace

// The whole way: the editor of the main window, the job collection and a
// folder where the job file cannot be written.
TEST_F(JobDialogTest, ANewJobWhoseFileCannotBeWrittenIsToldInTheOpenEditorAndNotListed)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    GuiJobEditor jobEditor;
    // With the GUI job editor installed as the current JobEditor, NewJob opens a real JobDialog.
    Installed<JobEditor> installed(jobEditor);
    const wxString folder = JobsFolder();
    // The jobs folder is left readable and searchable but not writable, so the job file cannot be
    // created in it.
    ASSERT_EQ(0, ::chmod(folder.fn_str(), 0500));
    const wxString told = "The job file could not be saved:\ncannot create a file beside " + folder +
                          "Music.quorveljob: Permission denied";
    wxString shownAfterRefusal;

    // The message is answered while Save is still being pressed; the editor stays open with return
    // code 0 and the title typed, and only Cancel then ends it.
    wxTEST_DIALOG(JobManager::Instance()->NewJob(), ExpectJobEditor([&](JobDialog& editor) {
                      (editor.*(&TestJobDialog::m_titleText))->SetValue("Music");
                      (editor.*(&TestJobDialog::m_descriptionText))->SetValue("Songs");
                      (editor.*(&TestJobDialog::m_documentsCheck))->SetValue(true);
                      (editor.*(&TestJobDialog::m_sourcePicker))->GetTextCtrl()->ChangeValue(source);
                      (editor.*(&TestJobDialog::m_destinationPicker))->GetTextCtrl()->ChangeValue(destination);
                      Press(editor.*(&TestJobDialog::m_saveJobButton));
                      EXPECT_EQ(editor.GetReturnCode(), 0) << "still open";
                      shownAfterRefusal = (editor.*(&TestJobDialog::m_titleText))->GetValue();
                      Press(editor.*(&TestJobDialog::m_cancelButton));
                  }),
                  quorvel::test::ExpectMessage(told));

    // Write permission on the jobs folder is given back before the checks, which only read.
    ASSERT_EQ(0, ::chmod(folder.fn_str(), 0700));
    EXPECT_EQ(shownAfterRefusal, "Music");
    // The job whose file was never written is not listed, and no file of its name is left.
    EXPECT_TRUE(JobManager::Instance()->GetJobs().empty());
    EXPECT_FALSE(wxFileExists(folder + "Music.quorveljob"));
}
