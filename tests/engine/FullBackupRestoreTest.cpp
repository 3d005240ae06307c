// Round trips over real files: back up a tree in full, restore it into a
// chosen folder and compare byte for byte; and what happens when the
// archive, the destination or the user says otherwise.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include "core/FileUtil.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/RestorePrompts.h"
#include "jobs/JobManager.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"
#include "support/ZipBuilder.h"

namespace {

using quorvel::test::ReadBytes;

class AnsweringPrompts : public RestorePrompts {
public:
    wxString ChooseFolder(const wxString&, bool) override
    {
        ++folderQuestions;
        return folder;
    }
    Answer Ask(const wxString& message, const wxString&) override
    {
        asked = message;
        return answer;
    }

    wxString folder;
    Answer answer = Answer::Yes;
    int folderQuestions = 0;
    wxString asked;
};

std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return bytes;
}

class FullBackupRestoreTest : public quorvel::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        previousPrompts = RestorePrompts::Register(&prompts);
        prompts.folder = PathOf("restored");
        engine = Manager::Instance()->GetBackupEngine();
    }

    void TearDown() override
    {
        RestorePrompts::Register(previousPrompts);
        EngineFixture::TearDown();
    }

    // A tree with nested folders, an empty file, odd names and a binary file;
    // returns the relative names and contents of what a plain job stores.
    std::map<wxString, std::string> MakeSource(const wxString& source)
    {
        const std::map<wxString, std::string> files = {
            {"top.txt", "top level"},
            {"empty.dat", ""},
            {"a/b/c/deep.bin", Pattern(300000, 1)},
            {"with space/name with spaces.txt", "spaces"},
            {wxString::FromUTF8("d\xc3\xa9j\xc3\xa0/\xe6\x97\xa5\xe6\x9c\xac \xc3\xbc.txt"), "unicode"},
            {".hidden/dot.txt", "hidden"},
            {"music/song.mp3", Pattern(5000, 2)},
        };
        for (const auto& file : files)
            quorvel::test::WriteBytes(source + file.first, file.second);
        return files;
    }

    Job ListedJob(const wxString& title)
    {
        Job job = MakeJob(title);
        Manager::Instance()->GetJobManager()->AddToJobsList(job);
        return job;
    }

    // Waits for every operation to end; `bytesOfWork` is the file data
    // they go through, for the limit.
    bool WaitForIdle(uint64_t bytesOfWork = 0)
    {
        return quorvel::test::RunEventLoopUntil([&] { return engine->GetActiveOperationCount() == 0; },
                                                quorvel::test::WorkWaitLimit(bytesOfWork)) &&
               (quorvel::test::DrainEventLoop(), true);
    }

    wxArrayString ArchivesOf(const Job& job) const
    {
        wxArrayString found;
        const wxString folder = job.GetDestination() + "Quorvel/" + job.GetTitle() + "/";
        if (wxDirExists(folder))
            wxDir::GetAllFiles(folder, &found, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        found.Sort();
        return found;
    }

    JobStatus StatusOf(const Job& job) const
    {
        return Manager::Instance()->GetJobManager()->FindJob(job).GetStatus();
    }

    size_t CatalogueSize(const Job& job) const
    {
        return Manager::Instance()->GetJobManager()->FindJob(job).GetBackups().size();
    }

    wxString BackUp(const Job& job)
    {
        engine->CreateFullBackup(job);
        EXPECT_TRUE(WaitForIdle(wxDir::GetTotalSize(job.GetSource()).GetValue()));
        const wxArrayString archives = ArchivesOf(job);
        return archives.empty() ? wxString() : archives.Last();
    }

    // Every file below `folder`, relative name -> content.
    std::map<wxString, std::string> TreeOf(const wxString& folder) const
    {
        std::map<wxString, std::string> tree;
        wxArrayString files;
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        for (const wxString& file : files)
            tree[RelativePath(folder, file)] = ReadBytes(file);
        return tree;
    }

    AnsweringPrompts prompts;
    RestorePrompts* previousPrompts = nullptr;
    BackupEngine* engine = nullptr;
};

}  // namespace

TEST_F(FullBackupRestoreTest, ABackedUpTreeRestoresByteForByte)
{
    Job job = ListedJob("Docs");
    std::map<wxString, std::string> expected = MakeSource(job.GetSource());

    const wxString archive = BackUp(job);
    ASSERT_FALSE(archive.empty());
    EXPECT_TRUE(wxRegEx("/destination/Quorvel/Docs/_fDocs_[0-9]{4}(-[0-9]{2}){5}\\.zip$").Matches(archive))
        << archive;
    EXPECT_EQ(ArchivesOf(job).size(), 1u) << "no temporary file is left beside the archive";
    EXPECT_EQ(std::system(("unzip -tqq '" + archive.utf8_string() + "' > /dev/null").c_str()), 0);
    EXPECT_FALSE(wxFileExists(job.GetSource() + ".quorvelinfo")) << "the source is never written to";
    EXPECT_EQ(CatalogueSize(job), 1u);
    EXPECT_EQ(Manager::Instance()->GetJobManager()->FindJob(job).GetBackups().begin()->second.first, archive);
    EXPECT_EQ(StatusOf(job), JobStatusDisabled);

    Job restoring = Manager::Instance()->GetJobManager()->FindJob(job);
    engine->RestoreFullBackupFile(restoring, archive);
    ASSERT_TRUE(WaitForIdle());
    std::map<wxString, std::string> restored = TreeOf(prompts.folder + "/Docs/");
    ASSERT_EQ(restored.count(".quorvelinfo"), 1u) << "the restored folder keeps the manifest";
    restored.erase(".quorvelinfo");
    EXPECT_EQ(restored, expected);
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    EXPECT_TRUE(LogWindowOf(job)->GetLogLines().back() == "Performing post-backup actions.");
}

TEST_F(FullBackupRestoreTest, TheJobsFiltersSelectTheSameFilesOnRestore)
{
    Job job = MakeJob("Filtered");
    std::map<wxString, std::string> expected = MakeSource(job.GetSource());
    job.SetExcludedFileFilter(".mp3,.bin");
    job.AddExcludedFile(job.GetSource() + "top.txt");
    job.AddExcludedFolder(job.GetSource() + "with space/");
    Manager::Instance()->GetJobManager()->AddToJobsList(job);
    for (const char* gone : {"music/song.mp3", "a/b/c/deep.bin", "top.txt", "with space/name with spaces.txt"})
        expected.erase(gone);

    const wxString archive = BackUp(job);
    ASSERT_FALSE(archive.empty());
    engine->RestoreFullBackupFile(job, archive);
    ASSERT_TRUE(WaitForIdle());
    std::map<wxString, std::string> restored = TreeOf(prompts.folder + "/Filtered/");
    restored.erase(".quorvelinfo");
    EXPECT_EQ(restored, expected);

    Job included = MakeJob("Included");
    MakeSource(included.GetSource());
    included.SetIncludedFileFilter(".txt");
    Manager::Instance()->GetJobManager()->AddToJobsList(included);
    engine->RestoreFullBackupFile(included, BackUp(included));
    ASSERT_TRUE(WaitForIdle());
    restored = TreeOf(prompts.folder + "/Included/");
    restored.erase(".quorvelinfo");
    for (const auto& file : restored)
        EXPECT_TRUE(file.first.EndsWith(".txt")) << file.first;
    EXPECT_EQ(restored.size(), 4u);
}

TEST_F(FullBackupRestoreTest, TwoBackupsInOneSecondKeepTwoArchives)
{
    Job job = ListedJob("Twice");
    MakeSource(job.GetSource());
    const wxString first = BackUp(job);
    const wxString second = BackUp(job);
    EXPECT_NE(first, second);
    EXPECT_EQ(ArchivesOf(job).size(), 2u);
    EXPECT_EQ(CatalogueSize(job), 2u);
}

TEST_F(FullBackupRestoreTest, AMissingSourceEndsFailedWithoutAnArchive)
{
    Job job = ListedJob("Gone");
    wxFileName::Rmdir(job.GetSource());
    engine->CreateFullBackup(job);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_TRUE(ArchivesOf(job).empty());
    EXPECT_EQ(LogWindowOf(job)->GetLogLines().front(), "Full backup aborted: Could not access Job folder.");
}

TEST_F(FullBackupRestoreTest, AFailedArchiveWriteEndsFailedAndLeavesNothing)
{
    struct Case {
        const char* name;
        std::function<void(Job&)> spoil;
    };
    const std::vector<Case> cases = {
        {"destination is a file", [&](Job& job) { quorvel::test::WriteBytes(job.GetDestination() + "Quorvel", "x"); }},
        {"disk full", [&](Job& job) { quorvel::test::WriteBytes(job.GetSource() + "big.bin", Pattern(3000000, 9)); }},
    };
    signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = MakeJob(wxString("Spoiled ") + (c.name[0] == 'd' && c.name[1] == 'e' ? "A" : "B"));
        job.SetDestination(PathOf(wxString("dest-") + job.GetTitle()));
        MakeSource(job.GetSource());
        c.spoil(job);
        Manager::Instance()->GetJobManager()->AddToJobsList(job);

        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        if (wxString(c.name) == "disk full") {
            rlimit small = previous;
            small.rlim_cur = 1000000;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        engine->CreateFullBackup(job);
        const bool idle = WaitForIdle();
        setrlimit(RLIMIT_FSIZE, &previous);
        ASSERT_TRUE(idle);

        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_EQ(CatalogueSize(job), 0u);
        wxArrayString left;
        if (wxDirExists(job.GetDestination() + "Quorvel"))
            wxDir::GetAllFiles(job.GetDestination() + "Quorvel", &left, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        EXPECT_TRUE(left.empty()) << (left.empty() ? wxString() : left[0]);
        EXPECT_NE(LogWindowOf(job)->GetLogLines().back(), "Performing post-backup actions.");
    }
}

TEST_F(FullBackupRestoreTest, ACancelInTheMiddleLeavesNoArchiveAndNoCatalogueEntry)
{
    Job job = ListedJob("Cancelled");
    for (int i = 0; i < 100; ++i)
        quorvel::test::WriteBytes(job.GetSource() + wxString::Format("file%03d.bin", i), Pattern(1000, i));

    // The worker is held at its first file until the cancel has taken its
    // record (and interrupted it), so the cancel lands in the middle however
    // slow the machine. It is held inside the logger, so the cancel's own
    // log lines wait for it: it cannot wait for the whole cancel.
    std::atomic<int> added{0};
    factory.onLine = [&](const wxString& line) {
        if (line.StartsWith("Adding file to full backup") && ++added == 1) {
            const auto limit = std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit();
            while (engine->GetActiveOperationCount() != 0 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    engine->CreateFullBackup(job);
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return added > 0; }));
    engine->CancelOperation(LogWindowOf(job));
    ASSERT_TRUE(WaitForIdle());
    EXPECT_LT(added.load(), 100);
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return ArchivesOf(job).empty(); }));
    EXPECT_EQ(CatalogueSize(job), 0u);
    EXPECT_NE(LogWindowOf(job)->GetLogLines().back(), "Full backup completed successfully.");
}

TEST_F(FullBackupRestoreTest, DamagedArchivesRestoreAsFailuresThatSayWhatIsWrong)
{
    Job job = ListedJob("Damaged");
    MakeSource(job.GetSource());
    const wxString archive = BackUp(job);
    const std::string whole = ReadBytes(archive);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string flipped = whole;
    const size_t at = whole.find("top level");
    ASSERT_NE(at, std::string::npos) << "small files are stored readable enough to find";
    flipped[at] ^= 0x20;
    const std::vector<Case> cases = {
        {"flipped", flipped},
        {"truncated", whole.substr(0, whole.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString copy = PathOf(wxString(c.name) + ".zip");
        quorvel::test::WriteBytes(copy, c.bytes);
        prompts.folder = PathOf(wxString("restored-") + c.name);
        engine->RestoreFullBackupFile(job, copy);
        ASSERT_TRUE(WaitForIdle());
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_TRUE(LogWindowOf(job)->GetLogLines().back().StartsWith("Full backup restore failed:"))
            << LogWindowOf(job)->GetLogLines().back();
    }
}

TEST_F(FullBackupRestoreTest, RestoringNeverWritesOutsideTheChosenFolder)
{
    Job job = ListedJob("Hostile");
    const wxString hostile = WriteFile("hostile.zip", quorvel::test::ZipBuilder()
                                                          .Add("../escaped.txt", "x")
                                                          .Add("a/../../../escaped2.txt", "x")
                                                          .Add("fine.txt", "fine")
                                                          .Bytes());
    engine->RestoreFullBackupFile(job, hostile);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_FALSE(wxFileExists(PathOf("restored/escaped.txt")));
    EXPECT_FALSE(wxFileExists(PathOf("escaped.txt")));
    EXPECT_FALSE(wxFileExists(PathOf("escaped2.txt")));
    EXPECT_EQ(ReadBytes(PathOf("restored/Hostile/fine.txt")), "fine");
}

TEST_F(FullBackupRestoreTest, AnOverwriteQuestionNotAnsweredYesWritesNothing)
{
    Job job = ListedJob("Asked");
    MakeSource(job.GetSource());
    const wxString archive = BackUp(job);
    quorvel::test::WriteBytes(PathOf("restored/Asked/mine.txt"), "keep me");

    for (RestorePrompts::Answer answer : {RestorePrompts::Answer::No, RestorePrompts::Answer::Cancel}) {
        prompts.answer = answer;
        engine->RestoreFullBackupFile(job, archive);
        ASSERT_TRUE(WaitForIdle());
        EXPECT_EQ(prompts.asked, "The destination directory already exists. Overwrite all files?");
        EXPECT_EQ(TreeOf(PathOf("restored/Asked/")).size(), 1u);
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
    }

    prompts.answer = RestorePrompts::Answer::Yes;
    engine->RestoreFullBackupFile(job, archive);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(ReadBytes(PathOf("restored/Asked/mine.txt")), "keep me");
    EXPECT_EQ(ReadBytes(PathOf("restored/Asked/top.txt")), "top level");
}

// Files over 4 GiB: a sparse source file, restored in full. Labelled slow.
class FullBackupRestoreSlow : public FullBackupRestoreTest {};

TEST_F(FullBackupRestoreSlow, AFileOver4GiBRoundTrips)
{
    Job job = ListedJob("Large");
    const wxString big = job.GetSource() + "big.img";
    quorvel::test::WriteBytes(big, "head");
    const int64_t size = (int64_t(1) << 32) + 12345;
    ASSERT_EQ(::truncate(big.fn_str(), size), 0);
    {
        wxFile tail(big, wxFile::read_write);
        tail.Seek(size - 4);
        tail.Write("tail", 4);
    }
    quorvel::test::WriteBytes(job.GetSource() + "small.txt", "small");

    const wxString archive = BackUp(job);
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(std::system(("unzip -tqq '" + archive.utf8_string() + "' > /dev/null").c_str()), 0);
    engine->RestoreFullBackupFile(job, archive);
    ASSERT_TRUE(WaitForIdle(size));
    EXPECT_NE(StatusOf(job), JobStatusFailed);

    const wxString restored = prompts.folder + "/Large/big.img";
    EXPECT_EQ(FileSize(restored), size);
    EXPECT_EQ(FileCrc32(restored), FileCrc32(big));
    EXPECT_EQ(ReadBytes(prompts.folder + "/Large/small.txt"), "small");
}

TEST_F(FullBackupRestoreTest, ARelativeDestinationEndsFailedAndWritesNothing)
{
    Job job = MakeJob("Relative");
    MakeSource(job.GetSource());
    job.SetDestination("relative/destination");
    Manager::Instance()->GetJobManager()->AddToJobsList(job);
    const wxString here = wxGetCwd();
    wxSetWorkingDirectory(Root());
    engine->CreateFullBackup(job);
    const bool idle = WaitForIdle();
    wxSetWorkingDirectory(here);
    ASSERT_TRUE(idle);
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_FALSE(wxDirExists(PathOf("relative")));
}
