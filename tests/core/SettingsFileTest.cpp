/*
 * Tests SettingsFileParser's saving and loading of the settings file: the registered keys of the
 * ConfigManager store and the saved layouts of the InterfaceManager, both reached through the
 * Manager singleton. Each test gets a fresh store and interface manager. The import step that
 * LoadSettings runs after reading a well-formed file is swapped for a counter and restored in
 * TearDown. Saves are compared byte for byte with the expected files, and loads are checked
 * through the store's getters. Failure cases check that the previous file survives, that nothing
 * else is left in the settings folder, and that a damaged file is set aside.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/utils.h>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/DataFileLimits.h"
#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "core/ui/ListColumns.h"
#include "support/TempDirTest.h"

using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;

namespace {

// What the file holds for a store in which nothing has been set: a column
// the window never stored a choice for is shown.
const char kEmptyStoreFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Settings>
  <General>
    <Bools>
      <AutoStartMinimized AutoStartMinimized="0"/>
      <IntegrateIntoWindowsExplorer IntegrateIntoWindowsExplorer="0"/>
      <RunUpdateCheckAtStart RunUpdateCheckAtStart="0"/>
      <AskBackupCreate AskBackupCreate="0"/>
      <AskBackupRestore AskBackupRestore="0"/>
      <AskBackupDelete AskBackupDelete="0"/>
      <AskJobDelete AskJobDelete="0"/>
    </Bools>
    <Ints/>
    <Strings>
      <TempFolder TempFolder=""/>
      <LogsFolder LogsFolder=""/>
    </Strings>
  </General>
  <View>
    <VisibleColumns>
      <TitleColumnVisible TitleColumnVisible="1"/>
      <DescriptionColumnVisible DescriptionColumnVisible="1"/>
      <NextBackupAtColumnVisible NextBackupAtColumnVisible="1"/>
      <FolderColumnVisible FolderColumnVisible="1"/>
      <NextBackupTypeColumnVisible NextBackupTypeColumnVisible="1"/>
      <ActiveScheduleColumnVisible ActiveScheduleColumnVisible="1"/>
      <StatusColumnVisible StatusColumnVisible="1"/>
    </VisibleColumns>
  </View>
  <Layout>
    <WindowPosX option="0"/>
    <WindowPosY option="0"/>
    <WindowSizeX option="0"/>
    <WindowSizeY option="0"/>
    <TitleColumnWidth option="0"/>
    <DescriptionColumnWidth option="0"/>
    <NextBackupInColumnWidth option="0"/>
    <NextBackupAtColumnWidth option="0"/>
    <JobFolderColumnWidth option="0"/>
    <NextBackupTypeColumnWidth option="0"/>
    <JobActiveOnColumnWidth option="0"/>
    <StatusColumnWidth option="0"/>
    <BackupTypesColumnWidth option="0"/>
    <BackupCreatedColumnWidth option="0"/>
    <BackupFileColumnWidth option="0"/>
    <BackupNotesColumnWidth option="0"/>
  </Layout>
  <CurrentLayout option=""/>
  <Perspectives/>
  <Interface>
    <AlwaysOnTop option="0"/>
    <MarkOddEvenRows option="0"/>
    <ShowSplashScreen option="0"/>
    <ShowCreateToolbar option="0"/>
    <ShowManageToolbar option="0"/>
    <ShowBackupsToolbar option="0"/>
    <ShowJobsManager option="0"/>
    <ShowBackupsManager option="0"/>
    <ShowNavigation option="0"/>
    <ShowStatusBar option="0"/>
  </Interface>
  <Logging>
    <Ints>
      <DeleteLogsOlderThan DeleteLogsOlderThan="0"/>
      <DeleteLogsLargerThan DeleteLogsLargerThan="0"/>
    </Ints>
    <Bools>
      <ShowTimeStamps ShowTimeStamps="0"/>
    </Bools>
  </Logging>
</Settings>
)";

// What the file holds for the store that FillKnownStore makes.
const char kKnownStoreFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Settings>
  <General>
    <Bools>
      <AutoStartMinimized AutoStartMinimized="0"/>
      <IntegrateIntoWindowsExplorer IntegrateIntoWindowsExplorer="0"/>
      <RunUpdateCheckAtStart RunUpdateCheckAtStart="1"/>
      <AskBackupCreate AskBackupCreate="1"/>
      <AskBackupRestore AskBackupRestore="0"/>
      <AskBackupDelete AskBackupDelete="0"/>
      <AskJobDelete AskJobDelete="1"/>
    </Bools>
    <Ints/>
    <Strings>
      <TempFolder TempFolder="/tmp/Q &amp; &lt;work&gt; &quot;tmp&quot;/"/>
      <LogsFolder LogsFolder="/home/zoë/logs/"/>
    </Strings>
  </General>
  <View>
    <VisibleColumns>
      <TitleColumnVisible TitleColumnVisible="1"/>
      <DescriptionColumnVisible DescriptionColumnVisible="0"/>
      <NextBackupAtColumnVisible NextBackupAtColumnVisible="1"/>
      <FolderColumnVisible FolderColumnVisible="0"/>
      <NextBackupTypeColumnVisible NextBackupTypeColumnVisible="0"/>
      <ActiveScheduleColumnVisible ActiveScheduleColumnVisible="0"/>
      <StatusColumnVisible StatusColumnVisible="1"/>
    </VisibleColumns>
  </View>
  <Layout>
    <WindowPosX option="-8"/>
    <WindowPosY option="40"/>
    <WindowSizeX option="898"/>
    <WindowSizeY option="398"/>
    <TitleColumnWidth option="120"/>
    <DescriptionColumnWidth option="0"/>
    <NextBackupInColumnWidth option="0"/>
    <NextBackupAtColumnWidth option="0"/>
    <JobFolderColumnWidth option="0"/>
    <NextBackupTypeColumnWidth option="0"/>
    <JobActiveOnColumnWidth option="0"/>
    <StatusColumnWidth option="2147483647"/>
    <BackupTypesColumnWidth option="0"/>
    <BackupCreatedColumnWidth option="0"/>
    <BackupFileColumnWidth option="0"/>
    <BackupNotesColumnWidth option="-2147483648"/>
  </Layout>
  <CurrentLayout option="Wide"/>
  <Perspectives>
    <LayoutName name="Wide" data="layout2|name=Jobs;caption=Jobs|dock_size(5,0,0)=200|"/>
    <LayoutName name="Tall" data="tall&#x9;data&#xA;second line"/>
  </Perspectives>
  <Interface>
    <AlwaysOnTop option="1"/>
    <MarkOddEvenRows option="0"/>
    <ShowSplashScreen option="1"/>
    <ShowCreateToolbar option="0"/>
    <ShowManageToolbar option="0"/>
    <ShowBackupsToolbar option="0"/>
    <ShowJobsManager option="1"/>
    <ShowBackupsManager option="0"/>
    <ShowNavigation option="0"/>
    <ShowStatusBar option="0"/>
  </Interface>
  <Logging>
    <Ints>
      <DeleteLogsOlderThan DeleteLogsOlderThan="30"/>
      <DeleteLogsLargerThan DeleteLogsLargerThan="0"/>
    </Ints>
    <Bools>
      <ShowTimeStamps ShowTimeStamps="1"/>
    </Bools>
  </Logging>
</Settings>
)";

// Wraps groups in a settings document.
std::string SettingsDocument(const std::string& groups)
{
    // Groups bring their own indentation and line breaks; only the declaration and the root
    // element are added around them.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n" + groups + "</Settings>\n";
}

class SettingsFileTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        StartAfresh();
        // ReplaceSettingsImport returns the step it replaces, kept so TearDown can put it back for
        // later tests.
        previousImport = SettingsFileParser::ReplaceSettingsImport([this] { ++imports; });
    }

    void TearDown() override
    {
        SettingsFileParser::ReplaceSettingsImport(previousImport);
        // Deleting the removed interface manager frees the last one StartAfresh made.
        delete Manager::Instance()->RemoveInterfaceManager();
        TempDirTest::TearDown();
    }

    // An empty store and no saved layouts, as in a new process. A store
    // replaced here is kept until the test ends; the last one stays
    // registered, as a program's store does.
    void StartAfresh()
    {
        // Holding earlier stores in unique_ptrs frees them when the fixture is destroyed.
        if (store)
            replacedStores.emplace_back(store);
        store = new ConfigManager;
        Manager::Instance()->AddConfigManager(store);
        // The old interface manager is removed and deleted before the new one is added, so layouts
        // start empty.
        delete Manager::Instance()->RemoveInterfaceManager();
        Manager::Instance()->AddInterfaceManager(new InterfaceManager);
    }

    ConfigManager& Config() { return *Manager::Instance()->GetConfigManager(); }
    InterfaceManager& Ui() { return *Manager::Instance()->GetInterfaceManager(); }
    wxString FilePath() const { return SettingsFileParser::SettingsFilePath(); }

    void FillKnownStore()
    {
        ConfigManager& config = Config();
        // These true keys, with the false ones below, give kKnownStoreFile its 1s and 0s.
        for (const char* key : {"RunUpdateCheckAtStart", "AskBackupCreate", "AskJobDelete", "TitleColumnVisible",
                                "NextBackupAtColumnVisible", "StatusColumnVisible", "AlwaysOnTop",
                                "ShowSplashScreen", "ShowJobsManager", "ShowTimeStamps"})
            config.SetBool(key, true);
        config.SetBool("AskBackupRestore", false);
        for (const char* key : {"DescriptionColumnVisible", "FolderColumnVisible", "NextBackupTypeColumnVisible",
                                "ActiveScheduleColumnVisible"})
            config.SetBool(key, false);
        // Not a registered key, so the saved file must leave it out.
        config.SetBool("NotRegistered", true);
        // The quote, ampersand and angle brackets must come out escaped as &quot;, &amp;, &lt; and
        // &gt;.
        config.SetString("TempFolder", "/tmp/Q & <work> \"tmp\"/");
        // A non-ASCII letter given as UTF-8 bytes must be written back as the same UTF-8.
        config.SetString("LogsFolder", wxString::FromUTF8("/home/zo\xC3\xAB/logs/"));
        config.SetInt("WindowPosX", -8);
        config.SetInt("WindowPosY", 40);
        config.SetInt("WindowSizeX", 898);
        config.SetInt("WindowSizeY", 398);
        config.SetInt("TitleColumnWidth", 120);
        // The largest 32-bit int and, below, the smallest, written as -2147483647 - 1 because the
        // literal 2147483648 does not fit in int.
        config.SetInt("StatusColumnWidth", 2147483647);
        config.SetInt("BackupNotesColumnWidth", -2147483647 - 1);
        config.SetInt("DeleteLogsOlderThan", 30);
        config.SetCurrentLayout("Wide");
        // The tab and line break in the second layout's data are written as &#x9; and &#xA;;
        // literal ones in an attribute would be read back as spaces.
        Ui().AddLayout("Wide", "layout2|name=Jobs;caption=Jobs|dock_size(5,0,0)=200|");
        Ui().AddLayout("Tall", "tall\tdata\nsecond line");
    }

    // Every registered key of the store with the value it reads as (false,
    // 0 or empty text when unset), one text each; then the current layout.
    std::vector<std::string> RegisteredValues()
    {
        // Groups are read in the order the file writes them; a getter that finds nothing leaves
        // the default set beforehand.
        ConfigManager& config = Config();
        std::vector<std::string> values;
        const auto add = [&](const wxString& key, const wxString& value) {
            values.push_back((key + "=" + value).utf8_string());
        };
        const auto addBools = [&](const ConfigManager::KeyList& keys) {
            for (const wxString& key : keys) {
                bool value = false;
                config.GetBool(key, value);
                add(key, value ? "1" : "0");
            }
        };
        const auto addInts = [&](const ConfigManager::KeyList& keys) {
            for (const wxString& key : keys) {
                int32_t value = 0;
                config.GetInt(key, value);
                add(key, wxString::Format("%d", value));
            }
        };
        addBools(config.GetGeneralBoolKeys());
        addInts(config.GetGeneralIntKeys());
        for (const wxString& key : config.GetGeneralStringKeys()) {
            wxString value;
            config.GetString(key, value);
            add(key, value);
        }
        addBools(config.GetVisibleColumnKeys());
        addInts(config.GetLayoutIntKeys());
        addBools(config.GetInterfaceBoolKeys());
        addInts(config.GetLoggingIntKeys());
        addBools(config.GetLoggingBoolKeys());
        add("current layout", config.GetCurrentLayout());
        return values;
    }

    bool Flag(const wxString& key)
    {
        bool value = false;
        Config().GetBool(key, value);
        return value;
    }

    // The names in the settings folder, sorted.
    std::vector<wxString> SettingsFolderEntries()
    {
        wxArrayString names;
        // Hidden files are included so that a leftover temporary or backup file would show;
        // GetAllFiles gives full paths, and Mid cuts them to names.
        wxDir::GetAllFiles(SettingsFolder(), &names, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        names.Sort();
        std::vector<wxString> entries;
        for (const wxString& name : names)
            entries.push_back(name.Mid(SettingsFolder().length()));
        return entries;
    }

    int imports = 0;
    SettingsFileParser::ImportStep previousImport;
    ConfigManager* store = nullptr;
    std::vector<std::unique_ptr<ConfigManager>> replacedStores;
};

}  // namespace

TEST_F(SettingsFileTest, TheFileLivesInTheFixedQuorvelSettingsFolder)
{
    // The path is built from XDG_DATA_HOME, not from the current folder.
    EXPECT_EQ(FilePath(), wxGetenv("XDG_DATA_HOME") + wxString("/Quorvel/Settings/Settings.cfg"));
}

TEST_F(SettingsFileTest, AnEmptyStoreWritesEveryRegisteredKeyInEachGroupsForm)
{
    ASSERT_TRUE(SettingsFileParser::SaveSettings());
    // Every registered key is written with 0 or empty text, except the visible-column flags, which
    // are 1.
    EXPECT_EQ(ReadBytes(FilePath()), kEmptyStoreFile);
}

TEST_F(SettingsFileTest, AKnownStoreIsWrittenExactlyAndUnregisteredKeysAreLeftOut)
{
    FillKnownStore();
    ASSERT_TRUE(SettingsFileParser::SaveSettings());
    // Byte-for-byte equality also fixes the order of groups and keys and the two-space
    // indentation.
    EXPECT_EQ(ReadBytes(FilePath()), kKnownStoreFile);
}

TEST_F(SettingsFileTest, SavingAndLoadingReproducesEveryValueAndTheLayoutsInOrder)
{
    FillKnownStore();
    // A second layout with an existing name is kept as a separate entry, and the round trip must
    // keep both, in order.
    Ui().AddLayout("Wide", "a second layout of the same name");
    const std::vector<std::string> saved = RegisteredValues();
    const InterfaceManager::LayoutList savedLayouts = Ui().GetLayouts();
    ASSERT_TRUE(SettingsFileParser::SaveSettings());

    StartAfresh();
    SettingsFileParser::LoadSettings();

    EXPECT_EQ(RegisteredValues(), saved);
    EXPECT_EQ(Ui().GetLayouts(), savedLayouts);
    // The import ran once, after the file was read.
    EXPECT_EQ(imports, 1);
}

// A save on a fresh profile (the settings box's OK, a saved layout) comes
// before the window has stored its columns: the next start shows them all.
TEST_F(SettingsFileTest, ColumnsNeverChosenAreShownAfterASaveAndALoad)
{
    // Only the description column was ever chosen; after the round trip it stays hidden and every
    // other job column shows.
    Config().SetBool("DescriptionColumnVisible", false);
    ASSERT_TRUE(SettingsFileParser::SaveSettings());

    StartAfresh();
    SettingsFileParser::LoadSettings();

    for (const ListColumnSetting& column : ListColumns::jobColumns) {
        SCOPED_TRACE(column.visibleKey);
        EXPECT_EQ(ListColumns::StoredVisibility(Config(), column.visibleKey),
                  wxString(column.visibleKey) != "DescriptionColumnVisible");
    }
}

TEST_F(SettingsFileTest, SavingReplacesTheWholeFile)
{
    // A group the program does not write is dropped, and no temporary or backup file remains
    // beside the settings file.
    WriteBytes(FilePath(), SettingsDocument("  <Extra keep=\"no\"/>\n"));
    ASSERT_TRUE(SettingsFileParser::SaveSettings());
    EXPECT_EQ(ReadBytes(FilePath()), kEmptyStoreFile);
    EXPECT_EQ(SettingsFolderEntries(), std::vector<wxString>{"Settings.cfg"});
}

TEST_F(SettingsFileTest, AFailedWriteKeepsThePreviousFile)
{
    const std::string previous = SettingsDocument("  <CurrentLayout option=\"kept\"/>\n");
    WriteBytes(FilePath(), previous);
    FillKnownStore();

    // A file size limit makes the write fail even for root.
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small = {64, limit.rlim_max};
    // Ignoring SIGXFSZ makes the over-limit write return an error instead of ending the process.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SettingsFileParser::SaveSettings();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Restoring the limit and handler right after the save keeps them from touching the reads
    // below and later tests.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    // The previous file is unchanged byte for byte, and no partial file is left beside it.
    EXPECT_EQ(ReadBytes(FilePath()), previous);
    EXPECT_EQ(SettingsFolderEntries(), std::vector<wxString>{"Settings.cfg"});
}

// XML cannot carry control characters; a file holding one would not load at
// the next start, and every setting would fall back to its default.
TEST_F(SettingsFileTest, AValueThatCouldNotBeReadBackIsNotWrittenAndThePreviousFileStays)
{
    // Each case plants control characters in a different value the file would hold: a layout name,
    // layout data, the current layout, and a folder.
    const struct {
        const char* what;
        std::function<void()> set;
    } cases[] = {
        {"a layout name", [this] { Ui().AddLayout(wxString("bad\x01name"), "data"); }},
        {"a layout's data", [this] { Ui().AddLayout("Wide", wxString("da\x1Bta")); }},
        {"the current layout", [this] { Config().SetCurrentLayout(wxString("cur\x02")); }},
        {"a folder", [this] { Config().SetString("TempFolder", wxString("/tmp/\x7F\x1F/")); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // A fresh store for each case, so one case's bad value does not carry into the next.
        StartAfresh();
        const std::string previous = SettingsDocument("  <CurrentLayout option=\"kept\"/>\n");
        WriteBytes(FilePath(), previous);
        FillKnownStore();
        each.set();

        EXPECT_FALSE(SettingsFileParser::SaveSettings());

        EXPECT_EQ(ReadBytes(FilePath()), previous);
        EXPECT_EQ(SettingsFolderEntries(), std::vector<wxString>{"Settings.cfg"});
        StartAfresh();
        SettingsFileParser::LoadSettings();
        EXPECT_EQ(Config().GetCurrentLayout(), "kept") << "the previous settings are read at the next start";
    }
}

TEST_F(SettingsFileTest, ReadingFollowsEachGroupsRules)
{
    // Key-named groups read only the attribute named like the element, for registered keys,
    // case-sensitively. Interface and Layout read option under any element name. Numbers take
    // leading digits, so 42px is 42, and abc or a missing value is 0. A flag is false only for 0
    // or empty text. A repeated key takes its last value, and a group under the wrong parent is
    // skipped.
    const struct {
        const char* what;
        std::string groups;
        std::vector<std::string> expected;  // key=value, or "key unset"
    } cases[] = {
        {"a key-named group ignores the option attribute",
         "  <General><Bools><AskJobDelete option=\"1\"/></Bools></General>\n",
         {"AskJobDelete=0"}},
        {"a key-named group ignores unregistered and differently cased names",
         "  <General><Bools><Unknown Unknown=\"1\"/><askjobdelete askjobdelete=\"1\"/></Bools></General>\n",
         {"Unknown unset", "askjobdelete unset", "AskJobDelete unset"}},
        {"flags are false only for 0 and empty text",
         "  <View><VisibleColumns><TitleColumnVisible TitleColumnVisible=\"yes\"/>"
         "<FolderColumnVisible FolderColumnVisible=\"\"/>"
         "<StatusColumnVisible StatusColumnVisible=\"0\"/></VisibleColumns></View>\n",
         {"TitleColumnVisible=1", "FolderColumnVisible=0", "StatusColumnVisible=0"}},
        {"Interface takes any element name",
         "  <Interface><SomethingNew option=\"1\"/><AlwaysOnTop option=\"0\"/></Interface>\n",
         {"SomethingNew=1", "AlwaysOnTop=0"}},
        {"Layout takes any name and reads texts without digits as 0",
         "  <Layout><WindowPosX option=\"abc\"/><WindowPosY option=\"\"/><WindowSizeX/>"
         "<TitleColumnWidth option=\"42px\"/><Other option=\"7\"/></Layout>\n",
         {"WindowPosX=0", "WindowPosY=0", "WindowSizeX=0", "TitleColumnWidth=42", "Other=7"}},
        {"texts are taken as they are, an empty one included",
         "  <General><Strings><TempFolder TempFolder=\"\"/><LogsFolder LogsFolder=\" /x \"/></Strings>"
         "</General>\n",
         {"TempFolder=", "LogsFolder= /x "}},
        {"a key given twice takes its last value, across repeated groups",
         "  <Logging><Ints><DeleteLogsOlderThan DeleteLogsOlderThan=\"3\"/></Ints>"
         "<Bools><ShowTimeStamps ShowTimeStamps=\"1\"/></Bools>"
         "<Ints><DeleteLogsOlderThan DeleteLogsOlderThan=\"9\"/></Ints></Logging>\n",
         {"DeleteLogsOlderThan=9", "ShowTimeStamps=1"}},
        {"groups under the wrong parent are ignored",
         "  <Bools><AskJobDelete AskJobDelete=\"1\"/></Bools>"
         "<View><Bools><AlwaysOnTop AlwaysOnTop=\"1\"/></Bools></View>\n",
         {"AskJobDelete unset", "AlwaysOnTop unset"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        StartAfresh();
        WriteBytes(FilePath(), SettingsDocument(each.groups));
        SettingsFileParser::LoadSettings();
        for (const std::string& expected : each.expected) {
            // The key ends at the first = or space, so "TempFolder=" gives the key TempFolder and
            // an empty expected value.
            const size_t split = expected.find_first_of("= ");
            const wxString key = wxString::FromUTF8(expected.substr(0, split));
            bool flag = false;
            int32_t number = 0;
            wxString text;
            std::string got = expected.substr(0, split) + " unset";
            // Bool is tried before int and string, so a key is reported under the first type in
            // which the store holds it.
            if (Config().GetBool(key, flag))
                got = expected.substr(0, split) + (flag ? "=1" : "=0");
            else if (Config().GetInt(key, number))
                got = expected.substr(0, split) + "=" + std::to_string(number);
            else if (Config().GetString(key, text))
                got = expected.substr(0, split) + "=" + text.utf8_string();
            EXPECT_EQ(got, expected);
        }
    }
}

TEST_F(SettingsFileTest, AnUnregisteredInterfaceKeyLivesInMemoryOnly)
{
    WriteBytes(FilePath(), SettingsDocument("  <Interface><SomethingNew option=\"1\"/></Interface>\n"));
    SettingsFileParser::LoadSettings();
    // Read into memory under its element name, though saving never writes it.
    EXPECT_TRUE(Flag("SomethingNew"));

    ASSERT_TRUE(SettingsFileParser::SaveSettings());
    EXPECT_EQ(ReadBytes(FilePath()).find("SomethingNew"), std::string::npos);
}

TEST_F(SettingsFileTest, LoadingAddsToTheStoreAndTheLayoutsWithoutClearingThem)
{
    Config().SetBool("AlwaysOnTop", true);
    Config().SetCurrentLayout("before");
    Ui().AddLayout("Earlier", "e");
    WriteBytes(FilePath(), SettingsDocument("  <Perspectives>\n"
                                            "    <LayoutName name=\"Wide\" data=\"1\"/>\n"
                                            "    <LayoutName name=\"NoData\"/>\n"
                                            "    <Other name=\"Wide\" data=\"2\"/>\n"
                                            "    <LayoutName data=\"no name\"/>\n"
                                            "  </Perspectives>\n"));
    SettingsFileParser::LoadSettings();

    EXPECT_TRUE(Flag("AlwaysOnTop"));
    // The file holds no CurrentLayout, so the earlier one stays.
    EXPECT_EQ(Config().GetCurrentLayout(), "before");
    // Layouts are appended after Earlier. Entries are taken by their name and data attributes
    // whatever the element is called, and an entry lacking either is skipped.
    EXPECT_EQ(Ui().GetLayouts(), (InterfaceManager::LayoutList{{"Earlier", "e"}, {"Wide", "1"}, {"Wide", "2"}}));
}

TEST_F(SettingsFileTest, TheImportRunsAfterAWellFormedFileHasBeenRead)
{
    bool sawFileValue = false;
    // The replacement step reads the store, so it shows the file's values are in place when the
    // import runs.
    SettingsFileParser::ReplaceSettingsImport([&] { sawFileValue = Flag("AskJobDelete"); });
    WriteBytes(FilePath(), SettingsDocument("  <General><Bools><AskJobDelete AskJobDelete=\"1\"/></Bools></General>\n"));
    SettingsFileParser::LoadSettings();
    EXPECT_TRUE(sawFileValue);

    // The step of this platform finds nothing and changes nothing.
    SettingsFileParser::ReplaceSettingsImport(previousImport);
    const std::vector<std::string> before = RegisteredValues();
    SettingsFileParser::LoadSettings();
    EXPECT_EQ(RegisteredValues(), before);
}

TEST_F(SettingsFileTest, AMissingFileIsAFirstStartWithTheDefaults)
{
    // Set before loading, to show that the defaults fill in without clearing a value that has no
    // default.
    Config().SetBool("AlwaysOnTop", true);
    SettingsFileParser::LoadSettings();

    EXPECT_TRUE(Flag("AskJobDelete"));
    EXPECT_TRUE(Flag("ShowStatusBar"));
    EXPECT_TRUE(Flag("AlwaysOnTop"));
    wxString tempFolder;
    Config().GetString("TempFolder", tempFolder);
    // A missing file also sets TempFolder to AppTempFolder().
    EXPECT_EQ(tempFolder, AppTempFolder());
    EXPECT_EQ(imports, 0);
    EXPECT_FALSE(wxFileExists(FilePath())) << "loading writes nothing";
}

TEST_F(SettingsFileTest, AnUnparsableFileIsKeptAsideAndTheDefaultsAreUsed)
{
    // A million nested elements, none of them closed.
    std::string nested = "<Settings>";
    for (int i = 0; i < 1000000; ++i)
        nested += "<a>";
    // Well-formed, but far larger than any settings file.
    const std::string huge = "<Settings><General><Bools><AskJobDelete AskJobDelete=\"0\"/></Bools></General>"
                             "<CurrentLayout option=\"from the file\"/></Settings>" +
                             std::string(DataFileLimits::kSettingsFile, ' ');
    // Five inputs: an unclosed root, an empty file, mismatched tags, the deep nesting, and a
    // well-formed file padded with kSettingsFile spaces so that it exceeds that size by the length
    // of its markup.
    const std::string damaged[] = {
        "<Settings><General>",
        "",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><AskJobDelete/></Other>",
        nested + "</a>",
        huge,
    };
    std::vector<std::string> keptAside;
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes.substr(0, 100));
        StartAfresh();
        Config().SetBool("AlwaysOnTop", true);
        Config().SetCurrentLayout("before");
        WriteBytes(FilePath(), bytes);

        SettingsFileParser::LoadSettings();

        EXPECT_TRUE(Flag("AskJobDelete")) << "defaults loaded";
        EXPECT_TRUE(Flag("AlwaysOnTop")) << "values without a default stay";
        EXPECT_EQ(Config().GetCurrentLayout(), "before");
        EXPECT_EQ(imports, 0);
        keptAside.push_back(bytes);
    }

    // Each damaged file was kept under its own name, even within one second.
    const std::vector<wxString> entries = SettingsFolderEntries();
    ASSERT_EQ(entries.size(), 5u);
    std::vector<std::string> contents;
    for (const wxString& name : entries) {
        // Each set-aside name starts with the file name and .damaged-, and what follows keeps the
        // names apart.
        EXPECT_TRUE(name.StartsWith("Settings.cfg.damaged-")) << name;
        contents.push_back(ReadBytes(SettingsFolder() + name));
    }
    // Names need not sort in the order the files were set aside, so the contents are compared as
    // sorted lists.
    std::sort(contents.begin(), contents.end());
    std::sort(keptAside.begin(), keptAside.end());
    EXPECT_EQ(contents, keptAside);
}
