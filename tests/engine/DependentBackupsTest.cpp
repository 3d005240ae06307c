// Which backups of a job need another one to be restored, over real
// chains made by the engine.

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

#include <wx/filename.h>

#include "ChangesFixture.h"
#include "engine/DependentBackups.h"

namespace {

using namespace quorvel::test::changes;

class DependentBackupsTest : public ChangesFixture {
protected:
    // A backup of the kind after a change of the source.
    wxString ChangeAndBackUp(const Job& job, int type)
    {
        WriteBytes(job.GetSource() + "notes.txt", "change " + std::to_string(++changes));
        return BackUp(job, type);
    }

    static Job Listed(const Job& job) { return Manager::Instance()->GetJobManager()->FindJobByTitle(job.GetTitle()); }

    int changes = 0;
};

using Archives = std::vector<wxString>;

}  // namespace

TEST_F(DependentBackupsTest, EveryLaterBackupOfTheChainNeedsTheArchivesItIsRebuiltFrom)
{
    const Job job = ListedJob("Letters", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "letter.txt", Pattern(5000, 1));
    const wxString full = ChangeAndBackUp(job, BackupTypeFull);
    const wxString differential = ChangeAndBackUp(job, BackupTypeDifferential);
    const wxString incremental = ChangeAndBackUp(job, BackupTypeIncremental);
    const wxString lastIncremental = ChangeAndBackUp(job, BackupTypeIncremental);
    const wxString secondFull = ChangeAndBackUp(job, BackupTypeFull);
    const wxString afterSecondFull = ChangeAndBackUp(job, BackupTypeIncremental);
    for (const wxString& archive : {full, differential, incremental, lastIncremental, secondFull, afterSecondFull})
        ASSERT_FALSE(archive.empty());
    const Job listed = Listed(job);
    ASSERT_EQ(listed.GetBackups().size(), 6u);

    EXPECT_EQ(BackupsNeeding(listed, full), (Archives{differential, incremental, lastIncremental}));
    EXPECT_EQ(BackupsNeeding(listed, differential), (Archives{incremental, lastIncremental}));
    EXPECT_EQ(BackupsNeeding(listed, incremental), (Archives{lastIncremental}));
    EXPECT_EQ(BackupsNeeding(listed, lastIncremental), Archives{});
    EXPECT_EQ(BackupsNeeding(listed, secondFull), (Archives{afterSecondFull}));
    EXPECT_EQ(BackupsNeeding(listed, afterSecondFull), Archives{});
    EXPECT_EQ(BackupsNeeding(listed, PathOf("elsewhere.zip")), Archives{}) << "an archive that is not there";
}

// The archive may be named by another path than its children record (a
// link to the backup folder); it is still the same archive.
TEST_F(DependentBackupsTest, AnArchiveNamedThroughALinkIsStillNeeded)
{
    const Job job = ListedJob("Photos", ComparisonCrc32Checksum);
    const wxString full = ChangeAndBackUp(job, BackupTypeFull);
    const wxString incremental = ChangeAndBackUp(job, BackupTypeIncremental);
    ASSERT_FALSE(full.empty());
    ASSERT_FALSE(incremental.empty());
    const wxString link = PathOf("linked");
    ASSERT_EQ(::symlink(wxFileName(full).GetPath().fn_str(), link.fn_str()), 0);
    EXPECT_EQ(BackupsNeeding(Listed(job), link + "/" + wxFileName(full).GetFullName()), Archives{incremental});
}
