// A differential or incremental backup that has no room for what it writes
// (the earlier version of a changed file unpacked for its patch, the patch,
// an added file's copy, all in the work folder of the temporary folder; the
// archive in the job's backup folder) fails naming the folder or the
// archive it could not write and the system's reason; the same backup with
// room completes.

#include <gtest/gtest.h>

#include <list>
#include <string>

#include <wx/filename.h>

#include "core/ConfigManager.h"
#include "support/MountNamespace.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::MemoryDrive;

class ChangesWithoutRoomTest : public ChangesFixture {
protected:
    static void UseTempFolder(const wxString& folder)
    {
        Manager::Instance()->GetConfigManager()->SetString("TempFolder", folder);
    }

    wxString LastLine(const Job& job) const
    {
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        return lines.empty() ? wxString() : lines.back();
    }
};

}  // namespace

TEST_F(ChangesWithoutRoomTest, ABackupWithoutRoomNamesTheFolderItCouldNotWriteAndTheReason)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const wxString work = PathOf("work");
    const std::string earlier = Pattern(3 << 20, 1);
    const std::string small = Pattern(100 << 10, 2);
    enum class Full { WorkFolder, BackupFolder };
    const struct {
        const char* what;
        std::string before;  // big.bin at the full backup; empty: none
        std::string after;   // big.bin at the changes backup
        Full full;           // the disk without room
    } cases[] = {
        {"the earlier version of a changed file", earlier, std::string(earlier).replace(100, 1, "x"), Full::WorkFolder},
        {"the patch of a grown file", small, small + Pattern(3 << 20, 3), Full::WorkFolder},
        {"the copy of an added file", "", Pattern(3 << 20, 4), Full::WorkFolder},
        {"the archive", Pattern(1536 << 10, 5), Pattern(1536 << 10, 6), Full::BackupFolder},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const int type : {BackupTypeDifferential, BackupTypeIncremental}) {
            const wxString kind = type == BackupTypeDifferential ? "Differential" : "Incremental";
            SCOPED_TRACE(kind + ", no room for " + c.what);
            UseTempFolder(wxString());
            Job job = ListedJob(wxString::Format("NoRoom%d", ++n), ComparisonCrc32Checksum);
            const wxString src = job.GetSource();
            // The backup folder holds the full backup and little more.
            std::unique_ptr<MemoryDrive> backupDisk;
            if (c.full == Full::BackupFolder) {
                ASSERT_TRUE(wxFileName::Mkdir(job.GetBackupFolder(), 0700, wxPATH_MKDIR_FULL));
                backupDisk = std::make_unique<MemoryDrive>(job.GetBackupFolder(), "2m");
                ASSERT_TRUE(backupDisk->IsMounted()) << backupDisk->Failure();
            }
            WriteBytes(src + "a.txt", "a");
            if (!c.before.empty())
                WriteBytes(src + "big.bin", c.before);
            ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
            WriteBytes(src + "big.bin", c.after);

            {
                std::unique_ptr<MemoryDrive> workDisk;
                if (c.full == Full::WorkFolder) {
                    ASSERT_TRUE(wxFileName::Mkdir(work, 0700, wxPATH_MKDIR_FULL));
                    workDisk = std::make_unique<MemoryDrive>(work, "2m");
                    ASSERT_TRUE(workDisk->IsMounted()) << workDisk->Failure();
                    UseTempFolder(work + "/");
                }
                EXPECT_TRUE(BackUp(job, type).empty());
                EXPECT_EQ(StatusOf(job), JobStatusFailed);
                const wxString line = LastLine(job);
                const wxString start =
                    c.full == Full::WorkFolder
                        ? kind + " backup failed: the changes of \"big.bin\" could not be saved in the folder \"" +
                              work + "/"
                        : kind + " backup failed: cannot write the archive \"" + job.GetBackupFolder();
                const wxString end =
                    c.full == Full::WorkFolder ? "/\" (No space left on device)." : ".zip\": No space left on device.";
                EXPECT_TRUE(line.StartsWith(start)) << line;
                EXPECT_TRUE(line.EndsWith(end)) << line;
                EXPECT_FALSE(LogHasLineWith(job, "completed successfully"));
                UseTempFolder(wxString());
            }
            if (c.full == Full::BackupFolder)
                continue;
            // With room, the same backup completes.
            EXPECT_FALSE(BackUp(job, type).empty());
            EXPECT_TRUE(LogHas(job, kind + " backup completed successfully."));
        }
    }
}
