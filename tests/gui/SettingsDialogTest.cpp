// The settings dialog, built for real under a display and driven through its
// controls and buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include "QuestionExpectations.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "core/ui/Installed.h"
#include "gui/DialogLayout.h"
#include "gui/DialogTesting.h"
#include "gui/ManagedWindows.h"
#include "gui/ResourcePaths.h"
#include "gui/WholeMessagesLog.h"
#include "gui/WindowManagerDisplay.h"
#include "gui/dialogs/SettingsDialog.h"
#include "platform/ExactFileNames.h"
#include "platform/FileManagerIntegration.h"
#include "platform/Folders.h"
#include "platform/ProgramFolder.h"
#include "platform/SessionAutostart.h"
#include "support/EventLoop.h"

using quorvel::test::Press;
using quorvel::test::RunModal;

namespace {

// Only widens access: the using-declarations make the base's protected controls public for the
// tests, and the constructors are inherited.
class TestSettingsDialog : public SettingsDialog {
public:
    using SettingsDialog::SettingsDialog;
    using SettingsDialogBase::m_cancelButton;
    using SettingsDialogBase::m_deleteLogsLargerThanSpin;
    using SettingsDialogBase::m_deleteLogsOlderThanSpin;
    using SettingsDialogBase::m_listbook;
    using SettingsDialogBase::m_logsFolderPicker;
    using SettingsDialogBase::m_resetButton;
    using SettingsDialogBase::m_runUpdateCheckAtStartCheck;
    using SettingsDialogBase::m_saveButton;
    using SettingsDialogBase::m_tempFolderPicker;

    // After Reset a box shows its loaded value if keptByReset, otherwise `reset`. With each key
    // stored as !reset: AskBackupCreate is stored false and shows checked, AutoStartMinimized is
    // stored true and stays checked, and ShowTimeStamps is stored true and ends unchecked.
    struct Box {
        wxCheckBox* check;
        const char* key;
        bool reset;  // checked by Reset; false: unchecked or left alone
        bool keptByReset;
    };

    // Every check box with the setting it shows, and what Reset does to it.
    std::vector<Box> Boxes() const
    {
        // The order matters: tests reach the autostart box as index 0 and the file-manager box as
        // index 1. Each call builds a new vector from the current members.
        return {
            {m_autoStartMinimizedCheck, "AutoStartMinimized", false, true},
            {m_integrateIntoExplorerCheck, "IntegrateIntoWindowsExplorer", false, true},
            {m_askBackupCreateCheck, "AskBackupCreate", true, false},
            {m_askBackupRestoreCheck, "AskBackupRestore", true, false},
            {m_askBackupDeleteCheck, "AskBackupDelete", true, false},
            {m_askJobDeleteCheck, "AskJobDelete", true, false},
            {m_runUpdateCheckAtStartCheck, "RunUpdateCheckAtStart", false, true},
            {m_alwaysOnTopCheck, "AlwaysOnTop", false, true},
            {m_markOddEvenRowsCheck, "MarkOddEvenRows", false, true},
            {m_showSplashScreenCheck, "ShowSplashScreen", true, false},
            {m_showJobsManagerCheck, "ShowJobsManager", true, false},
            {m_showBackupsManagerCheck, "ShowBackupsManager", true, false},
            {m_showNavigationCheck, "ShowNavigation", true, false},
            {m_showStatusBarCheck, "ShowStatusBar", true, false},
            {m_showCreateToolbarCheck, "ShowCreateToolbar", true, false},
            {m_showManageToolbarCheck, "ShowManageToolbar", true, false},
            {m_showBackupsToolbarCheck, "ShowBackupsToolbar", true, false},
            {m_showTimeStampsCheck, "ShowTimeStamps", false, false},
        };
    }

    // In listbook order, indexed the way SelectPage takes pages.
    std::vector<wxScrolledWindow*> Pages() const { return {m_generalPage, m_interfacePage, m_loggingPage}; }

    // Types into a folder field as a user does, letter events and all.
    static void Type(wxDirPickerCtrl* picker, const wxString& text) { picker->GetTextCtrl()->SetValue(text); }
};

// The folder a picker shows (the picker leaves out the trailing separator
// that a Save puts back).
std::string Shown(const wxDirPickerCtrl* picker)
{
    // Passed through WithTrailingBackslash and returned as UTF-8, so it compares as a std::string
    // with the stored folders, which end in a separator.
    return WithTrailingBackslash(picker->GetTextCtrlValue()).utf8_string();
}

// Records what a Save asks of the system and answers that it was done.
struct RecordingEffects {
    std::vector<bool> autostart;
    std::vector<bool> fileManager;
    // Each effect appends the requested state and returns true through the comma operator, leaving
    // the error text untouched.
    SettingsEffects effects{[this](bool on, wxString&) { return autostart.push_back(on), true; },
                            [this](bool on, wxString&) { return fileManager.push_back(on), true; }};
};

class SettingsDialogTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Each test starts with an empty store registered with the Manager.
        StartAfresh();
        // The recording effects stay installed for the whole test. TearDown uninstalls them before
        // the base tears down.
        effectsInstalled = Installed<SettingsEffects>(recording.effects);
    }

    void TearDown() override
    {
        effectsInstalled.Uninstall();
        DialogTest::TearDown();
    }

    // An empty settings store, as at the start of a new process; earlier
    // stores are kept until the test ends.
    void StartAfresh()
    {
        // The unique_ptr keeps ownership here while the Manager is given only the raw pointer.
        stores.emplace_back(new ConfigManager);
        Manager::Instance()->AddConfigManager(stores.back().get());
    }

    // Ends the program as it does (the settings file written), starts it
    // again and reads the file.
    void Restart()
    {
        // An ASSERT in a void helper ends only the helper, so callers wrap Restart in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(SettingsFileParser::SaveSettings());
        StartAfresh();
        // Loads into the new, empty store, so every value read afterwards comes from the file.
        SettingsFileParser::LoadSettings();
    }

    // The tests rely on the Manager's current config manager being the one StartAfresh added last.
    static ConfigManager& Config() { return *Manager::Instance()->GetConfigManager(); }

    static bool Flag(const char* key)
    {
        bool on = false;
        // A missing key fails the test and reads as false.
        EXPECT_TRUE(Config().GetBool(key, on)) << key << " is stored";
        return on;
    }

    // Opens the dialog, lets `edit` work on it and presses `button`.
    int Run(const std::function<void(TestSettingsDialog&)>& edit, wxButton* TestSettingsDialog::*button)
    {
        // Each run builds a new dialog, which loads the store as it stands now. `edit` runs while
        // the dialog is modal, the pressed button ends it, and the modal result comes back,
        // wxID_OK for Save.
        TestSettingsDialog dialog(nullptr);
        return RunModal(dialog, [&] {
            edit(dialog);
            Press(dialog.*button);
        });
    }

    RecordingEffects recording;

private:
    std::vector<std::unique_ptr<ConfigManager>> stores;
    Installed<SettingsEffects> effectsInstalled;
};

}  // namespace

TEST_F(SettingsDialogTest, AnEmptyStoreShowsEveryBoxUncheckedBothLimitsAtZeroAndTheDefaultFolders)
{
    TestSettingsDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Settings");
    // A minimum size of 680 x 443.
    EXPECT_GE(dialog.GetSize().GetWidth(), 680);
    EXPECT_GE(dialog.GetSize().GetHeight(), 443);
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog.m_listbook->GetSelection(), 0) << "General first";
    for (const auto& box : dialog.Boxes())
        EXPECT_FALSE(box.check->GetValue()) << box.key;
    EXPECT_EQ(dialog.m_deleteLogsOlderThanSpin->GetValue(), 0);
    EXPECT_EQ(dialog.m_deleteLogsLargerThanSpin->GetValue(), 0);
    EXPECT_EQ(Shown(dialog.m_tempFolderPicker), AppTempFolder().utf8_string());
    EXPECT_EQ(Shown(dialog.m_logsFolderPicker), LogsFolder().utf8_string());
    EXPECT_FALSE(dialog.m_runUpdateCheckAtStartCheck->IsEnabled()) << "no update check on this system";

    // Without a resource folder the page images cannot be loaded.
    ASSERT_FALSE(ResourceFolder().empty()) << "run through ctest, which names the build's resource folder";
    ASSERT_EQ(dialog.m_listbook->GetPageCount(), 3u);
    for (size_t page = 0; page < 3; ++page) {
        const int image = dialog.m_listbook->GetPageImage(page);
        ASSERT_NE(image, wxNOT_FOUND) << dialog.m_listbook->GetPageText(page);
        EXPECT_EQ(dialog.m_listbook->GetImageList()->GetBitmap(image).GetSize(), wxSize(48, 48));
    }
}

TEST_F(SettingsDialogTest, EachBoxIsSavedUnderItsOwnKey)
{
    // Used only to list the keys; never shown.
    TestSettingsDialog shown(nullptr);
    const size_t count = shown.Boxes().size();
    // One run per box, 18 in all, each saving with only box `on` checked. A box stored under the
    // wrong key then shows up as a wrong flag.
    for (size_t on = 0; on < count; ++on) {
        EXPECT_EQ(Run(
                      [&](TestSettingsDialog& dialog) {
                          for (size_t box = 0; box < count; ++box)
                              dialog.Boxes()[box].check->SetValue(box == on);
                      },
                      &TestSettingsDialog::m_saveButton),
                  wxID_OK);
        for (const auto& box : shown.Boxes())
            EXPECT_EQ(Flag(box.key), box.key == shown.Boxes()[on].key) << "with only " << shown.Boxes()[on].key;
    }
}

TEST_F(SettingsDialogTest, SavedSettingsComeBackInEveryControlAfterARestart)
{
    // The logs folder is made beforehand and the work folder is not, so the check after the
    // restart can show that Save made it.
    const wxString typedTemp = PathOf("work");
    const wxString typedLogs = PathOf("logs");
    ASSERT_TRUE(wxMkdir(typedLogs));
    std::vector<bool> pattern;
    ASSERT_EQ(Run(
                  [&](TestSettingsDialog& dialog) {
                      // Alternates starting with true: box 0 true, box 1 false, box 2 true, and so
                      // on.
                      bool on = true;
                      for (const auto& box : dialog.Boxes()) {
                          box.check->SetValue(on);
                          pattern.push_back(on);
                          on = !on;
                      }
                      dialog.m_deleteLogsOlderThanSpin->SetValue(10000);
                      dialog.m_deleteLogsLargerThanSpin->SetValue(4096);
                      TestSettingsDialog::Type(dialog.m_tempFolderPicker, typedTemp);
                      TestSettingsDialog::Type(dialog.m_logsFolderPicker, typedLogs);
                  },
                  &TestSettingsDialog::m_saveButton),
              wxID_OK);
    // One Save asks for autostart once with box 0's state and for the file-manager integration
    // once with box 1's state.
    EXPECT_EQ(recording.autostart, std::vector<bool>{pattern[0]});
    EXPECT_EQ(recording.fileManager, std::vector<bool>{pattern[1]});

    ASSERT_NO_FATAL_FAILURE(Restart());
    wxString folder;
    EXPECT_TRUE(Config().GetString("TempFolder", folder));
    // The typed path is stored with "/" appended.
    EXPECT_EQ(folder, typedTemp + "/") << "stored as typed";
    EXPECT_TRUE(wxDirExists(typedTemp)) << "made by Save, as the program makes it when it is used";
    EXPECT_TRUE(Config().GetString("LogsFolder", folder));
    EXPECT_EQ(folder, typedLogs + "/");

    TestSettingsDialog reopened(nullptr);
    const auto boxes = reopened.Boxes();
    for (size_t box = 0; box < boxes.size(); ++box)
        EXPECT_EQ(boxes[box].check->GetValue(), pattern[box]) << boxes[box].key;
    EXPECT_EQ(reopened.m_deleteLogsOlderThanSpin->GetValue(), 10000);
    EXPECT_EQ(reopened.m_deleteLogsLargerThanSpin->GetValue(), 4096);
    EXPECT_EQ(Shown(reopened.m_tempFolderPicker), (typedTemp + "/").utf8_string());
    EXPECT_EQ(Shown(reopened.m_logsFolderPicker), (typedLogs + "/").utf8_string());
}

TEST_F(SettingsDialogTest, AnEmptiedFolderFieldIsStoredAsTheDefaultFolder)
{
    // Non-default folders are stored first, so storing the defaults is a visible change.
    Config().SetString("TempFolder", "/data/work/");
    Config().SetString("LogsFolder", "/data/logs/");
    ASSERT_EQ(Run(
                  [&](TestSettingsDialog& dialog) {
                      TestSettingsDialog::Type(dialog.m_tempFolderPicker, wxString());
                      TestSettingsDialog::Type(dialog.m_logsFolderPicker, wxString());
                  },
                  &TestSettingsDialog::m_saveButton),
              wxID_OK);
    wxString folder;
    EXPECT_TRUE(Config().GetString("TempFolder", folder) && folder == AppTempFolder()) << folder;
    EXPECT_TRUE(Config().GetString("LogsFolder", folder) && folder == LogsFolder()) << folder;
}

// A folder is shown readably and kept exactly by a Save that leaves its
// field as shown: one whose name reads like an escape keeps its backslash,
// one whose name is no text, which the settings file cannot hold, is told
// and nothing is stored; a field typed into keeps the text.
TEST_F(SettingsDialogTest, AFolderIsShownReadablyAndKeptExactlyBySave)
{
    Config().SetString("TempFolder", "/data/Entw\\xFCrfe/");
    Config().SetString("LogsFolder", "/data/logs/");
    const wxString typedLogs = PathOf("Protokolle\\x5Cx41/");
    wxString shown;
    ASSERT_EQ(Run(
                  [&](TestSettingsDialog& dialog) {
                      shown = dialog.m_tempFolderPicker->GetTextCtrl()->GetValue();
                      TestSettingsDialog::Type(dialog.m_logsFolderPicker, typedLogs);
                  },
                  &TestSettingsDialog::m_saveButton),
              wxID_OK);
    // The field shows different text from the stored value. A Save that leaves the field as shown
    // still stores the original value, and the typed logs folder is stored exactly as typed.
    EXPECT_EQ(shown, "/data/Entw\\x5CxFCrfe/");
    wxString folder;
    EXPECT_TRUE(Config().GetString("TempFolder", folder) && folder == "/data/Entw\\xFCrfe/") << folder;
    EXPECT_TRUE(Config().GetString("LogsFolder", folder) && folder == typedLogs) << folder;

    // NameOfBytes gives a name made of raw bytes rather than text, which the settings file cannot
    // hold.
    Config().SetString("TempFolder", platform::NameOfBytes("/data/Entw\xFCrfe/"));
    // A snapshot of all settings, compared with the store after Cancel.
    const SettingsValues before = SettingsModel::Load(Config());
    TestSettingsDialog dialog(nullptr);
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                           EXPECT_EQ(dialog.m_tempFolderPicker->GetTextCtrl()->GetValue(), "/data/Entw\\xFCrfe/");
                           // The dialog stays open after the message, so Cancel ends it.
                           wxTEST_DIALOG(Press(dialog.m_saveButton),
                                         quorvel::test::ExpectMessage(
                                             "The Temporary Files folder \"/data/Entw\\xFCrfe/\" can't be kept in "
                                             "the settings: its name holds bytes that are no text or control "
                                             "characters."));
                           Press(dialog.m_cancelButton);
                       }),
              wxID_CANCEL);
    EXPECT_TRUE(SettingsModel::Load(Config()) == before) << "nothing is stored";
}

// A folder that is not a full path would put the logs or work files
// wherever the program was started: Save tells it on the General page and
// stores and applies nothing until it is corrected.
TEST_F(SettingsDialogTest, AFolderThatIsNotAFullPathIsRefusedOnItsPageAndNothingIsStored)
{
    Config().SetString("TempFolder", "/data/work/");
    Config().SetString("LogsFolder", "/data/logs/");
    const SettingsValues before = SettingsModel::Load(Config());
    const struct {
        wxDirPickerCtrl* TestSettingsDialog::*picker;
        const char* typed;
    } cases[] = {
        {&TestSettingsDialog::m_logsFolderPicker, "rel-logs"},
        {&TestSettingsDialog::m_logsFolderPicker, "~/logs"},
        {&TestSettingsDialog::m_tempFolderPicker, "work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TestSettingsDialog dialog(nullptr);
        const int result = RunModal(dialog, [&] {
            // Other controls are changed as well, so "nothing is stored" covers them too.
            dialog.Boxes()[0].check->SetValue(true);
            dialog.m_deleteLogsOlderThanSpin->SetValue(7);
            TestSettingsDialog::Type(dialog.*c.picker, c.typed);
            // Leaves the folders' page, so the switch back to page 0 after Save can be seen.
            dialog.SelectPage(2);
            // The message names the field by the label the page shows.
            const wxString label = (dialog.*c.picker)->GetParent()->GetLabel();
            EXPECT_TRUE(label == "Logs" || label == "Temporary Files") << label;
            wxTEST_DIALOG(Press(dialog.m_saveButton),
                          quorvel::test::ExpectMessage("Please provide a full path for the " + label + "."));
            EXPECT_TRUE(dialog.IsModal()) << "the dialog stays open for the correction";
            EXPECT_EQ(dialog.m_listbook->GetSelection(), 0) << "the General page holds the folder";
            Press(dialog.m_cancelButton);
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_TRUE(SettingsModel::Load(Config()) == before) << "nothing is stored";
        EXPECT_TRUE(recording.autostart.empty() && recording.fileManager.empty()) << "nothing is applied";
    }

    // Corrected, the same Save goes through.
    const wxString logs = PathOf("logs");
    // A new dialog loads the unchanged store. Only the logs field is typed, now with a full path.
    EXPECT_EQ(Run([&](TestSettingsDialog& dialog) { TestSettingsDialog::Type(dialog.m_logsFolderPicker, logs); },
                  &TestSettingsDialog::m_saveButton),
              wxID_OK);
    wxString folder;
    EXPECT_TRUE(Config().GetString("LogsFolder", folder) && folder == logs + "/") << folder;
}

// A folder chosen that the program could not use is told on Save, naming
// it and why, and the dialog stays open on its page until it is corrected:
// set back to the default, it is taken.
TEST_F(SettingsDialogTest, AChosenFolderThatCannotBeUsedIsRefusedOnItsPageUntilCorrected)
{
    const wxString file = PathOf("a-file");
    // A regular file stands where the Logs folder should be.
    quorvel::test::WriteBytes(file, "not a folder");
    const SettingsValues before = SettingsModel::Load(Config());
    TestSettingsDialog dialog(nullptr);
    const int result = RunModal(dialog, [&] {
        dialog.Boxes()[0].check->SetValue(true);
        TestSettingsDialog::Type(dialog.m_logsFolderPicker, file);
        dialog.SelectPage(1);
        wxTEST_DIALOG(Press(dialog.m_saveButton),
                      quorvel::test::ExpectMessage("Quorvel cannot use the Logs folder \"" + file +
                                                   "\": it is not a folder. Please choose another folder."));
        EXPECT_TRUE(dialog.IsModal()) << "the dialog stays open for the correction";
        EXPECT_EQ(dialog.m_listbook->GetSelection(), 0) << "the General page holds the folder";
        EXPECT_TRUE(SettingsModel::Load(Config()) == before) << "nothing is stored";
        EXPECT_TRUE(recording.autostart.empty()) << "nothing is applied";

        // Reset puts the logs folder back to its default and keeps box 0 checked, since
        // AutoStartMinimized is kept by Reset. So Save stores the default folder and asks for
        // autostart once, with true.
        Press(dialog.m_resetButton);
        Press(dialog.m_saveButton);
    });
    EXPECT_EQ(result, wxID_OK);
    wxString folder;
    EXPECT_TRUE(Config().GetString("LogsFolder", folder) && folder == LogsFolder()) << folder;
    EXPECT_EQ(recording.autostart, std::vector<bool>{true});
}

TEST_F(SettingsDialogTest, ResetChangesOnlyTheListedControlsAndStoresNothingUntilSave)
{
    TestSettingsDialog listing(nullptr);
    // Storing !reset makes every change Reset makes to a box visible.
    for (const auto& box : listing.Boxes())
        Config().SetBool(box.key, !box.reset);
    Config().SetInt("DeleteLogsOlderThan", 30);
    Config().SetInt("DeleteLogsLargerThan", 4096);
    Config().SetString("TempFolder", "/data/work/");
    Config().SetString("LogsFolder", "/data/logs/");
    const SettingsValues before = SettingsModel::Load(Config());

    const auto reset = [](TestSettingsDialog& dialog) {
        Press(dialog.m_resetButton);
        for (const auto& box : dialog.Boxes())
            EXPECT_EQ(box.check->GetValue(), box.keptByReset ? !box.reset : box.reset) << box.key;
        EXPECT_EQ(dialog.m_deleteLogsOlderThanSpin->GetValue(), 0);
        EXPECT_EQ(dialog.m_deleteLogsLargerThanSpin->GetValue(), 0);
        EXPECT_EQ(Shown(dialog.m_tempFolderPicker), AppTempFolder().utf8_string());
        EXPECT_EQ(Shown(dialog.m_logsFolderPicker), LogsFolder().utf8_string());
    };
    // The same Reset is ended first by Cancel and then by Save.
    EXPECT_EQ(Run(reset, &TestSettingsDialog::m_cancelButton), wxID_CANCEL);
    EXPECT_TRUE(SettingsModel::Load(Config()) == before) << "Reset and Cancel change no setting";
    EXPECT_TRUE(recording.autostart.empty()) << "Cancel asks nothing of the system";

    EXPECT_EQ(Run(reset, &TestSettingsDialog::m_saveButton), wxID_OK);
    for (const auto& box : listing.Boxes())
        EXPECT_EQ(Flag(box.key), box.keptByReset ? !box.reset : box.reset) << box.key;
    // Starting at -1, a read that leaves the value untouched cannot pass.
    int32_t limit = -1;
    EXPECT_TRUE(Config().GetInt("DeleteLogsOlderThan", limit) && limit == 0);
    EXPECT_TRUE(Config().GetInt("DeleteLogsLargerThan", limit) && limit == 0);
    wxString folder;
    EXPECT_TRUE(Config().GetString("TempFolder", folder) && folder == AppTempFolder()) << folder;
}

TEST_F(SettingsDialogTest, TheCloseBoxStoresNothingAndAnswersCancel)
{
    TestSettingsDialog dialog(nullptr);
    const int result = RunModal(dialog, [&] {
        dialog.Boxes()[0].check->SetValue(true);
        dialog.m_deleteLogsOlderThanSpin->SetValue(7);
        dialog.Close();
    });
    EXPECT_EQ(result, wxID_CANCEL);
    bool on = false;
    // The store was empty, so a failed read shows that Close stored nothing.
    EXPECT_FALSE(Config().GetBool("AutoStartMinimized", on));
    int32_t days = 0;
    EXPECT_FALSE(Config().GetInt("DeleteLogsOlderThan", days));
    EXPECT_TRUE(recording.autostart.empty());
}

TEST_F(SettingsDialogTest, TheAutostartBoxWritesTheSessionsEntryForThisProgramAndClearingItRemovesIt)
{
    // The real autostart entry, in the test's own home.
    RecordingEffects fileManager;
    // The real autostart writer, with the file-manager effect still recorded.
    SettingsEffects effects{&platform::SetSessionAutostart, fileManager.effects.setFileManagerIntegration};
    Installed<SettingsEffects> installed(effects);
    const wxString entry = platform::SessionAutostartEntryPath();
    // Keeps the test from touching an entry outside the test's home.
    ASSERT_TRUE(entry.StartsWith(wxString::FromUTF8(std::getenv("HOME")))) << "in the test's home";

    // Returns a lambda that captures the flags by value, because it outlives this call.
    const auto setBoxes = [](bool autostart, bool integrate) {
        return [=](TestSettingsDialog& dialog) {
            dialog.Boxes()[0].check->SetValue(autostart);
            dialog.Boxes()[1].check->SetValue(integrate);
        };
    };
    ASSERT_EQ(Run(setBoxes(true, true), &TestSettingsDialog::m_saveButton), wxID_OK);
    EXPECT_TRUE(wxFileExists(entry));
    EXPECT_NE(quorvel::test::ReadBytes(entry).find(" /minimize\n"), std::string::npos);
    ASSERT_EQ(Run(setBoxes(false, false), &TestSettingsDialog::m_saveButton), wxID_OK);
    EXPECT_FALSE(wxFileExists(entry));
    // One file-manager request per Save.
    EXPECT_EQ(fileManager.fileManager, (std::vector<bool>{true, false}));
}

// The user's own autostart entry (the program's with a delay added): a Save
// with the box ticked leaves it as it is and names it, and the box is
// stored cleared; a Save with the box cleared leaves it too.
TEST_F(SettingsDialogTest, TheAutostartBoxLeavesTheUsersOwnEntryAsItIsAndNamesIt)
{
    RecordingEffects fileManager;
    SettingsEffects effects{&platform::SetSessionAutostart, fileManager.effects.setFileManagerIntegration};
    Installed<SettingsEffects> installed(effects);
    const wxString entry = platform::SessionAutostartEntryPath();
    // The user's entry is the program's own entry text plus one delay line.
    const std::string users =
        platform::SessionAutostartEntry(platform::ProgramPath()).utf8_string() + "X-GNOME-Autostart-Delay=60\n";
    quorvel::test::WriteBytes(entry, users);

    // Keeps error and fatal-level records only; wxLog levels are lower for more severe records.
    struct Errors : wxLog {
        std::vector<wxString> logged;
        void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
        {
            if (level <= wxLOG_Error)
                logged.push_back(text);
        }
    } errors;
    // The previous target is restored after both Saves and before `errors` goes out of scope.
    wxLog* previous = wxLog::SetActiveTarget(&errors);
    for (const bool ticked : {true, false}) {
        const auto tick = [ticked](TestSettingsDialog& dialog) { dialog.Boxes()[0].check->SetValue(ticked); };
        EXPECT_EQ(Run(tick, &TestSettingsDialog::m_saveButton), wxID_OK);
    }
    wxLog::SetActiveTarget(previous);

    // The user's file is unchanged, byte for byte.
    EXPECT_EQ(quorvel::test::ReadBytes(entry), users);
    const wxString named =
        "The autostart entry " + entry + " does not hold what Quorvel wrote there and is left in place.";
    EXPECT_EQ(errors.logged, std::vector<wxString>{"Quorvel could not start with the desktop session: " + named})
        << "said when the box is ticked; a Save that keeps it cleared says nothing more";
    bool on = true;
    // Stored cleared even though the first Save had the box ticked.
    EXPECT_TRUE(Manager::Instance()->GetConfigManager()->GetBool("AutoStartMinimized", on) && !on);
}

// The real file manager actions, made from the templates in the test's own
// home: the box installs them, and clearing it removes them again.
TEST_F(SettingsDialogTest, TheFileManagerBoxInstallsTheActionsAndClearingItRemovesThem)
{
    // The templates and the request program are given by build-time macros.
    const platform::FileManagerActionsSource source{QUORVEL_FILEMANAGER_TEMPLATES, QUORVEL_REQUEST_PROGRAM};
    SettingsEffects effects{recording.effects.setAutostart, [source](bool on, wxString& error) {
                                return platform::SetFileManagerActions(on, source, error);
                            }};
    Installed<SettingsEffects> installed(effects);
    const wxString dataHome = platform::UserDataHome();
    ASSERT_TRUE(dataHome.StartsWith(wxString::FromUTF8(std::getenv("HOME")))) << "in the test's home";
    // Two action files in each of three folders under the data home.
    const wxString actions[] = {
        dataHome + "nautilus/scripts/Create Quorvel Backup Job",
        dataHome + "nautilus/scripts/View Quorvel Snapshots",
        dataHome + "kio/servicemenus/quorvel-createbackupjob.desktop",
        dataHome + "kio/servicemenus/quorvel-viewsnapshots.desktop",
        dataHome + "nemo/actions/quorvel-createbackupjob.nemo_action",
        dataHome + "nemo/actions/quorvel-viewsnapshots.nemo_action",
    };
    const auto setBox = [](bool integrate) {
        return [=](TestSettingsDialog& dialog) { dialog.Boxes()[1].check->SetValue(integrate); };
    };

    ASSERT_EQ(Run(setBox(true), &TestSettingsDialog::m_saveButton), wxID_OK);
    EXPECT_TRUE(Flag("IntegrateIntoWindowsExplorer"));
    for (const wxString& action : actions)
        EXPECT_TRUE(wxFileExists(action)) << action;

    ASSERT_EQ(Run(setBox(false), &TestSettingsDialog::m_saveButton), wxID_OK);
    EXPECT_FALSE(Flag("IntegrateIntoWindowsExplorer"));
    for (const wxString& action : actions)
        EXPECT_FALSE(wxFileExists(action)) << action;
    // Clearing the box also removes the three top folders.
    for (const char* folder : {"nautilus", "kio", "nemo"})
        EXPECT_FALSE(wxDirExists(dataHome + folder)) << folder;
}

// Both boxes cleared, both files left in place: the two messages of one Save
// come in one box, each whole with the file it names.
TEST_F(SettingsDialogTest, TheMessagesOfOneSaveAreShownWholeInOneBox)
{
    const wxString home = wxString::FromUTF8(std::getenv("HOME"));
    const wxString keptEntry = "The autostart entry " + home +
                               "/.config/autostart/quorvel.desktop does not hold what Quorvel wrote there and is "
                               "left in place.";
    const wxString keptAction = "The file manager's action " + home +
                                "/.local/share/nemo/actions/quorvel-createbackupjob.nemo_action was changed since "
                                "Quorvel wrote it and is left in place.";
    // Both effects report success yet fill in an error, as when a file is left in place.
    SettingsEffects effects{[&](bool, wxString& error) { return error = keptEntry, true; },
                            [&](bool, wxString& error) { return error = keptAction, true; }};
    Installed<SettingsEffects> installed(effects);
    // Stored as on, so clearing both boxes asks for both removals.
    Config().SetBool("AutoStartMinimized", true);
    Config().SetBool("IntegrateIntoWindowsExplorer", true);
    // The program's log target for what it tells the user.
    WholeMessagesLog log;
    wxLog* const previous = wxLog::SetActiveTarget(&log);

    // Shown when the log is next flushed, here once the dialog has ended.
    wxLog::Suspend();
    const int saved = Run(
        [](TestSettingsDialog& dialog) {
            dialog.Boxes()[0].check->SetValue(false);
            dialog.Boxes()[1].check->SetValue(false);
        },
        &TestSettingsDialog::m_saveButton);
    wxLog::Resume();
    // Both messages in one box, separated by a blank line, with the application's display name
    // plus " Error" as the caption.
    wxTEST_DIALOG(wxLog::FlushActive(),
                  quorvel::test::ExpectMessage(keptEntry + "\n\n" + keptAction,
                                               wxTheApp->GetAppDisplayName() + " Error"));
    wxLog::SetActiveTarget(previous);
    EXPECT_EQ(saved, wxID_OK);
}

// A name that is no text in a message told through the log is shown as
// every message box shows names, alone as with another message.
TEST_F(SettingsDialogTest, AMessageToldThroughTheLogShowsANameThatIsNoTextReadably)
{
    const wxString entry = "The autostart entry " + platform::NameOfBytes("/home/u/dest\xE9\x01/quorvel.desktop") +
                           " does not hold what Quorvel wrote there and is left in place.";
    const wxString shownEntry = "The autostart entry /home/u/dest\\xE9\\x01/quorvel.desktop does not hold what "
                                "Quorvel wrote there and is left in place.";
    const wxString other = "The file manager actions could not be installed.";
    WholeMessagesLog log;
    wxLog* const previous = wxLog::SetActiveTarget(&log);
    const wxString caption = wxTheApp->GetAppDisplayName() + " Error";

    // One message alone in one flush.
    wxLogError("%s", entry);
    wxTEST_DIALOG(wxLog::FlushActive(), quorvel::test::ExpectMessage(shownEntry, caption));

    // Two messages in one flush.
    wxLogError("%s", entry);
    wxLogError("%s", other);
    wxTEST_DIALOG(wxLog::FlushActive(), quorvel::test::ExpectMessage(shownEntry + "\n\n" + other, caption));
    wxLog::SetActiveTarget(previous);
}

TEST_F(SettingsDialogTest, TheTwoFolderPickersStandInOneLine)
{
    TestSettingsDialog dialog(nullptr);
    dialog.Show();
    // Waits for the dialog to be on screen so the sizes are real.
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return dialog.IsShownOnScreen(); }));
    dialog.SelectPage(0);
    // Layout after SelectPage so the pickers are placed before their rectangles are read.
    dialog.Layout();
    const wxRect temp = dialog.m_tempFolderPicker->GetScreenRect();
    const wxRect logs = dialog.m_logsFolderPicker->GetScreenRect();
    EXPECT_EQ(temp.GetLeft(), logs.GetLeft());
    EXPECT_EQ(temp.GetRight(), logs.GetRight());
    dialog.Hide();
}

TEST_F(SettingsDialogTest, EveryPageShowsEveryControlWithoutOverlapOrClippingAtItsSize)
{
    TestSettingsDialog dialog(nullptr);
    dialog.Show();
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return dialog.IsShownOnScreen(); }));
    for (size_t page = 0; page < dialog.Pages().size(); ++page) {
        dialog.SelectPage(static_cast<int>(page));
        dialog.Layout();
        wxScrolledWindow* shown = dialog.Pages()[page];
        // If the sizer's minimum exceeds the client size, the page would have to scroll.
        const wxSize needed = shown->GetSizer()->GetMinSize();
        const wxSize room = shown->GetClientSize();
        EXPECT_LE(needed.GetWidth(), room.GetWidth()) << "page " << page << " scrolls sideways";
        EXPECT_LE(needed.GetHeight(), room.GetHeight()) << "page " << page << " scrolls";
        std::vector<const wxWindow*> controls;
        quorvel::test::CollectLaidOutControls(shown, controls);
        for (size_t one = 0; one < controls.size(); ++one) {
            const wxRect rect = controls[one]->GetScreenRect();
            // Each control must be at least as wide as its best width.
            EXPECT_GE(rect.GetWidth(), controls[one]->GetBestSize().GetWidth())
                << quorvel::test::Describe(controls[one]);
            // Each pair of controls is compared once.
            for (size_t other = one + 1; other < controls.size(); ++other)
                EXPECT_FALSE(rect.Intersects(controls[other]->GetScreenRect()))
                    << quorvel::test::Describe(controls[one]) << " overlaps "
                    << quorvel::test::Describe(controls[other]);
        }
    }
    dialog.Hide();
}

// Under a window manager the toolkit learns the size of a window's
// decorations only as the first window of its kind appears, and then takes
// them out of that window's client area. The first opening of the dialog,
// on a display of 1280 x 800, has the size of a later one all the same, and
// each page shows every control whole, inside what the page shows.
TEST_F(SettingsDialogTest, UnderAWindowManagerTheFirstOpeningShowsEveryPageWhole)
{
    if (quorvel::test::RanUnderWindowManager())
        return;
    std::vector<wxSize> sizes;
    for (const char* opening : {"the first opening", "a later opening"}) {
        SCOPED_TRACE(opening);
        TestSettingsDialog dialog(nullptr);
        // The client size before the dialog is shown, compared with the size once it is framed.
        const wxSize built = dialog.GetClientSize();
        // The toolkit tells that a window is shown once it is on the screen.
        bool onScreen = false;
        // Skip keeps the default handling; `onScreen` follows the latest show or hide.
        dialog.Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
            event.Skip();
            onScreen = event.IsShown();
        });
        RunModal(dialog, [&] {
            const auto pages = dialog.Pages();
            // A page has room when its client size covers its sizer's minimum in both directions.
            const auto roomFor = [](const wxWindow* page) {
                const wxSize needs = page->GetSizer()->GetMinSize();
                const wxSize room = page->GetClientSize();
                return room.GetWidth() >= needs.GetWidth() && room.GetHeight() >= needs.GetHeight();
            };
            // Once framed, the dialog comes to the size it was built with,
            // and its pages follow.
            EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] {
                return onScreen && quorvel::test::IsFramed(dialog) && dialog.GetClientSize() == built &&
                       std::all_of(pages.begin(), pages.end(), roomFor);
            })) << "built " << built.x << "x" << built.y << ", shown " << dialog.GetClientSize().x << "x"
                << dialog.GetClientSize().y << ", the first page " << pages[0]->GetClientSize().x << "x"
                << pages[0]->GetClientSize().y;
            // One size per opening, compared at the end.
            sizes.push_back(dialog.GetClientSize());
            for (size_t page = 0; page < pages.size(); ++page) {
                SCOPED_TRACE(dialog.m_listbook->GetPageText(page).utf8_string());
                // The toolkit has placed a page's controls once it draws it.
                bool drawn = false;
                // The paint handler marks the page as drawn. Refresh forces a paint after
                // SelectPage, and the check waits for it.
                pages[page]->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
                    event.Skip();
                    drawn = true;
                });
                dialog.SelectPage(static_cast<int>(page));
                pages[page]->Refresh();
                EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return drawn; }));
                quorvel::test::ExpectNothingClippedOrOverlapping(*pages[page]);
            }
            Press(dialog.m_cancelButton);
        });
    }
    // Both openings must have the first one's client size.
    EXPECT_EQ(sizes, std::vector<wxSize>(2, sizes.front()));
}
