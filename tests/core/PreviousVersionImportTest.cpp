// The import of a previous version's settings and jobs from its
// configuration store, fed here as a file-backed store.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/sstream.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "core/ui/Installed.h"
#include "core/ui/RequestPrompts.h"
#include "jobs/Job.h"
#include "support/ModeScope.h"
#include "support/RecordedJobList.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

using Texts = std::vector<wxString>;

namespace {

// Captions and questions that the import must ask word for word.
const char kSettingsCaption[] = "Import Settings From Previous Version";
const char kSettingsQuestion[] =
    "Settings that were created with a previous version of Quorvel have been found.\n"
    "Once imported, these settings will no longer be accessible to the version of Quorvel that created them.\n"
    "Would you like to import these settings?";
const char kJobsCaption[] = "Import Backup Jobs From Previous Version";
const char kJobsQuestion[] =
    "Backup Jobs that were created with a previous version of Quorvel have been found.\n"
    "Once imported, these jobs will no longer be accessible to the version of Quorvel that created them.\n"
    "Would you like to import these jobs?";

// Answers every question with `yes` and keeps what was asked and shown.
class ScriptedPrompts : public RequestPrompts {
public:
    // A message is recorded without its caption or icon. ChooseOne and ChooseSaveLocation are not
    // used by these tests; they return -1 and an empty string.
    void ShowMessage(const wxString& text, const wxString&, Icon) override { messages.push_back(text); }
    // Each question is kept as a (caption, text) pair and is answered with the value yes holds at
    // that moment, which a test may set to false beforehand.
    bool AskYesNo(const wxString& text, const wxString& caption) override
    {
        asked.emplace_back(caption, text);
        return yes;
    }
    int ChooseOne(const wxString&, const wxString&, const std::vector<wxString>&) override { return -1; }
    wxString ChooseSaveLocation(const wxString&, const wxString&, const wxString&) override { return wxString(); }

    bool yes = true;
    std::vector<std::pair<wxString, wxString>> asked;
    Texts messages;
};

class PreviousVersionImportTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The replacement provider returns whatever store holds at each call, so OldStore may swap
        // the store and store.reset() may empty it later. The provider it replaces is kept so
        // TearDown can put it back.
        previousStore = SettingsFileParser::ReplacePreviousVersionStore([this] { return store.get(); });
        // Installs the scripted prompts, so that the import's questions and messages reach them.
        promptsInstalled = Installed<RequestPrompts>(prompts);
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp, before the temporary folder goes away.
        promptsInstalled.Uninstall();
        SettingsFileParser::ReplacePreviousVersionStore(previousStore);
        TempDirTest::TearDown();
    }

    // The previous version's store with the text of a configuration file.
    void OldStore(const std::string& text)
    {
        wxStringInputStream stream(wxString::FromUTF8(text));
        // wxFileConfig parses the text into memory when it is built, so the local stream may go
        // out of scope.
        store = std::make_unique<wxFileConfig>(stream);
    }

    bool StoreHas(const wxString& path)
    {
        // The path is reset to the root first, because an earlier call may have left the store
        // elsewhere. The name is then looked up both as a group and as an entry.
        store->SetPath("/");
        return store->HasGroup(path) || store->HasEntry(path);
    }

    static ConfigManager& Config() { return *Manager::Instance()->GetConfigManager(); }

    Job ImportOneJob(const std::string& values)
    {
        // Every job here gets a full BackupLocation, which the import requires before it takes a
        // job, followed by the values under test.
        OldStore("[Jobs/Old]\nBackupLocation=/media/backup/\n" + values);
        SettingsFileParser::ImportJobsFromPreviousVersion();
        EXPECT_EQ(listed.size(), 1u);
        // A default Job is returned when nothing was listed, so callers can still read fields
        // after the failed expectation.
        return listed.empty() ? Job() : listed.back();
    }

    std::unique_ptr<wxFileConfig> store;
    quorvel::test::RecordedJobList jobList;
    // A reference into jobList: what the import lists appears here, and a test may fill or clear
    // it beforehand.
    std::vector<Job>& listed = jobList.listed;
    ScriptedPrompts prompts;

private:
    SettingsFileParser::PreviousVersionStore previousStore;
    Installed<RequestPrompts> promptsInstalled;
};

// ---- Settings ----

TEST_F(PreviousVersionImportTest, SettingsAreTakenOverAfterAYesAndGoneFromTheStore)
{
    Config().LoadDefaults();
    // ShowSplashScreen has no value in the old store and must stay true. DeleteLogsOlderThan is 7,
    // and the old value of 99 under Logging/Int must not replace it.
    Config().SetBool("ShowSplashScreen", true);
    Config().SetInt("DeleteLogsOlderThan", 7);
    // General, Layout, Interface, View and Logging/Bool supply the checked settings. Updates is
    // only removed from the store. Other stays as it is.
    OldStore("[General]\nAskJobDelete=0\nTempFolder=/old/temp/\n[Layout]\nWindowSizeX=1024\n"
             "[Interface]\nAlwaysOnTop=1\n[View]\nStatusColumnVisible=0\n[Logging/Bool]\nShowTimeStamps=1\n"
             "[Logging/Int]\nDeleteLogsOlderThan=99\n[Updates]\nLast=1\n[Other]\nKept=1\n");

    SettingsFileParser::ImportSettingsFromPreviousVersion();

    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0], std::make_pair(wxString(kSettingsCaption), wxString(kSettingsQuestion)));
    bool flag = true;
    int32_t number = 0;
    EXPECT_TRUE(Config().GetBool("AskJobDelete", flag) && !flag);
    EXPECT_TRUE(Config().GetInt("WindowSizeX", number) && number == 1024);
    EXPECT_TRUE(Config().GetBool("AlwaysOnTop", flag) && flag);
    EXPECT_TRUE(Config().GetBool("StatusColumnVisible", flag) && !flag);
    EXPECT_TRUE(Config().GetBool("ShowTimeStamps", flag) && flag);
    EXPECT_TRUE(Config().GetBool("ShowSplashScreen", flag) && flag) << "a key without an old value keeps its own";
    EXPECT_TRUE(Config().GetInt("DeleteLogsOlderThan", number) && number == 7) << "logging integers are not taken";
    // Each of these groups leaves the store once its settings are taken, Logging and Updates
    // included, while a group outside this set stays.
    for (const char* group : {"General", "Interface", "Layout", "Logging", "Updates", "View"})
        EXPECT_FALSE(StoreHas(group)) << group;
    EXPECT_TRUE(StoreHas("Other"));

    // Nothing is asked again.
    SettingsFileParser::ImportSettingsFromPreviousVersion();
    EXPECT_EQ(prompts.asked.size(), 1u);
}

TEST_F(PreviousVersionImportTest, ANoOrNoOldSettingsChangeNothing)
{
    Config().LoadDefaults();
    // A store that has settings but no General group counts as having nothing to import.
    OldStore("[Layout]\nWindowSizeX=1024\n");
    SettingsFileParser::ImportSettingsFromPreviousVersion();
    EXPECT_TRUE(prompts.asked.empty()) << "without \"General\" nothing is asked";

    OldStore("[General]\nAskJobDelete=0\n");
    // Answering No changes nothing, and the old group stays in the store.
    prompts.yes = false;
    SettingsFileParser::ImportSettingsFromPreviousVersion();
    EXPECT_EQ(prompts.asked.size(), 1u);
    bool flag = false;
    EXPECT_TRUE(Config().GetBool("AskJobDelete", flag) && flag);
    EXPECT_TRUE(StoreHas("General")) << "asked again at the next start";

    // With the store reset, the provider returns null, and neither import asks anything.
    store.reset();
    SettingsFileParser::ImportSettingsFromPreviousVersion();
    SettingsFileParser::ImportJobsFromPreviousVersion();
    EXPECT_EQ(prompts.asked.size(), 1u) << "no store: nothing asked";
}

// ---- Jobs ----

TEST_F(PreviousVersionImportTest, EveryOldJobBecomesAJobWithOneScheduleNotEnabledAndItsFile)
{
    // Two old jobs: Documents fills most fields, and Music sets two data types to show which of
    // them counts.
    OldStore("[Jobs/Documents]\nDescription=My files\nJobFolder=/home/user/Documents/\n"
             "BackupLocation=/media/backup/\nArchiveCompressionLevel=9\nDocumentsType=1\n"
             "FullJobHour=21\nFullJobMinute=30\nFullIntervalHours=2\nCertainDaysBackupOption=1\n"
             "OnceDailyFrequency=1\nIncrementalJobHour=8\nIncrementalIntervalsFrequency=1\n"
             "DifferentialWeeklyBackupOption=1\n"
             "[Jobs/Documents/FullBackupDays]\nDay1=1\nDay3=0\nDay7=1\n"
             "[Jobs/Documents/DifferentialBackupDays]\nDay5=1\n"
             "[Jobs/Documents/ExcludedFiles]\nFile1=/home/user/Documents/a.tmp\nSecond=/home/user/Documents/b.tmp\n"
             "[Jobs/Documents/ExcludedFolders]\nFolder1=/home/user/Documents/cache/\n"
             "[Jobs/Documents/PreBackupActions]\nAction1=/usr/bin/sync\nAction2=/usr/bin/sync\n"
             "[Jobs/Documents/PostBackupActions]\nAction1=/usr/bin/notify done\n"
             "[Jobs/Music]\nBackupLocation=/media/music/\nAudioVideoType=1\nOtherType=1\n");

    SettingsFileParser::ImportJobsFromPreviousVersion();

    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0], std::make_pair(wxString(kJobsCaption), wxString(kJobsQuestion)));
    ASSERT_EQ(listed.size(), 2u);
    const Job& documents = listed[0];
    EXPECT_EQ(documents.GetTitle(), "Documents");
    EXPECT_EQ(documents.GetDescription(), "My files");
    EXPECT_EQ(documents.GetSource(), "/home/user/Documents/");
    EXPECT_EQ(documents.GetDestination(), "/media/backup/");
    EXPECT_EQ(documents.GetCompressionLevel(), 9);
    EXPECT_EQ(documents.GetDataType(), JobDataDocuments);
    // There is no old value for the comparison mode, so it stays unset.
    EXPECT_EQ(documents.GetComparisonMode(), ComparisonUnset);
    // Excluded entries are taken whatever their key is called: "Second" counts the same as
    // "File1".
    EXPECT_EQ(documents.GetExcludedFiles(), (Texts{"/home/user/Documents/a.tmp", "/home/user/Documents/b.tmp"}));
    EXPECT_EQ(documents.GetExcludedFolders(), Texts{"/home/user/Documents/cache/"});
    // Each command becomes an "action: command:" entry, and a command given twice is kept once.
    EXPECT_EQ(documents.GetPreBackupActions(), Texts{"action: command:/usr/bin/sync"}) << "the same command once";
    EXPECT_EQ(documents.GetPostBackupActions(), Texts{"action: command:/usr/bin/notify done"});

    ASSERT_EQ(documents.GetSchedules().size(), 1u);
    const Schedule& schedule = documents.GetSchedules()[0];
    EXPECT_EQ(schedule.GetTitle(), "Documents");
    EXPECT_EQ(schedule.GetDescription(), "Import From Previous Version");
    // The imported schedule and each of its parts start disabled, even though the old job gave
    // times and days.
    EXPECT_FALSE(schedule.enabled);
    const SchedulePart& full = schedule.GetFull();
    EXPECT_FALSE(full.enabled);
    EXPECT_EQ(full.GetHour(), 21);
    EXPECT_EQ(full.GetMinute(), 30);
    EXPECT_EQ(full.GetIntervalHour(), 2);
    EXPECT_TRUE(full.certainDays && full.onceDaily && !full.daily && !full.weekly && !full.intervals);
    // Day1 is Monday and Day7 is Sunday. Day3=0 leaves Wednesday out, and Day5 below is Friday.
    EXPECT_EQ(full.jobDays, (Texts{"Monday", "Sunday"}));
    EXPECT_FALSE(schedule.GetIncremental().enabled);
    EXPECT_EQ(schedule.GetIncremental().GetHour(), 8);
    EXPECT_TRUE(schedule.GetIncremental().intervals);
    EXPECT_TRUE(schedule.GetDifferential().weekly);
    EXPECT_EQ(schedule.GetDifferential().jobDays, Texts{"Friday"});

    EXPECT_EQ(listed[1].GetTitle(), "Music");
    EXPECT_EQ(listed[1].GetDataType(), JobDataOther) << "a later type wins";
    for (const Job& job : listed)
        EXPECT_TRUE(wxFileExists(SettingsFileParser::JobFilePath(job.GetTitle()))) << job.GetTitle();

    // The Jobs group leaves the store once every job in it has been taken, so a second run finds
    // nothing to ask about and nothing to report.
    EXPECT_FALSE(StoreHas("Jobs"));
    SettingsFileParser::ImportJobsFromPreviousVersion();
    EXPECT_EQ(prompts.asked.size(), 1u) << "not asked again";
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(PreviousVersionImportTest, OldValuesAreReadByTheirRules)
{
    struct Case {
        const char* values;
        int level;
        JobDataType type;
    };
    // Compression levels 0 and 12, and a value that is not a number, all fall back to 5, while 9
    // is kept. A type flag of 0 sets no type.
    const Case cases[] = {
        {"ArchiveCompressionLevel=0\n", 5, JobDataUnset},
        {"ArchiveCompressionLevel=12\n", 5, JobDataUnset},
        {"ArchiveCompressionLevel=9\nDocumentsType=1\nAudioVideoType=0\nOtherType=0\n", 9, JobDataDocuments},
        {"ArchiveCompressionLevel=x\nAudioVideoType=0\n", 5, JobDataUnset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        // Neither listed nor filed: the file of an unlisted job is never
        // written over.
        listed.clear();
        // Removing the file written by the previous case lets each case import Old afresh instead
        // of finding that file and listing nothing.
        wxRemoveFile(SettingsFileParser::JobFilePath("Old"));
        const Job job = ImportOneJob(c.values);
        EXPECT_EQ(job.GetCompressionLevel(), c.level);
        EXPECT_EQ(job.GetDataType(), c.type);
    }
}

TEST_F(PreviousVersionImportTest, JobsThatCannotBeListedStayInTheStoreAndAreCounted)
{
    Job listedJob;
    listedJob.SetTitle("Taken");
    listedJob.SetDestination("/media/backup/");
    Job music = listedJob;
    music.SetTitle("Music");
    // Taken and Music are already listed. Taken also has a saved file, whose bytes are kept to
    // compare after the import.
    listed = {listedJob, music};
    ASSERT_TRUE(SettingsFileParser::SaveJobFile(listedJob));
    const std::string listedFile = quorvel::test::ReadBytes(SettingsFileParser::JobFilePath("Taken"));
    // Taken clashes with a listed title, Relative's destination is not a full path, and MUSIC
    // matches a listed title except for case, so New is the only job that can be taken.
    OldStore("[Jobs/Taken]\nBackupLocation=/other/\nDescription=old\n"
             "[Jobs/Relative]\nBackupLocation=backups/\n"
             "[Jobs/New]\nBackupLocation=/media/new/\n"
             "[Jobs/MUSIC]\nBackupLocation=/other/\n");

    SettingsFileParser::ImportJobsFromPreviousVersion();

    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].GetTitle(), "New");
    EXPECT_EQ(quorvel::test::ReadBytes(SettingsFileParser::JobFilePath("Taken")), listedFile)
        << "the listed job's file is not written over";
    EXPECT_FALSE(wxFileExists(SettingsFileParser::JobFilePath("Relative")));
    // The three refused jobs are counted in a single message.
    EXPECT_EQ(prompts.messages,
              Texts{"3 job(s) of the previous version were not imported: a job's title was already used (titles "
                    "that differ only in case count as one) or cannot name a file, or its destination is not a full "
                    "path. They stay where the previous version kept them."});
    EXPECT_TRUE(StoreHas("Jobs/Taken"));
    EXPECT_TRUE(StoreHas("Jobs/Relative"));
    EXPECT_TRUE(StoreHas("Jobs/MUSIC")) << "a title alike a listed one ignoring case";
    EXPECT_FALSE(wxFileExists(SettingsFileParser::JobFilePath("MUSIC")));
    EXPECT_FALSE(StoreHas("Jobs/New"));
}

// A job file left unloaded at start (its correction cancelled, say) is the
// user's: a job of the previous version with its title, in any case, does
// not write over it.
TEST_F(PreviousVersionImportTest, AJobFileThatWasNotLoadedIsNotWrittenOver)
{
    const wxString unloaded = SettingsFileParser::JobFilePath("Kept");
    quorvel::test::WriteBytes(unloaded, "<Job>what the user keeps</Job>");
    OldStore("[Jobs/Kept]\nBackupLocation=/media/backup/\n[Jobs/New]\nBackupLocation=/media/new/\n");

    SettingsFileParser::ImportJobsFromPreviousVersion();

    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].GetTitle(), "New");
    EXPECT_EQ(quorvel::test::ReadBytes(unloaded), "<Job>what the user keeps</Job>");
    EXPECT_TRUE(StoreHas("Jobs/Kept"));
    EXPECT_FALSE(StoreHas("Jobs/New"));
    // The job whose file was left unloaded is counted in the one message that reports the jobs not
    // imported.
    EXPECT_EQ(prompts.messages.size(), 1u) << "counted among the jobs not imported";
}

TEST_F(PreviousVersionImportTest, AJobWhoseFileCannotBeWrittenStaysInTheStoreAndIsTold)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    OldStore("[Jobs/Unwritten]\nBackupLocation=/media/backup/\n");
    const wxString folder = wxPathOnly(SettingsFileParser::JobFilePath("Unwritten"));
    // The folder that holds job files is created first so that its mode can be changed.
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    {
        // The braces limit readOnly's lifetime, and with it the changed mode, to the import call.
        const quorvel::test::ModeScope readOnly(folder, 0500);
        SettingsFileParser::ImportJobsFromPreviousVersion();
    }

    // Listed only with its file, which it would need at the next start;
    // the failure is told with its reason.
    EXPECT_TRUE(listed.empty());
    EXPECT_TRUE(StoreHas("Jobs/Unwritten")) << "offered again at the next start";
    // The message names the job and gives the system's reason that its file could not be written.
    EXPECT_EQ(prompts.messages,
              Texts{"These jobs of the previous version could not be imported. They stay where the previous version "
                    "kept them.\n\"Unwritten\": cannot create a file beside " +
                    SettingsFileParser::JobFilePath("Unwritten") + ": Permission denied"});
}

}  // namespace
