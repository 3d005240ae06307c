// The program's file and folder dialogs and its folder pickers, shown for
// real: GTK's file chooser, taken to a folder or file whose name is no
// text (Latin-1 bytes, a control character) as a user does with the mouse,
// hands the program the exact path; each dialog opens in a real folder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/textctrl.h>

#include "DialogTesting.h"
#include "FileChooser.h"
#include "QuestionExpectations.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/ui/ChosenPaths.h"
#include "core/ui/Installed.h"
#include "engine/SnapshotRestore.h"
#include "gui/dialogs/JobsExchangeDialogs.h"
#include "gui/dialogs/NotificationsDialog.h"
#include "gui/dialogs/RequestDialogs.h"
#include "gui/dialogs/RestoreQuestions.h"
#include "gui/dialogs/SettingsDialog.h"
#include "gui/editors/JobDialog.h"
#include "jobs/Job.h"
#include "platform/ExactFileNames.h"
#include "platform/Folders.h"
#include "support/EventLoop.h"

using platform::BytesOfName;
using platform::NameOfBytes;
using quorvel::test::ChoosersShownForReal;
using quorvel::test::FileChooser;
using quorvel::test::Press;
using quorvel::test::RunModal;

namespace {

// A folder named in Latin-1 with a control character, and one in Latin-1.
const std::string kDestination = "dest\xE9\x01";
const std::string kSub = "sub\xE9";

class PickersJobDialog : public JobDialog {
public:
    using JobDialog::JobDialog;
    using JobDialogBase::m_addFileButton;
    using JobDialogBase::m_addFolderButton;
    using JobDialogBase::m_destinationPicker;
    using JobDialogBase::m_excludedFilesList;
    using JobDialogBase::m_excludedFoldersList;
    using JobDialogBase::m_saveJobButton;
    using JobDialogBase::m_sourcePicker;
};

class PickersSettingsDialog : public SettingsDialog {
public:
    using SettingsDialog::SettingsDialog;
    using SettingsDialogBase::m_cancelButton;
    using SettingsDialogBase::m_saveButton;
    using SettingsDialogBase::m_tempFolderPicker;
};

class ExportingNotifications : public NotificationsDialog {
public:
    using NotificationsDialog::ChooseExportFile;
    using NotificationsDialog::NotificationsDialog;
};

wxButton* ButtonOf(wxDirPickerCtrl* picker)
{
    return dynamic_cast<wxButton*>(picker->GetPickerCtrl());
}

// The path without its trailing separator, as bytes.
std::string Bytes(const wxString& path)
{
    std::string bytes = BytesOfName(path);
    while (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    return bytes;
}

class FileDialogsTest : public quorvel::test::DialogTest {
protected:
    // Root()/bytes, made with its parents; without a trailing separator.
    wxString Folder(const std::string& bytes) const
    {
        const wxString path = PathOf(NameOfBytes(bytes));
        EXPECT_TRUE(wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        return path;
    }

    // Root()/bytes, written.
    wxString File(const std::string& bytes) const { return WriteFile(NameOfBytes(bytes), "content"); }

    // The settings the dialogs read, for the settings dialog.
    ConfigManager settings;
};

// Selects `path` in each chooser shown and presses its button.
ChoosersShownForReal Choosing(const wxString& path)
{
    return ChoosersShownForReal([path](FileChooser& chooser) {
        EXPECT_TRUE(chooser.Select(path)) << chooser.Chosen();
        EXPECT_TRUE(chooser.Accept());
    });
}

// The message of a dialog that refuses the path chosen, answered OK;
// `shown` is set as it comes.
class ExpectRefusal : public wxExpectModalBase<wxMessageDialog, ExpectRefusal> {
public:
    ExpectRefusal(const wxString& text, bool& shown) : text(text), shown(&shown) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), text);
        EXPECT_EQ(dialog->GetTitle(), "Quorvel");
        *shown = true;
        return wxID_OK;
    }

private:
    wxString text;
    bool* shown;
};

// Presses the chooser's button and waits until the dialog has said why it
// stays open.
bool PressUntilRefused(FileChooser& chooser, const bool& shown)
{
    return chooser.PressAccept() && quorvel::test::RunEventLoopUntil([&] { return shown; });
}

// Each chooser shown: `typed`, typed into its location field, names
// nothing; the dialog says so, naming `named` (the path the chooser makes
// of it), and stays open; then `existing` is typed there.
ChoosersShownForReal RefusingThenTaking(const wxString& typed, const wxString& named, bool folder,
                                        const wxString& existing)
{
    return ChoosersShownForReal([=](FileChooser& chooser) {
        bool shown = false;
        EXPECT_TRUE(chooser.TypeLocation(typed));
        wxTEST_DIALOG(EXPECT_TRUE(PressUntilRefused(chooser, shown)),
                      ExpectRefusal(MissingChosenPathText(named, folder), shown));
        EXPECT_TRUE(chooser.Dialog().IsModal()) << "the dialog stays open";
        EXPECT_TRUE(chooser.TypeLocation(existing));
        EXPECT_TRUE(chooser.Accept());
    });
}

// The folder the chooser lists as it opens, as bytes; empty while it lists
// its recent files. Pressing `button` opens it; it is cancelled.
std::string OpenedIn(wxButton* button)
{
    std::string folder;
    const ChoosersShownForReal looking([&](FileChooser& chooser) {
        quorvel::test::RunEventLoopUntil([&] { return !chooser.Folder().empty(); });
        folder = chooser.Folder();
        chooser.Dialog().EndModal(wxID_CANCEL);
    });
    Press(button);
    EXPECT_EQ(looking.Shown(), 1);
    return folder;
}

// Each chooser shown takes `typed`, typed into its location field.
ChoosersShownForReal Typing(const wxString& typed)
{
    return ChoosersShownForReal([=](FileChooser& chooser) {
        EXPECT_TRUE(chooser.TypeLocation(typed));
        EXPECT_TRUE(chooser.Accept());
    });
}

}  // namespace

TEST_F(FileDialogsTest, TheEditorsFolderPickersGiveTheChosenFoldersExactly)
{
    const wxString source = Folder("Fotos d\xE9t\xE9");
    const wxString destination = Folder(kDestination);
    Job job;
    job.SetTitle("Fotos");
    job.SetDescription("Holidays");
    job.SetDataType(JobDataDocuments);
    PickersJobDialog editor(nullptr, &job, false);

    const struct {
        wxDirPickerCtrl* picker;
        wxString folder;
        wxString shown;
    } pickers[] = {
        {editor.m_sourcePicker, source, PathOf("Fotos d\\xE9t\\xE9")},
        {editor.m_destinationPicker, destination, PathOf("dest\\xE9\\x01")},
    };
    for (const auto& each : pickers) {
        const ChoosersShownForReal picking = Choosing(each.folder);
        Press(ButtonOf(each.picker));
        EXPECT_EQ(picking.Shown(), 1);
        EXPECT_EQ(each.picker->GetTextCtrl()->GetValue(), each.shown) << "shown readably";
    }

    EXPECT_EQ(RunModal(editor, [&] { Press(editor.m_saveJobButton); }), wxID_OK);
    EXPECT_EQ(Bytes(job.GetSource()), Bytes(source));
    EXPECT_EQ(Bytes(job.GetDestination()), Bytes(destination));
}

// A new job's pickers open in their field's folder, else in the source
// being edited, else in the home folder: never on the chooser's recent
// files. Add File and Add Folder open in the source being edited, which a
// new job has not saved yet.
TEST_F(FileDialogsTest, TheEditorsPickersOpenInTheirFieldsFolderElseInTheSourceElseAtHome)
{
    const wxString source = Folder("Fotos d\xE9t\xE9");
    const wxString destination = Folder("backups");
    Job job;
    PickersJobDialog editor(nullptr, &job, false);
    wxButton* const sourceButton = ButtonOf(editor.m_sourcePicker);
    wxButton* const destinationButton = ButtonOf(editor.m_destinationPicker);
    const std::string home = Bytes(platform::WorkingFolder());

    for (wxButton* button : {sourceButton, destinationButton, editor.m_addFolderButton, editor.m_addFileButton})
        EXPECT_EQ(OpenedIn(button), home) << button->GetLabelText();

    {
        const ChoosersShownForReal picking = Choosing(source);
        Press(sourceButton);
    }
    for (wxButton* button : {sourceButton, destinationButton, editor.m_addFolderButton, editor.m_addFileButton})
        EXPECT_EQ(OpenedIn(button), Bytes(source)) << button->GetLabelText();

    // Typed in.
    editor.m_destinationPicker->GetTextCtrl()->SetValue(destination);
    EXPECT_EQ(OpenedIn(destinationButton), Bytes(destination));
    // Naming no folder.
    editor.m_destinationPicker->GetTextCtrl()->SetValue(destination + "/new");
    EXPECT_EQ(OpenedIn(destinationButton), Bytes(source));

    // Add Folder taken as it opens gives the source itself, which is not
    // left out of its own backup.
    {
        const ChoosersShownForReal taking([](FileChooser& chooser) { EXPECT_TRUE(chooser.Accept()); });
        Press(editor.m_addFolderButton);
        EXPECT_EQ(taking.Shown(), 1);
    }
    EXPECT_TRUE(job.GetExcludedFolders().empty());
    EXPECT_TRUE(editor.m_excludedFoldersList->IsEmpty());
}

TEST_F(FileDialogsTest, FiltersAddFileAndAddFolderAddTheChosenPathExactly)
{
    const wxString source = Folder("source");
    const wxString sub = Folder("source/" + kSub);
    const wxString file = File("source/" + kSub + "/f\xE9.txt");
    Job job;
    job.SetSource(source + "/");
    PickersJobDialog editor(nullptr, &job, false);

    {
        const ChoosersShownForReal picking = Choosing(sub);
        Press(editor.m_addFolderButton);
        EXPECT_EQ(picking.Shown(), 1);
    }
    {
        const ChoosersShownForReal picking = Choosing(file);
        Press(editor.m_addFileButton);
        EXPECT_EQ(picking.Shown(), 1);
    }

    ASSERT_EQ(job.GetExcludedFolders().size(), 1u);
    EXPECT_EQ(BytesOfName(job.GetExcludedFolders()[0]), BytesOfName(sub) + "/");
    ASSERT_EQ(job.GetExcludedFiles().size(), 1u);
    EXPECT_EQ(BytesOfName(job.GetExcludedFiles()[0]), BytesOfName(file));
    EXPECT_EQ(editor.m_excludedFoldersList->GetStrings(), wxArrayString(1, PathOf("source/sub\\xE9/")));
    EXPECT_EQ(editor.m_excludedFilesList->GetStrings(), wxArrayString(1, PathOf("source/sub\\xE9/f\\xE9.txt")));
}

// The settings file cannot hold such a name: Save refuses it, with a
// message, instead of keeping the old folder without a word.
TEST_F(FileDialogsTest, ATemporaryFolderPickedWhoseNameIsNoTextIsRefusedBySave)
{
    Manager::Instance()->AddConfigManager(&settings);
    settings.SetString("TempFolder", PathOf("work/"));
    const wxString odd = Folder(kDestination);
    SettingsEffects noEffects{[](bool, wxString&) { return true; }, [](bool, wxString&) { return true; }};
    const Installed<SettingsEffects> installed(noEffects);

    PickersSettingsDialog dialog(nullptr);
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                           {
                               const ChoosersShownForReal picking = Choosing(odd);
                               Press(ButtonOf(dialog.m_tempFolderPicker));
                           }
                           EXPECT_EQ(dialog.m_tempFolderPicker->GetTextCtrl()->GetValue(),
                                     PathOf("dest\\xE9\\x01"));
                           wxTEST_DIALOG(Press(dialog.m_saveButton),
                                         quorvel::test::ExpectMessage(
                                             "The Temporary Files folder \"" + PathOf("dest\\xE9\\x01") +
                                             "\" can't be kept in the settings: its name holds bytes that are "
                                             "no text or control characters."));
                           Press(dialog.m_cancelButton);
                       }),
              wxID_CANCEL);
    wxString kept;
    EXPECT_TRUE(settings.GetString("TempFolder", kept) && kept == PathOf("work/")) << kept;
}

// It opens in the home folder, not on the chooser's recent files.
TEST_F(FileDialogsTest, TheRestoreFolderDialogOpensInTheHomeFolderAndGivesTheChosenFolderExactly)
{
    const wxString odd = Folder(kDestination);
    std::string openedIn;
    const ChoosersShownForReal picking([&](FileChooser& chooser) {
        EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return !chooser.Folder().empty(); }));
        openedIn = chooser.Folder();
        EXPECT_TRUE(chooser.Select(odd));
        EXPECT_TRUE(chooser.Accept());
    });
    RestoreQuestions questions;
    const wxString chosen = questions.ChooseFolder("Select a destination for the restore:", false);
    EXPECT_EQ(picking.Shown(), 1);
    EXPECT_EQ(openedIn, Bytes(platform::WorkingFolder()));
    EXPECT_EQ(BytesOfName(chosen), BytesOfName(odd));
}

// A file's name is proposed as it is shown, with a filter that keeps it:
// left so, the file is saved under exactly its own bytes, in the folder
// chosen. The dialog opens in the file's folder, or in the home folder
// where that is gone.
TEST_F(FileDialogsTest, TheSaveDialogSavesAFileUnderItsOwnNameFromItsOwnFolder)
{
    const std::string longName(255, 'n');
    const struct {
        std::string folder;
        std::string name;
        std::string shown;
    } cases[] = {
        {"from", "README", "README"},
        {"from", "sp ace", "sp ace"},
        {"from", "d\xE9", "d\\xE9"},
        {"from", longName, longName},
        {"from", ".bashrc", ".bashrc"},
        {"from", "a.tar.gz", "a.tar.gz"},
        {"from", "name.", "name."},
        {"from", "caf\xE9.txt", "caf\\xE9.txt"},
        {"from", "x.\xE9", "x.\\xE9"},
        {"from\xE9", "README", "README"},
    };
    RequestDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const wxString file = File(c.folder + "/" + c.name);
        const wxString target = Folder("to\xE9-" + std::to_string(&c - cases));
        std::string openedIn;
        std::string proposed;
        const ChoosersShownForReal saving([&](FileChooser& chooser) {
            EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return !chooser.Folder().empty(); }));
            openedIn = chooser.Folder();
            proposed = chooser.NameField();
            EXPECT_TRUE(chooser.Open(target));
            EXPECT_TRUE(chooser.Accept());
        });
        const wxString chosen = dialogs.ChooseSaveLocation(
            SnapshotRestore::SaveTitle(file), file, SnapshotRestore::SaveFilter(file));
        EXPECT_EQ(openedIn, Bytes(PathOf(NameOfBytes(c.folder))));
        EXPECT_EQ(proposed, c.shown);
        EXPECT_EQ(BytesOfName(chosen), BytesOfName(target) + "/" + c.name);
    }

    const wxString gone = PathOf("gone/README");
    std::string openedIn;
    const ChoosersShownForReal cancelling([&](FileChooser& chooser) {
        EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return !chooser.Folder().empty(); }));
        openedIn = chooser.Folder();
        chooser.Dialog().EndModal(wxID_CANCEL);
    });
    EXPECT_TRUE(dialogs.ChooseSaveLocation("Save", gone, SnapshotRestore::SaveFilter(gone)).empty());
    EXPECT_EQ(openedIn, Bytes(platform::WorkingFolder()));
}

TEST_F(FileDialogsTest, TheJobsAndNotificationsFileDialogsGiveTheChosenFileExactly)
{
    const wxString odd = Folder(kSub);
    const wxString jobs = File(kSub + "/Fotos\xE9.quorveljobs");
    JobsExchangeDialogs exchange;
    {
        const ChoosersShownForReal picking = Choosing(jobs);
        EXPECT_EQ(BytesOfName(exchange.ChooseImportFile()), BytesOfName(jobs));
    }

    const auto savingInto = [](const wxString& folder) {
        return ChoosersShownForReal([folder](FileChooser& chooser) {
            EXPECT_TRUE(chooser.Open(folder));
            EXPECT_TRUE(chooser.Accept());
        });
    };
    {
        const ChoosersShownForReal saving = savingInto(odd);
        EXPECT_EQ(BytesOfName(exchange.ChooseExportFile("Exported.quorveljobs")),
                  BytesOfName(odd) + "/Exported.quorveljobs");
    }
    {
        NotificationQueue queue;
        auto* notifications = new ExportingNotifications(nullptr, queue);
        const ChoosersShownForReal saving = savingInto(odd);
        wxString path;
        EXPECT_TRUE(notifications->ChooseExportFile(path));
        EXPECT_EQ(BytesOfName(wxFileName(path).GetPath()), BytesOfName(odd));
        notifications->Destroy();
    }
}

// GTK's chooser completes a name that is no text to its readable form,
// which names nothing, and takes it; a path typed by hand may name nothing
// too. A dialog whose folder or file must exist refuses such a path,
// naming it, and lets the user choose again.
TEST_F(FileDialogsTest, EveryDialogWhoseFolderOrFileMustExistRefusesATypedPathOfNothingAndStaysOpen)
{
    const wxString source = Folder("source");
    Folder("source/" + kSub);
    const wxString kept = Folder("source/kept");
    const wxString file = File("source/kept.txt");
    const wxString jobs = File("Fotos.quorveljobs");
    // GTK's readable form of the name "sub\xE9".
    const wxString completed = source + wxString::FromUTF8("/sub\xEF\xBF\xBD (invalid encoding)");
    const wxString missingFile = PathOf("source/missing.txt");
    Manager::Instance()->AddConfigManager(&settings);
    Job job;
    job.SetSource(source + "/");
    PickersJobDialog editor(nullptr, &job, false);
    PickersSettingsDialog settingsDialog(nullptr);

    {
        SCOPED_TRACE("Filters: Add Folder");
        const ChoosersShownForReal picking = RefusingThenTaking(completed + "/", completed, true, kept);
        Press(editor.m_addFolderButton);
        EXPECT_EQ(picking.Shown(), 1);
        EXPECT_EQ(job.GetExcludedFolders(), std::vector<wxString>{kept + "/"});
    }
    {
        SCOPED_TRACE("Filters: Add File");
        const ChoosersShownForReal picking = RefusingThenTaking(missingFile, missingFile, false, file);
        Press(editor.m_addFileButton);
        EXPECT_EQ(picking.Shown(), 1);
        EXPECT_EQ(job.GetExcludedFiles(), std::vector<wxString>{file});
    }
    const struct {
        const char* name;
        wxDirPickerCtrl* picker;
    } pickers[] = {{"the job's source", editor.m_sourcePicker},
                   {"Settings: Temporary Files", settingsDialog.m_tempFolderPicker}};
    for (const auto& each : pickers) {
        SCOPED_TRACE(each.name);
        const ChoosersShownForReal picking = RefusingThenTaking(completed + "/", completed, true, kept);
        Press(ButtonOf(each.picker));
        EXPECT_EQ(picking.Shown(), 1);
        EXPECT_EQ(each.picker->GetTextCtrl()->GetValue(), kept);
    }
    {
        SCOPED_TRACE("Import");
        const wxString missingJobs = PathOf("missing.quorveljobs");
        const ChoosersShownForReal picking = RefusingThenTaking(missingJobs, missingJobs, false, jobs);
        JobsExchangeDialogs exchange;
        EXPECT_EQ(exchange.ChooseImportFile(), jobs);
        EXPECT_EQ(picking.Shown(), 1);
    }
}

// The editor offers to make a destination that does not exist yet, and a
// restore makes its folder.
TEST_F(FileDialogsTest, TheDestinationAndRestoreFolderDialogsTakeAFolderThatDoesNotExistYet)
{
    Job job;
    PickersJobDialog editor(nullptr, &job, false);
    {
        const ChoosersShownForReal picking = Typing(PathOf("new-destination/"));
        Press(ButtonOf(editor.m_destinationPicker));
        EXPECT_EQ(picking.Shown(), 1);
    }
    EXPECT_EQ(editor.m_destinationPicker->GetTextCtrl()->GetValue(), PathOf("new-destination"));

    const ChoosersShownForReal picking = Typing(PathOf("restored here/"));
    RestoreQuestions questions;
    EXPECT_EQ(questions.ChooseFolder("Select a destination for the restore:", false), PathOf("restored here"));
    EXPECT_EQ(picking.Shown(), 1);
    EXPECT_FALSE(wxDirExists(PathOf("new-destination")));
    EXPECT_FALSE(wxDirExists(PathOf("restored here")));
}
