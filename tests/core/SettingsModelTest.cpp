// What the settings dialog loads, resets and stores, without the windows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/dir.h>
#include <wx/log.h>

#include "core/ConfigManager.h"
#include "core/Paths.h"
#include "core/ui/SettingsModel.h"
#include "platform/ExactFileNames.h"
#include "platform/ProgramFolder.h"
#include "platform/SessionAutostart.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"
#include "support/UnusableFolders.h"

namespace {

// Keeps the error log's messages while it lives.
class LoggedErrors : public wxLog {
public:
    LoggedErrors() : previous(wxLog::SetActiveTarget(this)) {}
    ~LoggedErrors() override { wxLog::SetActiveTarget(previous); }

    std::vector<wxString> messages;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Error)
            messages.push_back(text);
    }

private:
    wxLog* previous;
};

// Records every call of the two effects and answers with `succeed`, with
// `leftOut` as what the file manager's effect left out.
struct RecordingEffects {
    std::vector<bool> autostart;
    std::vector<bool> fileManager;
    bool succeed = true;
    wxString leftOut;
    wxString leftInPlace;  // what the autostart effect left in place

    SettingsEffects Effects()
    {
        SettingsEffects effects;
        effects.setAutostart = [this](bool enable, wxString& error) {
            autostart.push_back(enable);
            error = succeed ? leftInPlace : wxString("the autostart folder is read-only");
            return succeed;
        };
        effects.setFileManagerIntegration = [this](bool enable, wxString& error) {
            fileManager.push_back(enable);
            error = succeed ? leftOut : wxString("no file manager");
            return succeed;
        };
        return effects;
    }
};

// Every value set, none as Reset or an empty store would give it.
SettingsValues EveryValueSet()
{
    SettingsValues values;
    values.autoStartMinimized = true;
    values.integrateIntoFileManager = true;
    values.tempFolder = "/data/work/";
    values.logsFolder = "/data/logs/";
    values.askBackupCreate = values.askBackupRestore = values.askBackupDelete = values.askJobDelete = true;
    values.runUpdateCheckAtStart = true;
    values.alwaysOnTop = values.markOddEvenRows = values.showSplashScreen = true;
    values.showJobsManager = values.showBackupsManager = values.showNavigation = values.showStatusBar = true;
    values.showCreateToolbar = values.showManageToolbar = values.showBackupsToolbar = true;
    values.showTimeStamps = true;
    values.deleteLogsOlderThan = 10000;
    values.deleteLogsLargerThan = 100000;
    return values;
}

class SettingsModelTest : public quorvel::test::TempDirTest {};

}  // namespace

TEST_F(SettingsModelTest, AnEmptyStoreShowsEverythingOffAndTheDefaultFolders)
{
    const ConfigManager config;
    SettingsValues expected;
    expected.tempFolder = AppTempFolder();
    expected.logsFolder = LogsFolder();
    EXPECT_TRUE(SettingsModel::Load(config) == expected);

    // A folder stored empty shows the default folder too.
    ConfigManager emptyFolders;
    emptyFolders.SetString("TempFolder", wxString());
    emptyFolders.SetString("LogsFolder", wxString());
    EXPECT_TRUE(SettingsModel::Load(emptyFolders) == expected);
}

TEST_F(SettingsModelTest, AStoredFolderThatIsNotAFullPathShowsTheDefaultFolder)
{
    for (const wxString stored : {"rel-logs/", "~/logs/", "~/", "./here/"}) {
        ConfigManager config;
        config.SetString("TempFolder", stored);
        config.SetString("LogsFolder", stored);
        const SettingsValues values = SettingsModel::Load(config);
        EXPECT_EQ(values.tempFolder, AppTempFolder()) << stored;
        EXPECT_EQ(values.logsFolder, LogsFolder()) << stored;
    }
}

// Settings brought along with a home from another user: the folders left
// at their defaults show this user's defaults and are stored so, to be
// found again as the defaults; a folder the user chose shows and stays as
// chosen, also where it cannot be used now.
TEST_F(SettingsModelTest, FoldersAtAnotherUsersDefaultsShowAndStayThisUsersDefaults)
{
    ConfigManager config;
    config.SetString("TempFolder", "/tmp/QuorvelTemp-4242/");
    config.SetString("LogsFolder", "/home/olduser/.local/share/Quorvel/Logs/");
    RecordingEffects effects;

    const SettingsValues shown = SettingsModel::Load(config);
    EXPECT_EQ(shown.tempFolder, AppTempFolder());
    EXPECT_EQ(shown.logsFolder, LogsFolder());
    SettingsModel::Store(shown, config, effects.Effects());
    wxString stored;
    EXPECT_TRUE(config.GetString("TempFolder", stored) && stored == AppTempFolder()) << stored;
    EXPECT_TRUE(config.GetString("LogsFolder", stored) && stored == LogsFolder()) << stored;
    EXPECT_EQ(config.GetChosenFolder("TempFolder"), "");
    EXPECT_EQ(config.GetChosenFolder("LogsFolder"), "");

    config.SetString("TempFolder", "/media/olddisk/work/");
    config.SetString("LogsFolder", "/home/olduser/quorvel-logs/");
    const SettingsValues chosen = SettingsModel::Load(config);
    EXPECT_EQ(chosen.tempFolder, "/media/olddisk/work/");
    EXPECT_EQ(chosen.logsFolder, "/home/olduser/quorvel-logs/");
    SettingsModel::Store(chosen, config, effects.Effects());
    EXPECT_EQ(config.GetChosenFolder("TempFolder"), "/media/olddisk/work/");
    EXPECT_EQ(config.GetChosenFolder("LogsFolder"), "/home/olduser/quorvel-logs/");
    EXPECT_FALSE(wxDirExists("/media/olddisk/work")) << "showing and storing make nothing";
}

TEST_F(SettingsModelTest, SaveRefusesAFolderThatIsNotAFullPathNamingItsField)
{
    struct Case {
        wxString tempFolder;
        wxString logsFolder;
        wxString refused;  // the message, empty when nothing is refused
    };
    const std::vector<Case> cases = {
        {"/data/tmp", "/data/logs/", ""},
        {"", "", ""},  // an empty folder stands for the default one
        {"/data/tmp", "rel-logs", "Please provide a full path for the Logs."},
        {"/data/tmp", "~/logs", "Please provide a full path for the Logs."},
        {"~", "/data/logs", "Please provide a full path for the Temporary Files."},
        {"./tmp", "rel-logs", "Please provide a full path for the Temporary Files."},
        {" /data/tmp", "", "Please provide a full path for the Temporary Files."},
        {"/data/tmp", platform::NameOfBytes("/data/Protokolle \xFC/"),
         "The Logs folder \"/data/Protokolle \\xFC/\" can't be kept in the settings: its name holds bytes that are "
         "no text or control characters."},
        {wxString("/data/t") + wxUniChar(7) + "mp/", "/data/logs/",
         "The Temporary Files folder \"/data/t\\x07mp/\" can't be kept in the settings: its name holds bytes that "
         "are no text or control characters."},
    };
    for (const Case& c : cases) {
        SettingsValues values = EveryValueSet();
        values.tempFolder = c.tempFolder;
        values.logsFolder = c.logsFolder;
        // As loaded: no folder is chosen anew, only the names count.
        const auto problem = SettingsModel::Check(values, values, "Temporary Files", "Logs");
        EXPECT_EQ(problem ? problem->message : wxString(), c.refused) << c.tempFolder << " | " << c.logsFolder;
        if (problem) {
            EXPECT_EQ(problem->page, 0) << "the General page holds both folders";
        }
    }
}

// A folder chosen in the dialog that the program could not use is refused
// on Save with the folder and the reason, for either field; a missing one
// that can be made is made and taken, as the program makes it at its first
// use.
TEST_F(SettingsModelTest, SaveRefusesAChosenFolderThatCannotBeUsedNamingItAndWhy)
{
    const quorvel::test::OthersFolders theirs({{"private", 0700}});
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString theirRoot = quorvel::test::OthersFolders::Root();
    ASSERT_FALSE(theirRoot.empty()) << "run as root, which makes the folders of another user";
    ASSERT_TRUE(wxMkdir(PathOf("usable"), 0700));
    using Case = quorvel::test::UnusableFolder;
    std::vector<Case> cases = quorvel::test::MakeUnusableFolders(Root(), theirRoot, false);
    const wxString locked = PathOf("locked");
    cases.insert(cases.end(), {
        {"usable", PathOf("usable"), ""},
        {"missing, made", PathOf("made/for temp"), ""},
        // Named as the program names its defaults, on another disk.
        {"named as a temporary folder, made", PathOf("disk/QuorvelTemp-2024/"), ""},
        {"named as a logs folder, made", PathOf("disk/.local/share/Quorvel/Logs/"), ""},
        {"named as a temporary folder below a folder that refuses it", locked + "/QuorvelTemp-2024/",
         "cannot create a folder in " + locked + ": Permission denied"},
        {"named as a logs folder below a folder that refuses it", locked + "/.local/share/Quorvel/Logs",
         "cannot create a folder in " + locked + ": Permission denied"},
    });
    const struct {
        wxString SettingsValues::*value;
        const char* label;
    } fields[] = {{&SettingsValues::tempFolder, "Temporary Files"}, {&SettingsValues::logsFolder, "Logs"}};
    for (const auto& field : fields) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(field.label) + ", " + c.what);
            const SettingsValues loaded = EveryValueSet();
            SettingsValues values = loaded;
            values.*field.value = c.chosen;
            const auto problem = SettingsModel::Check(values, loaded, "Temporary Files", "Logs");
            const wxString refused =
                c.why.empty() ? wxString()
                              : wxString::Format("Quorvel cannot use the %s folder \"%s\": %s. Please choose another "
                                                 "folder.",
                                                 field.label, c.chosen, c.why);
            EXPECT_EQ(problem ? problem->message : wxString(), refused);
            if (problem) {
                EXPECT_EQ(problem->page, 0) << "the General page holds both folders";
            }
        }
    }
    for (const char* made : {"made/for temp", "disk/QuorvelTemp-2024", "disk/.local/share/Quorvel/Logs"})
        EXPECT_TRUE(wxDirExists(PathOf(made))) << made;
    EXPECT_EQ(quorvel::test::ReadBytes(PathOf("a-file")), "not a folder");
    ::chmod(locked.fn_str(), 0700);
}

// The default folders, of this user or another (settings brought from
// another home), are never refused and nothing is made for them; nor is a
// folder chosen before and shown as loaded, which stays chosen until the user
// chooses another. A name that Save refuses is told before any folder is
// made.
TEST_F(SettingsModelTest, SaveTakesTheDefaultsAndAFolderAsLoadedAndMakesNothingForARefusedName)
{
    const quorvel::test::OthersFolders theirs({{"QuorvelTemp-4242", 0700}, {"home", 0700}});
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString theirRoot = quorvel::test::OthersFolders::Root();
    ASSERT_FALSE(theirRoot.empty()) << "run as root, which makes the folders of another user";
    const wxString theirTemp = theirRoot + "/QuorvelTemp-4242/";
    const wxString theirLogs = theirRoot + "/home/.local/share/Quorvel/Logs/";
    const wxString chosenBefore = theirRoot + "/home/work/";
    const struct {
        const char* what;
        wxString temp;
        wxString logs;
        wxString loadedTemp;
        wxString loadedLogs;
    } cases[] = {
        {"this user's defaults", AppTempFolder(), LogsFolder(), "/data/work/", "/data/logs/"},
        {"emptied", "", "", "/data/work/", "/data/logs/"},
        {"another user's defaults", theirTemp, theirLogs, "/data/work/", "/data/logs/"},
        {"as loaded", chosenBefore, chosenBefore, chosenBefore, chosenBefore},
        {"as loaded, without the separator", theirRoot + "/home/work", theirRoot + "/home/work", chosenBefore,
         chosenBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsValues loaded = EveryValueSet();
        loaded.tempFolder = c.loadedTemp;
        loaded.logsFolder = c.loadedLogs;
        SettingsValues values = loaded;
        values.tempFolder = c.temp;
        values.logsFolder = c.logs;
        const auto problem = SettingsModel::Check(values, loaded, "Temporary Files", "Logs");
        EXPECT_FALSE(problem) << problem->message;
    }
    EXPECT_FALSE(wxDirExists(theirRoot + "/home/.local")) << "nothing is made under another user's folders";

    SettingsValues values = EveryValueSet();
    values.tempFolder = PathOf("not made");
    values.logsFolder = "logs";
    const auto problem = SettingsModel::Check(values, EveryValueSet(), "Temporary Files", "Logs");
    EXPECT_EQ(problem ? problem->message : wxString(), "Please provide a full path for the Logs.");
    EXPECT_FALSE(wxDirExists(PathOf("not made")));
}

TEST_F(SettingsModelTest, EveryValueStoredUnderItsKeyLoadsBackTheSame)
{
    const std::vector<const char*> flags = {
        "AutoStartMinimized", "IntegrateIntoWindowsExplorer", "AskBackupCreate", "AskBackupRestore",
        "AskBackupDelete", "AskJobDelete", "RunUpdateCheckAtStart", "AlwaysOnTop", "MarkOddEvenRows",
        "ShowSplashScreen", "ShowJobsManager", "ShowBackupsManager", "ShowNavigation", "ShowStatusBar",
        "ShowCreateToolbar", "ShowManageToolbar", "ShowBackupsToolbar", "ShowTimeStamps"};
    // Each flag alone on: only its own key is set, so no two boxes share a key.
    for (const char* key : flags) {
        ConfigManager config;
        config.SetBool(key, true);
        RecordingEffects effects;
        ConfigManager stored;
        SettingsModel::Store(SettingsModel::Load(config), stored, effects.Effects());
        for (const char* other : flags) {
            bool on = true;
            EXPECT_TRUE(stored.GetBool(other, on)) << other;
            EXPECT_EQ(on, other == std::string(key)) << "with " << key << " on, " << other;
        }
    }

    const SettingsValues values = EveryValueSet();
    ConfigManager config;
    RecordingEffects effects;
    SettingsModel::Store(values, config, effects.Effects());
    int32_t days = 0;
    int32_t megabytes = 0;
    EXPECT_TRUE(config.GetInt("DeleteLogsOlderThan", days) && days == 10000) << "stored in days, as shown";
    EXPECT_TRUE(config.GetInt("DeleteLogsLargerThan", megabytes) && megabytes == 100000) << "in megabytes";
    EXPECT_TRUE(SettingsModel::Load(config) == values);
}

TEST_F(SettingsModelTest, AFolderIsStoredAsTypedWithATrailingSeparatorAndAnEmptyOneAsTheDefault)
{
    struct Case {
        wxString typed;
        wxString stored;
    };
    const std::vector<Case> cases = {
        {"/data/tmp", "/data/tmp/"},
        {"/data/tmp/", "/data/tmp/"},
        {"/no/such/folder yet", "/no/such/folder yet/"},
        {"relative/folder", "relative/folder/"},
        {"", "(default)"},
    };
    for (const Case& c : cases) {
        SettingsValues values;
        values.tempFolder = c.typed;
        values.logsFolder = c.typed;
        ConfigManager config;
        RecordingEffects effects;
        SettingsModel::Store(values, config, effects.Effects());
        wxString temporary;
        wxString logs;
        config.GetString("TempFolder", temporary);
        config.GetString("LogsFolder", logs);
        const bool byDefault = c.stored == "(default)";
        EXPECT_EQ(temporary, byDefault ? AppTempFolder() : c.stored) << c.typed;
        EXPECT_EQ(logs, byDefault ? LogsFolder() : c.stored) << c.typed;
    }
    EXPECT_FALSE(wxDirExists("/no/such/folder yet")) << "nothing is made for a typed folder";
}

TEST_F(SettingsModelTest, ResetPutsTheDefaultsIntoTheListedValuesAndLeavesTheFiveOthers)
{
    for (const bool others : {true, false}) {
        SettingsValues values;
        values.autoStartMinimized = values.integrateIntoFileManager = values.runUpdateCheckAtStart = others;
        values.alwaysOnTop = values.markOddEvenRows = others;
        values.tempFolder = "/data/work/";
        values.logsFolder = "/data/logs/";
        values.showTimeStamps = true;
        values.deleteLogsOlderThan = 30;
        values.deleteLogsLargerThan = 4096;
        SettingsModel::Reset(values);

        SettingsValues expected = EveryValueSet();
        expected.autoStartMinimized = expected.integrateIntoFileManager = expected.runUpdateCheckAtStart = others;
        expected.alwaysOnTop = expected.markOddEvenRows = others;
        expected.tempFolder = AppTempFolder();
        expected.logsFolder = LogsFolder();
        expected.showTimeStamps = false;
        expected.deleteLogsOlderThan = 0;
        expected.deleteLogsLargerThan = 0;
        EXPECT_TRUE(values == expected) << "the five others " << others;
    }

    // Reset stores nothing.
    ConfigManager config;
    config.SetBool("AskJobDelete", false);
    SettingsValues shown = SettingsModel::Load(config);
    SettingsModel::Reset(shown);
    bool ask = true;
    EXPECT_TRUE(config.GetBool("AskJobDelete", ask) && !ask);
}

TEST_F(SettingsModelTest, EverySaveMakesTheSystemFollowBothBoxesAndATickedBoxIsStoredOnlyWhenItsEffectWorked)
{
    RecordingEffects effects;
    ConfigManager config;
    SettingsValues values;
    LoggedErrors errors;
    SettingsModel::Store(values, config, effects.Effects());
    SettingsModel::Store(values, config, effects.Effects());
    values.autoStartMinimized = true;
    SettingsModel::Store(values, config, effects.Effects());
    EXPECT_EQ(effects.autostart, (std::vector<bool>{false, false, true})) << "also when nothing changed";
    EXPECT_EQ(effects.fileManager, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(errors.messages.empty());
    bool on = false;
    EXPECT_TRUE(config.GetBool("AutoStartMinimized", on) && on);

    // The entry could not be written, the actions not installed: both boxes
    // are stored cleared, and the failures are logged.
    effects.succeed = false;
    values.integrateIntoFileManager = true;
    SettingsModel::Store(values, config, effects.Effects());
    EXPECT_TRUE(config.GetBool("AutoStartMinimized", on) && !on);
    EXPECT_TRUE(config.GetBool("IntegrateIntoWindowsExplorer", on) && !on);
    ASSERT_EQ(errors.messages.size(), 2u);
    EXPECT_EQ(errors.messages[0], "Quorvel could not start with the desktop session: the autostart folder is read-only");
    EXPECT_EQ(errors.messages[1], "Quorvel could not add its actions to the file manager: no file manager");

    // Some file managers' actions in place, one left out: stored ticked,
    // and what was left out is said.
    effects.succeed = true;
    effects.leftOut = "The actions for Nemo were left out: no Nemo";
    SettingsModel::Store(values, config, effects.Effects());
    EXPECT_TRUE(config.GetBool("IntegrateIntoWindowsExplorer", on) && on);
    ASSERT_EQ(errors.messages.size(), 3u);
    EXPECT_EQ(errors.messages[2], "The actions for Nemo were left out: no Nemo");

    // A cleared box is stored cleared, also when its effect failed; an
    // effect that is not there fails the same way.
    effects.leftOut.clear();
    values.integrateIntoFileManager = false;
    values.autoStartMinimized = false;
    effects.succeed = false;
    SettingsModel::Store(values, config, SettingsEffects{effects.Effects().setAutostart, nullptr});
    ASSERT_EQ(errors.messages.size(), 5u);
    EXPECT_EQ(errors.messages[3], "Quorvel could not stop starting with the desktop session: the autostart folder is "
                                  "read-only");
    EXPECT_EQ(errors.messages[4], "Quorvel could not remove its actions from the file manager: not available");
    EXPECT_TRUE(config.GetBool("IntegrateIntoWindowsExplorer", on) && !on);
    EXPECT_TRUE(config.GetBool("AutoStartMinimized", on) && !on);
}

// A user's own file left in place by a cleared box is named when the box is
// cleared, not again at every Save that keeps it cleared; a failure is told
// every time.
TEST_F(SettingsModelTest, WhatAClearedBoxLeftInPlaceIsNamedOnceWhenTheBoxIsCleared)
{
    RecordingEffects effects;
    ConfigManager config;
    SettingsValues values;
    values.autoStartMinimized = true;
    values.integrateIntoFileManager = true;
    SettingsModel::Store(values, config, effects.Effects());

    LoggedErrors errors;
    effects.leftInPlace = "The autostart entry is left in place";
    effects.leftOut = "A changed action is left in place";
    values.autoStartMinimized = false;
    values.integrateIntoFileManager = false;
    SettingsModel::Store(values, config, effects.Effects());
    SettingsModel::Store(values, config, effects.Effects());
    EXPECT_EQ(errors.messages,
              (std::vector<wxString>{"The autostart entry is left in place", "A changed action is left in place"}));
    EXPECT_EQ(effects.autostart, (std::vector<bool>{true, false, false})) << "every Save follows the box";

    effects.succeed = false;
    SettingsModel::Store(values, config, effects.Effects());
    EXPECT_EQ(errors.messages.size(), 4u);
}

// The program's own effect of the integration box reaches the file manager's
// actions: clearing it with nothing installed is done, and ticking it from a
// program without its request client beside it says that the client is
// missing (tests run from a folder without one).
TEST_F(SettingsModelTest, TheIntegrationBoxInstallsAndRemovesTheFileManagerActions)
{
    const SettingsEffects effects = ProgramSettingsEffects();
    wxString error;
    EXPECT_TRUE(effects.setFileManagerIntegration(false, error)) << error;
    EXPECT_FALSE(effects.setFileManagerIntegration(true, error));
    EXPECT_NE(error.Find("quorvel-request"), wxNOT_FOUND) << error;
}

// At start, only what a ticked box put in place is renewed after a move,
// and only a renewal that failed is told, naming what and why.
TEST_F(SettingsModelTest, AtStartOnlyTheTickedBoxesAreRenewedAndOnlyFailuresAreTold)
{
    const wxString autostartFailed = "Quorvel could not rewrite its autostart entry, which names a copy of the program "
                                     "that is no longer there: cannot write the entry";
    const wxString actionsFailed = "Quorvel could not rewrite its file manager actions, which name a copy of the "
                                   "program that is no longer there: cannot write an action";
    const struct {
        bool autostartTicked;
        bool actionsTicked;
        bool renewalsWork;
        std::vector<std::string> renewed;
        std::vector<wxString> told;
    } cases[] = {
        {false, false, false, {}, {}},
        {true, false, true, {"autostart"}, {}},
        {false, true, true, {"actions"}, {}},
        {true, true, true, {"autostart", "actions"}, {}},
        {true, false, false, {"autostart"}, {autostartFailed}},
        {true, true, false, {"autostart", "actions"}, {autostartFailed, actionsFailed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.autostartTicked << c.actionsTicked << c.renewalsWork);
        ConfigManager config;
        if (c.autostartTicked)
            config.SetBool("AutoStartMinimized", true);
        if (c.actionsTicked)
            config.SetBool("IntegrateIntoWindowsExplorer", true);
        std::vector<std::string> renewed;
        SettingsEffects effects;
        effects.renewAutostart = [&](wxString& error) {
            renewed.push_back("autostart");
            error = c.renewalsWork ? wxString() : wxString("cannot write the entry");
            return c.renewalsWork;
        };
        effects.renewFileManagerIntegration = [&](wxString& error) {
            renewed.push_back("actions");
            error = c.renewalsWork ? wxString() : wxString("cannot write an action");
            return c.renewalsWork;
        };
        EXPECT_EQ(SettingsModel::RenewMovedEntries(config, effects), c.told);
        EXPECT_EQ(renewed, c.renewed);
    }
}

// The program's own renewal: with the box ticked, the entry that a copy of
// the program no longer there wrote starts this copy afterwards; with the
// box cleared it is left as it is.
TEST_F(SettingsModelTest, AtStartTheAutostartEntryOfAMovedCopyStartsThisCopyWhileTheBoxIsTicked)
{
    const wxString path = platform::SessionAutostartEntryPath();
    const std::string gone = platform::SessionAutostartEntry(PathOf("old place/quorvel")).utf8_string();
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        quorvel::test::WriteBytes(path, gone);
        ConfigManager config;
        config.SetBool("AutoStartMinimized", ticked);
        EXPECT_TRUE(SettingsModel::RenewMovedEntries(config, ProgramSettingsEffects()).empty());
        EXPECT_EQ(quorvel::test::ReadBytes(path),
                  ticked ? platform::SessionAutostartEntry(platform::ProgramPath()).utf8_string() : gone);
    }
}
