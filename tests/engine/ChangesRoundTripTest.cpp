// Round trips of backup chains over real trees: a full backup, then rounds
// of changes each followed by a differential or incremental backup; every
// backup of the chain restored and compared byte for byte with the source
// as it stood at that backup (minus what the job's filters left out).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include "core/Manager.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/PatchInfo.h"
#include "engine/RestorePrompts.h"
#include "jobs/JobManager.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"

namespace {

using quorvel::test::ReadBytes;
using quorvel::test::RemoveTree;
using quorvel::test::WriteBytes;

using Tree = std::map<wxString, std::string>;

std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return bytes;
}

class FolderPrompts : public RestorePrompts {
public:
    wxString ChooseFolder(const wxString&, bool) override { return folder; }
    Answer Ask(const wxString&, const wxString&) override { return Answer::Yes; }
    wxString folder;
};

// One backup of a chain and the source it saw.
struct ChainEntry {
    int type = 0;
    wxString archive;
    Tree expected;
    std::set<wxString> emptyFolders;
};

class ChangesFixture : public quorvel::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        previousPrompts = RestorePrompts::Register(&prompts);
        engine = Manager::Instance()->GetBackupEngine();
    }

    void TearDown() override
    {
        RestorePrompts::Register(previousPrompts);
        EngineFixture::TearDown();
    }

    Job ListedJob(const wxString& title, FileComparisonMode mode)
    {
        Job job = MakeJob(title);
        job.SetComparisonMode(mode);
        Manager::Instance()->GetJobManager()->AddToJobsList(job);
        return job;
    }

    bool WaitForIdle()
    {
        return quorvel::test::RunEventLoopUntil([&] { return engine->GetActiveOperationCount() == 0; },
                                                std::chrono::seconds(120)) &&
               (quorvel::test::DrainEventLoop(), true);
    }

    std::set<wxString> ArchivesOf(const Job& job) const
    {
        wxArrayString found;
        const wxString folder = job.GetDestination() + "Quorvel/" + job.GetTitle() + "/";
        if (wxDirExists(folder))
            wxDir::GetAllFiles(folder, &found, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        return std::set<wxString>(found.begin(), found.end());
    }

    // Runs a backup of the kind and returns the one archive it added (empty
    // when it added none).
    wxString BackUp(const Job& job, int type)
    {
        const std::set<wxString> before = ArchivesOf(job);
        if (type == BackupTypeFull)
            engine->CreateFullBackup(job);
        else if (type == BackupTypeDifferential)
            engine->CreateDifferentialBackup(job);
        else
            engine->CreateIncrementalBackup(job);
        EXPECT_TRUE(WaitForIdle());
        wxString added;
        for (const wxString& archive : ArchivesOf(job)) {
            if (!before.count(archive)) {
                EXPECT_TRUE(added.empty()) << "one archive per backup";
                added = archive;
            }
        }
        return added;
    }

    // Restores the archive into a new folder; returns the restored folder.
    wxString Restore(Job job, int type, const wxString& archive)
    {
        static int count = 0;
        prompts.folder = PathOf(wxString::Format("restored-%d", ++count));
        if (type == BackupTypeFull)
            engine->RestoreFullBackupFile(job, archive);
        else if (type == BackupTypeDifferential)
            engine->RestoreDifferentialBackupFile(job, archive);
        else
            engine->RestoreIncrementalBackupFile(job, archive);
        EXPECT_TRUE(WaitForIdle());
        return prompts.folder + "/" + job.GetTitle() + "/";
    }

    // The files below the folder, and the folders that hold nothing.
    static Tree TreeOf(const wxString& folder, std::set<wxString>* emptyFolders = nullptr)
    {
        Tree tree;
        wxArrayString entries;
        wxDir::GetAllFiles(folder, &entries, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        for (const wxString& file : entries)
            tree[RelativePath(folder, file)] = ReadBytes(file);
        if (emptyFolders)
            CollectEmptyFolders(folder, folder, *emptyFolders);
        return tree;
    }

    static void CollectEmptyFolders(const wxString& root, const wxString& folder, std::set<wxString>& found)
    {
        wxDir dir(folder);
        wxString name;
        bool any = false;
        for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
             more = dir.GetNext(&name)) {
            any = true;
            if (wxDirExists(folder + name))
                CollectEmptyFolders(root, folder + name + "/", found);
        }
        if (!any && folder != root)
            found.insert(RelativePath(root, folder.Left(folder.length() - 1)));
    }

    // The restored tree without its manifest.
    static Tree Restored(const wxString& folder, std::set<wxString>* emptyFolders = nullptr)
    {
        Tree tree = TreeOf(folder, emptyFolders);
        EXPECT_EQ(tree.erase(".quorvelinfo"), 1u) << "the restored folder keeps the manifest";
        return tree;
    }

    JobStatus StatusOf(const Job& job) const
    {
        return Manager::Instance()->GetJobManager()->FindJob(job).GetStatus();
    }

    bool UnzipAccepts(const wxString& archive) const
    {
        return std::system(("unzip -tqq '" + archive.utf8_string() + "' > /dev/null 2>&1").c_str()) == 0;
    }

    bool LogHas(const Job& job, const wxString& line) const
    {
        for (const wxString& each : LogWindowOf(job)->GetLogLines()) {
            if (each == line)
                return true;
        }
        return false;
    }

    FolderPrompts prompts;
    RestorePrompts* previousPrompts = nullptr;
    BackupEngine* engine = nullptr;
};

const size_t kBlock = kPatchBlockSize;

class ChainRoundTripTest : public ChangesFixture, public ::testing::WithParamInterface<FileComparisonMode> {};

}  // namespace

TEST_P(ChainRoundTripTest, EveryBackupOfAChainRestoresToItsSource)
{
    Job job = ListedJob("Chain", GetParam());
    const wxString src = job.GetSource();
    const std::string big = Pattern(20 * kBlock + 777, 1);
    const Tree initial = {
        {"keep.txt", "kept as it is"},
        {"big.bin", big},
        {"docs/a.txt", "a"},
        {"docs/b.txt", "b"},
        {"gone/x.txt", "x"},
        {"gone/sub/y.txt", "y"},
        {"shrink.bin", Pattern(500000, 2)},
        {"empty-later.txt", "content"},
        {"flip", "a file that becomes a folder"},
        {"flipdir/inner.txt", "a folder that becomes a file"},
        {"Case.txt", "case"},
        {"later-excluded/e.txt", "excluded later"},
        {"grow.txt", "abc"},
        {"sub/.quorvelinfo", "a user's file of that name"},
    };
    for (const auto& file : initial)
        WriteBytes(src + file.first, file.second);

    std::vector<ChainEntry> chain;
    const auto record = [&](int type, const Job& backedUp) {
        ChainEntry entry;
        entry.type = type;
        entry.archive = BackUp(backedUp, type);
        entry.expected = TreeOf(src, &entry.emptyFolders);
        if (backedUp.GetExcludedFolders().size() > 0) {
            for (auto it = entry.expected.begin(); it != entry.expected.end();)
                it = it->first.StartsWith("later-excluded/") ? entry.expected.erase(it) : std::next(it);
        }
        chain.push_back(entry);
        ASSERT_FALSE(chain.back().archive.empty()) << "backup " << chain.size();
    };

    record(BackupTypeFull, job);

    // Round 1, a differential: add, delete, a change in the middle of a
    // large file, growth, a new empty folder.
    WriteBytes(src + "new.txt", "new");
    wxRemoveFile(src + "docs/b.txt");
    std::string big1 = big;
    big1[10 * kBlock + 5] ^= 0x33;
    WriteBytes(src + "big.bin", big1);
    WriteBytes(src + "grow.txt", "abcdef");
    wxFileName::Mkdir(src + "emptydir/inner", 0700, wxPATH_MKDIR_FULL);
    record(BackupTypeDifferential, job);

    // Round 2, an incremental: shrink, empty a file, a folder deleted with
    // its files, a file that becomes a folder and the reverse.
    WriteBytes(src + "shrink.bin", Pattern(500000, 2).substr(0, 300000));
    WriteBytes(src + "empty-later.txt", "");
    RemoveTree(std::string((src + "gone").utf8_string()));
    wxRemoveFile(src + "flip");
    WriteBytes(src + "flip/now.txt", "now inside a folder");
    RemoveTree(std::string((src + "flipdir").utf8_string()));
    WriteBytes(src + "flipdir", "now a file");
    record(BackupTypeIncremental, job);

    // Round 3, an incremental: a case-only rename, a newly excluded folder,
    // a large file changed and grown.
    wxRenameFile(src + "Case.txt", src + "case.txt");
    Job excluding = job;
    excluding.AddExcludedFolder(src + "later-excluded/");
    std::string big3 = big1;
    big3[3] ^= 0x11;
    big3 += Pattern(kBlock / 2, 9);
    WriteBytes(src + "big.bin", big3);
    record(BackupTypeIncremental, excluding);

    // A differential against the full backup again, then an incremental
    // that finds nothing to change.
    WriteBytes(src + "docs/a.txt", "A");
    record(BackupTypeDifferential, excluding);
    record(BackupTypeIncremental, excluding);

    const wxRegEx names("/destination/Quorvel/Chain/_([fdi])Chain_[0-9]{4}(-[0-9]{2}){5}\\.zip$");
    const char kinds[] = {'f', 'd', 'i'};
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(wxString::Format("backup %d", static_cast<int>(i)).utf8_string());
        const ChainEntry& entry = chain[i];
        ASSERT_TRUE(names.Matches(entry.archive)) << entry.archive;
        EXPECT_EQ(names.GetMatch(entry.archive, 1), wxString(kinds[entry.type]));
        EXPECT_TRUE(UnzipAccepts(entry.archive));
        std::set<wxString> emptyFolders;
        const Tree restored = Restored(Restore(job, entry.type, entry.archive), &emptyFolders);
        EXPECT_EQ(restored, entry.expected);
        if (entry.type != BackupTypeFull)
            EXPECT_EQ(emptyFolders, entry.emptyFolders);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
    }
    // A change of one byte in a large file stores one block.
    EXPECT_LT(wxFileName::GetSize(chain[1].archive).GetValue(), 2 * kBlock);
    EXPECT_EQ(Manager::Instance()->GetJobManager()->FindJob(job).GetBackups().size(), chain.size());
}

INSTANTIATE_TEST_SUITE_P(ComparisonModes, ChainRoundTripTest,
                         ::testing::Values(ComparisonByteByByte, ComparisonSha1Hash, ComparisonCrc32Checksum));
