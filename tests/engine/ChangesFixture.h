#pragma once

// What the tests of differential and incremental backups share: a listed
// job, backups run to their end, restores into fresh folders, and the
// trees compared.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>
#include <wx/zipstrm.h>

#include "core/ConfigManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "engine/BackupEngine.h"
#include "engine/ChangeRecords.h"
#include "engine/Checksums.h"
#include "platform/FileStamps.h"
#include "core/ui/BackupLauncher.h"
#include "core/ui/Installed.h"
#include "core/ui/RestorePrompts.h"
#include "jobs/JobManager.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"
#include "support/WaitLimits.h"
#include "support/ZipBuilder.h"

namespace quorvel::test::changes {

using quorvel::test::ReadBytes;
using quorvel::test::RemoveTree;
using quorvel::test::WriteBytes;

using Tree = std::map<wxString, std::string>;

inline std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return bytes;
}

// Compares two trees by name, content and size, naming only the files that
// differ (the contents of large files would swamp the report).
inline void ExpectSameTree(const Tree& actual, const Tree& expected)
{
    for (const auto& file : expected) {
        const auto found = actual.find(file.first);
        if (found == actual.end())
            ADD_FAILURE() << "missing: " << file.first;
        else if (found->second != file.second)
            ADD_FAILURE() << "differs: " << file.first << " (" << found->second.size() << " bytes, expected "
                          << file.second.size() << ")";
    }
    for (const auto& file : actual) {
        if (!expected.count(file.first))
            ADD_FAILURE() << "not expected: " << file.first;
    }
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

// Starts a backup of `type` by hand, through the engine's own start.
inline void StartBackup(BackupEngine& engine, const Job& job, int type)
{
    if (type == BackupTypeFull)
        engine.CreateFullBackup(job);
    else if (type == BackupTypeDifferential)
        engine.CreateDifferentialBackup(job);
    else
        engine.CreateIncrementalBackup(job);
}

// The ways a backup starts: by hand, and by its schedule (through the
// launcher that a job timer uses).
struct BackupStartWay {
    const char* what;
    std::function<void(BackupEngine& engine, const Job& job, BackupType type)> start;
};

inline const std::vector<BackupStartWay>& BackupStartWays()
{
    static const std::vector<BackupStartWay> ways = {
        {"by hand", [](BackupEngine& engine, const Job& job, BackupType type) { StartBackup(engine, job, type); }},
        {"from the schedule",
         [](BackupEngine&, const Job& job, BackupType type) { BackupLauncher::StartBackupWithCurrent(job, type); }},
    };
    return ways;
}

class ChangesFixture : public quorvel::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        promptsInstalled = Installed<RestorePrompts>(prompts);
        engine = Manager::Instance()->GetBackupEngine();
        // The tests of a binary share one process: none sees the
        // notifications queued by the tests before it.
        Logger* logger = Manager::Instance()->GetLogger();
        std::lock_guard<std::mutex> lock(logger->GetNotificationsMutex());
        logger->GetNotifications().clear();
    }

    void TearDown() override
    {
        promptsInstalled.Uninstall();
        EngineFixture::TearDown();
    }

    Job ListedJob(const wxString& title, FileComparisonMode mode)
    {
        Job job = MakeJob(title);
        job.SetComparisonMode(mode);
        // A job of that title that an earlier test in this process listed
        // gives way.
        JobManager* jobs = Manager::Instance()->GetJobManager();
        jobs->DeleteJob(-1, job);
        EXPECT_TRUE(jobs->AddToJobsList(job));
        return job;
    }

    bool WaitForIdle(uint64_t bytesOfWork = 0) { return WaitForEngineIdle(bytesOfWork); }

    std::set<wxString> ArchivesOf(const Job& job) const
    {
        wxArrayString found;
        const wxString folder = job.GetDestination() + "Quorvel/" + job.GetTitle() + "/";
        if (wxDirExists(folder))
            wxDir::GetAllFiles(folder, &found, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        return std::set<wxString>(found.begin(), found.end());
    }

    // The names of the archive's entries, in archive order.
    static std::vector<wxString> EntriesOf(const wxString& archive)
    {
        std::vector<wxString> names;
        wxFFileInputStream file(archive);
        wxZipInputStream zip(file);
        std::unique_ptr<wxZipEntry> entry;
        while (entry.reset(zip.GetNextEntry()), entry)
            names.push_back(entry->GetName(wxPATH_UNIX));
        return names;
    }

    static uint64_t SourceBytes(const Job& job) { return wxDir::GetTotalSize(job.GetSource()).GetValue(); }

    // Runs a backup of the kind and returns the one archive it added (empty
    // when it added none).
    wxString BackUp(const Job& job, int type)
    {
        const std::set<wxString> before = ArchivesOf(job);
        StartBackup(*engine, job, type);
        // A changes backup reads the source and the rebuilt reference. One
        // that does not end within its limit is cancelled: the tests after
        // it do not wait for it.
        if (!WaitForIdle(2 * SourceBytes(job))) {
            ADD_FAILURE() << "the backup did not end within its limit";
            engine->CancelJobOperation(job);
            EXPECT_TRUE(WaitForIdle());
        }
        wxString added;
        for (const wxString& archive : ArchivesOf(job)) {
            if (!before.count(archive)) {
                EXPECT_TRUE(added.empty()) << "one archive per backup";
                added = archive;
            }
        }
        return added;
    }

    // Restores the archive into a new folder, or into `folder` (answering
    // Yes to writing into a folder that exists); returns the restored
    // folder (the job's folder below it).
    wxString Restore(Job job, int type, const wxString& archive, const wxString& folder = wxString())
    {
        prompts.folder = folder.empty() ? PathOf(wxString::Format("restored-%d", ++restores)) : folder;
        StartRestore(job, type, archive);
        // Each step of the chain writes the tree again, then it is verified.
        EXPECT_TRUE(WaitForIdle(3 * SourceBytes(job)));
        return prompts.folder + "/" + job.GetTitle() + "/";
    }

    // Starts a restore of the archive of `type`, into the folder the
    // prompts give.
    void StartRestore(Job job, int type, const wxString& archive)
    {
        if (type == BackupTypeFull)
            engine->RestoreFullBackupFile(job, archive);
        else if (type == BackupTypeDifferential)
            engine->RestoreDifferentialBackupFile(job, archive);
        else
            engine->RestoreIncrementalBackupFile(job, archive);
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

    // The change records of a differential or incremental archive.
    ChangeRecords RecordsOf(const wxString& archive)
    {
        const wxString folder = PathOf(wxString::Format("manifest-%d/", ++manifestsRead));
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        wxString infoPath;
        wxXmlDocument manifest;
        EXPECT_TRUE(BackupEngine::ExtractBackupInfo(archive, folder, infoPath) && LoadXmlFile(infoPath, manifest))
            << archive;
        return BackupEngine::ReadChangeRecords(manifest);
    }

    // A file of a full backup built byte by byte (ZipBuilder::AddStamped).
    struct BuiltFile {
        std::string name;
        std::string content;
        uint32_t mode;         // 0: none recorded
        uint32_t dosDateTime;  // date in the high 16 bits
        int64_t unixTime;      // an extended time stamp; -1 for none
    };

    // A full backup of the job built byte by byte, as an earlier version
    // wrote it, into the job's backup folder and listed: the files' entries,
    // then the manifest naming each with its CRC-32.
    wxString ListBuiltFullBackup(const Job& job, const std::vector<BuiltFile>& files)
    {
        quorvel::test::ZipBuilder zip;
        std::string records;
        for (const BuiltFile& file : files) {
            zip.AddStamped(file.name, file.content, file.mode, file.dosDateTime, file.unixTime);
            uint32_t crc = 0;
            Crc32Update(crc, reinterpret_cast<const uint8_t*>(file.content.data()),
                        static_cast<uint32_t>(file.content.size()));
            records += "  <File name=\"" + file.name + "\" checksum=\"" + Crc32ToHex(crc) + "\"/>\n";
        }
        const std::string title = job.GetTitle().utf8_string();
        zip.Add(".quorvelinfo", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"" +
                                    title + "\"/>\n  <JobSource Source=\"" + job.GetSource().utf8_string() +
                                    "\"/>\n  <JobType Type=\"Full\"/>\n  <DateTime>\n"
                                    "    <JobCreationDate Date=\"2020-01-01T10:00:00\"/>\n  </DateTime>\n" +
                                    records + "</BackupInfo>\n");
        const wxString full = job.GetBackupFolder() + "_f" + job.GetTitle() + "_2020-01-01-10-00-00.zip";
        WriteBytes(full, zip.Bytes());
        Manager::Instance()->GetJobManager()->AddBackup(job, wxDateTime(time_t(1577872800)), full, "Full");
        return full;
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

    bool LogHasLineWith(const Job& job, const wxString& part) const
    {
        for (const wxString& each : LogWindowOf(job)->GetLogLines()) {
            if (each.Contains(part))
                return true;
        }
        return false;
    }

    int restores = 0;
    int manifestsRead = 0;
    FolderPrompts prompts;
    Installed<RestorePrompts> promptsInstalled;
    BackupEngine* engine = nullptr;
};

}  // namespace quorvel::test::changes
