// Folders and files whose names are no text (bytes of Latin-1, control
// characters) in the windows: the lists and fields show them readably, as
// platform::ShownName writes them, and what the windows hand on, a job saved
// by the editor or a backup chosen in a list, holds the exact names.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/dataview.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>

#include "FrameCommandsTest.h"
#include "JobEditorExpectations.h"
#include "PopupFrame.h"
#include "core/SettingsFileParser.h"
#include "engine/BackupEngine.h"
#include "gui/GuiUserMessages.h"
#include "gui/dialogs/AvailableBackupsDialog.h"
#include "gui/dialogs/JobsExchangeDialogs.h"
#include "gui/dialogs/RequestDialogs.h"
#include "gui/dialogs/RestoreQuestions.h"
#include "gui/dialogs/UserQuestionDialogs.h"
#include "gui/editors/JobDialog.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "platform/ExactFileNames.h"
#include "support/EventLoop.h"

using platform::BytesOfName;
using quorvel::test::ExpectJobEditorSaved;
using quorvel::test::JobEditorControls;
using quorvel::test::Press;
using quorvel::test::RunEventLoopUntil;
using Bytes = std::vector<std::string>;

namespace {

// A folder an old camera named in Latin-1: "Fotos dété".
const std::string kFotos = "Fotos d\xE9t\xE9";

// The text that a column's cell of the row hands the toolkit to draw.
wxString DrawnText(wxDataViewListCtrl* list, wxDataViewColumn* column, int row)
{
    wxDataViewRenderer* renderer = column->GetRenderer();
    renderer->PrepareForItem(list->GetModel(), list->RowToItem(static_cast<unsigned>(row)),
                             column->GetModelColumn());
    wxVariant value;
    renderer->GetValue(value);
    return value.GetString();
}

// Makes the folder with its parents; its path with a trailing separator.
wxString MadeFolder(const wxString& path)
{
    EXPECT_TRUE(wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    return path + "/";
}

Bytes BytesOf(const std::vector<wxString>& names)
{
    Bytes bytes;
    for (const wxString& name : names)
        bytes.push_back(BytesOfName(name));
    return bytes;
}

JobManager& Jobs()
{
    return *Manager::Instance()->GetJobManager();
}

class NamesFrame : public quorvel::test::PopupFrame {
public:
    using AppFrame::m_backupsColumnBackupFile;
    using AppFrame::m_jobsColumnSource;
};

class ShownNamesFrameTest : public quorvel::test::FrameCommandsTest<NamesFrame> {
protected:
    void SetUp() override
    {
        FrameCommandsTest::SetUp();
        Manager::Instance()->GetConfigManager()->SetBool("AskBackupDelete", false);
        frame->SetSize(900, 600);
        frame->Show();
    }

    wxString Folder(const std::string& bytes) { return MadeFolder(PathOf(platform::NameOfBytes(bytes))); }

    // The job "Fotos" of the Latin-1 folder, backed up into the folder
    // named by `destination`, listed and selected.
    Job ListFotos(const std::string& destination)
    {
        Job job;
        job.SetTitle("Fotos");
        job.SetDescription("Holidays");
        job.SetSource(Folder(kFotos));
        job.SetDestination(Folder(destination));
        job.SetDataType(JobDataDocuments);
        job.SetComparisonMode(ComparisonCrc32Checksum);
        job.AddExcludedFolder(Folder(kFotos + "/Roh\x07" "daten"));
        job.AddExcludedFile(job.GetSource() + platform::NameOfBytes("d\xE9j\xE0.jpg"));
        EXPECT_TRUE(Jobs().AddJob(job, -1));
        frame->Select(frame->m_jobsList, frame->FindJobRow("Fotos"));
        return job;
    }
};

}  // namespace

TEST_F(ShownNamesFrameTest, AJobOfAFolderNamedInLatin1IsShownReadablyAndSavedUnchangedByTheEditor)
{
    const Job listed = ListFotos("Sicherung \xFC");
    const wxString shownSource = PathOf("Fotos d\\xE9t\\xE9") + "/";
    EXPECT_EQ(DrawnText(frame->m_jobsList, frame->m_jobsColumnSource, frame->FindJobRow("Fotos")), shownSource);

    wxString sourceField;
    wxString destinationField;
    std::vector<wxString> excludedRows;
    wxTEST_DIALOG(frame->Command(frame, AppFrame::ID_EDIT_JOB), ExpectJobEditorSaved([&](JobDialog& editor) {
                      sourceField = (editor.*JobEditorControls::source)->GetTextCtrl()->GetValue();
                      destinationField = (editor.*JobEditorControls::destination)->GetTextCtrl()->GetValue();
                      for (wxListBox* list :
                           {editor.*JobEditorControls::excludedFiles, editor.*JobEditorControls::excludedFolders})
                          for (const wxString& row : list->GetStrings())
                              excludedRows.push_back(row);
                  }));
    EXPECT_EQ(sourceField, shownSource);
    EXPECT_EQ(destinationField, PathOf("Sicherung \\xFC") + "/");
    EXPECT_EQ(excludedRows, (std::vector<wxString>{shownSource + "d\\xE9j\\xE0.jpg", shownSource + "Roh\\x07daten/"}));

    // Saved without a change: the job, listed and in its file, holds the
    // folders' and files' bytes.
    Job readBack;
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(SettingsFileParser::JobFilePath("Fotos"), readBack));
    for (const Job& saved : {Jobs().FindJobByTitle("Fotos"), readBack}) {
        EXPECT_EQ(BytesOfName(saved.GetSource()), BytesOfName(listed.GetSource()));
        EXPECT_EQ(BytesOfName(saved.GetDestination()), BytesOfName(listed.GetDestination()));
        EXPECT_EQ(BytesOf(saved.GetExcludedFiles()), BytesOf(listed.GetExcludedFiles()));
        EXPECT_EQ(BytesOf(saved.GetExcludedFolders()), BytesOf(listed.GetExcludedFolders()));
    }
    EXPECT_EQ(DrawnText(frame->m_jobsList, frame->m_jobsColumnSource, frame->FindJobRow("Fotos")), shownSource);
}

// A backup in a folder whose name is no text, and one in a folder whose
// name reads like the escape of another name (its backslash is escaped
// too, so the two are never shown alike): each is shown readably and
// deleted by its exact path.
TEST_F(ShownNamesFrameTest, ABackupIsShownReadablyAndDeletedByItsExactPath)
{
    const struct {
        std::string destination;
        wxString shown;
    } cases[] = {
        {"Sicherung \xFC", "Sicherung \\xFC"},
        {"Sicherung \\xFC", "Sicherung \\x5CxFC"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shown);
        const Job listed = ListFotos(each.destination);
        const wxString archive = listed.GetBackupFolder() + "Fotos_1.zip";
        ASSERT_TRUE(wxFileName::Mkdir(listed.GetBackupFolder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        quorvel::test::WriteBytes(archive, "");
        const wxDateTime created(1, wxDateTime::Mar, 2016, 9, 0, 0);
        ASSERT_TRUE(BackupEngine::AppendBackupsListEntry(listed, archive, "Full", created));
        Jobs().AddBackup(listed, created, archive, "Full");
        ASSERT_TRUE(RunEventLoopUntil([&] { return frame->m_backupsList->GetItemCount() == 1; }));
        quorvel::test::DrainEventLoop();

        EXPECT_EQ(DrawnText(frame->m_backupsList, frame->m_backupsColumnBackupFile, 0),
                  PathOf(each.shown) + "/Quorvel/Fotos/Fotos_1.zip");

        frame->Select(frame->m_backupsList, 0);
        frame->Command(frame, frame->EditMenuItem("Delete Backup"));
        EXPECT_FALSE(wxFileExists(archive));
        EXPECT_TRUE(Jobs().FindJobByTitle("Fotos").GetBackups().empty());
        EXPECT_EQ(frame->m_backupsList->GetItemCount(), 0);
        Jobs().DeleteJob(-1, listed);
    }
}

namespace {

class NamesJobDialog : public JobDialog {
public:
    using JobDialog::JobDialog;
    using JobDialogBase::m_deleteFileButton;
    using JobDialogBase::m_excludedFilesList;
    using JobDialogBase::m_saveJobButton;
    using JobDialogBase::m_sourcePicker;
};

class NamesBackupsDialog : public AvailableBackupsDialog {
public:
    using AvailableBackupsDialog::AvailableBackupsDialog;
    using AvailableBackupsDialogBase::m_backupsList;
    using AvailableBackupsDialogBase::m_fileColumn;
};

class ShownNamesDialogTest : public quorvel::test::DialogTest {
protected:
    wxString Folder(const std::string& bytes) { return MadeFolder(PathOf(platform::NameOfBytes(bytes))); }
};

}  // namespace

// The picker's button hands over the folder chosen in the toolkit's folder
// dialog, exactly; a row of the excluded files is deleted by its place.
TEST_F(ShownNamesDialogTest, AFolderPickedInTheEditorIsShownReadablyAndSavedExactly)
{
    const wxString fotos = Folder(kFotos);
    const wxString oddFile = fotos + platform::NameOfBytes("d\xE9j\xE0.jpg");
    Job job;
    job.SetTitle("Fotos");
    job.SetDescription("Holidays");
    job.SetDataType(JobDataDocuments);
    job.SetSource(Folder("plain"));
    job.SetDestination(Folder("backups"));
    job.AddExcludedFile(oddFile);
    job.AddExcludedFile(fotos + "plain.jpg");
    NamesJobDialog editor(nullptr, &job, true);

    wxControl* button = editor.m_sourcePicker->GetPickerCtrl();
    auto* widget = dynamic_cast<wxFileDirPickerWidgetBase*>(button);
    ASSERT_NE(widget, nullptr);
    widget->SetPath(fotos);
    wxFileDirPickerEvent picked(wxEVT_DIRPICKER_CHANGED, button, button->GetId(), fotos);
    button->HandleWindowEvent(picked);
    EXPECT_EQ(editor.m_sourcePicker->GetTextCtrl()->GetValue(), PathOf("Fotos d\\xE9t\\xE9") + "/");

    editor.m_excludedFilesList->SetSelection(0);
    Press(editor.m_deleteFileButton);
    EXPECT_EQ(job.GetExcludedFiles(), (std::vector<wxString>{fotos + "plain.jpg"}));

    EXPECT_EQ(quorvel::test::RunModal(editor, [&] { Press(editor.m_saveJobButton); }), wxID_OK);
    EXPECT_EQ(BytesOfName(job.GetSource()), BytesOfName(fotos));
}

TEST_F(ShownNamesDialogTest, TheBackupChosenInTheListOfADayIsItsExactArchive)
{
    const wxString archive = Folder("Sicherung \xFC") + "Fotos_1.zip";
    const wxDateTime created(1, wxDateTime::Mar, 2016, 9, 0, 0);
    BackupCatalogue backups;
    backups[created] = {archive, "Full"};
    NamesBackupsDialog list(nullptr, &backups, created, false);
    ASSERT_EQ(list.m_backupsList->GetItemCount(), 1);
    EXPECT_EQ(DrawnText(list.m_backupsList, list.m_fileColumn, 0), PathOf("Sicherung \\xFC") + "/Fotos_1.zip");

    list.m_backupsList->SelectRow(0);
    ASSERT_TRUE(list.KeepSelectedBackup());
    EXPECT_EQ(BytesOfName(list.GetBackupFile()), BytesOfName(archive));
}

namespace {

// Notes the text of a message box, plain or with a check box, and closes it.
class NoteMessage : public wxExpectModalBase<wxMessageDialogBase, NoteMessage> {
public:
    explicit NoteMessage(wxString& shown) : shown(shown) {}

protected:
    int OnInvoked(wxMessageDialogBase* box) const override
    {
        shown = box->GetMessage();
        return wxID_NO;
    }

    wxString& shown;
};

}  // namespace

// The texts that the code below the windows hands to the message boxes
// quote paths as they are: every box shows them readably.
TEST_F(ShownNamesDialogTest, EveryMessageBoxShowsTheNamesItQuotesReadably)
{
    const wxString text = "Could not delete the backup file:\n" + platform::NameOfBytes("/media/Fotos d\xE9t\xE9.zip");
    const wxString readable = "Could not delete the backup file:\n/media/Fotos d\\xE9t\\xE9.zip";
    GuiUserMessages messages;
    RequestDialogs requests;
    RestoreQuestions restores;
    UserQuestionDialogs questions;
    JobsExchangeDialogs exchange;
    const struct {
        const char* box;
        std::function<void()> show;
    } boxes[] = {
        {"error", [&] { messages.ShowError(text, "Quorvel"); }},
        {"request message", [&] { requests.ShowMessage(text, "Quorvel", RequestPrompts::Icon::Error); }},
        {"request question", [&] { requests.AskYesNo(text, "Quorvel"); }},
        {"restore question", [&] { restores.Ask(text, "Quorvel"); }},
        {"question with a check box", [&] { questions.AskWithCheckBox(text, "Quorvel"); }},
        {"jobs exchange", [&] { exchange.ShowInformation(text); }},
    };
    for (const auto& each : boxes) {
        wxString shown;
        wxTEST_DIALOG(each.show(), NoteMessage(shown));
        EXPECT_EQ(shown, readable) << each.box;
    }
}
