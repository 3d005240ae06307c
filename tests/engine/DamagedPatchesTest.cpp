// The restore of a chain whose patched file cannot be rebuilt: an entry it
// reads that is damaged (its earlier version, a later backup's patch data or
// patch information), patch data shorter than its blocks, a folder where
// the patch data should be. The file is named with the reason, the archive
// that could not be read whole is blamed (and only that one), the other
// files are restored, and the restore fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "core/ExtractZip.h"
#include "core/ZipEntryReader.h"
#include "core/ZipNames.h"
#include "engine/PatchInfo.h"
#include "support/ZipBuilder.h"
#include "ChangesFixture.h"
#include "SpoiledEntries.h"

namespace {

using namespace quorvel::test::changes;

// Writes the archive again, each entry as `change` leaves its name and
// bytes (an empty name leaves the entry out), with the mode and time it
// records.
void Rewrite(const wxString& archive, const std::function<void(std::string& name, std::string& bytes)>& change)
{
    quorvel::test::ZipBuilder rewritten;
    {
        const ZipArchive zip(archive);
        ASSERT_TRUE(zip.IsOk());
        for (size_t i = 0; i < zip.Count(); ++i) {
            std::string name = zip.RawName(i);
            std::string bytes;
            ASSERT_EQ(ReadZipEntry(zip, i, 1 << 30, bytes), ZipEntryOutcome::Written) << name;
            change(name, bytes);
            const platform::FileStamp stamp = zip.Stamp(i);
            if (!name.empty())
                rewritten.AddStamped(name, bytes, stamp.mode, 0, stamp.modified);
        }
    }
    WriteBytes(archive, rewritten.Bytes());
}

class DamagedPatchesTest : public ChangesFixture {
protected:
    std::vector<wxString> LinesOf(const Job& job) const
    {
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        return {lines.begin(), lines.end()};
    }
};

}  // namespace

TEST_F(DamagedPatchesTest, AFileThatCannotBeRebuiltIsNamedAndOnlyTheArchiveThatCouldNotBeReadIsBlamed)
{
    struct Case {
        const char* what;
        bool inTheFullBackup;  // else in the differential
        // Spoils the archive; the name of the entry the line then names.
        std::function<std::string(const wxString& archive)> spoil;
        const char* why;  // the reason the line gives; %s, %s for the entry and its archive
        bool blamed;      // the spoiled archive is said not to be read whole
    };
    const std::vector<Case> cases = {
        {"the earlier version damaged", true,
         [](const wxString& archive) {
             SpoilEntry(archive, "big.bin");
             return std::string("big.bin");
         },
         "the archive entry \"%s\" of \"%s\" could not be read whole", true},
        {"the patch data damaged", false,
         [](const wxString& archive) {
             const std::string data = EntryNamed(archive, IsPatchData);
             SpoilEntry(archive, data);
             return data;
         },
         "the archive entry \"%s\" of \"%s\" could not be read whole", true},
        {"the patch information damaged", false,
         [](const wxString& archive) {
             SpoilEntry(archive, EntryNamed(archive, IsPatchInformation));
             return std::string();
         },
         "the patch information cannot be read", true},
        {"the patch data shorter than its blocks", false,
         [](const wxString& archive) {
             Rewrite(archive, [](std::string& name, std::string& bytes) {
                 if (IsPatchData(name))
                     bytes.pop_back();
             });
             return std::string();
         },
         "the patch data is shorter than its blocks", false},
        {"a folder in the place of the patch data", false,
         [](const wxString& archive) {
             Rewrite(archive, [](std::string& name, std::string& bytes) {
                 if (IsPatchData(name)) {
                     name += "/";
                     bytes.clear();
                 }
             });
             return std::string();
         },
         "the patch data file cannot be read", false},
    };
    const std::string first = Pattern(3 * kPatchBlockSize + 100, 1);
    std::string changed = first;
    changed[kPatchBlockSize + 5] ^= 0x11;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job = ListedJob(wxString::Format("Patched%d", ++n), ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "a.txt", "kept");
        WriteBytes(job.GetSource() + "big.bin", first);
        const wxString full = BackUp(job, BackupTypeFull);
        WriteBytes(job.GetSource() + "big.bin", changed);
        const wxString differential = BackUp(job, BackupTypeDifferential);
        ASSERT_FALSE(full.empty());
        ASSERT_FALSE(differential.empty());
        const wxString spoiled = c.inTheFullBackup ? full : differential;
        const wxString sound = c.inTheFullBackup ? differential : full;
        const std::string entry = c.spoil(spoiled);
        if (HasFatalFailure())
            return;

        const wxString restored = Restore(job, BackupTypeDifferential, differential);
        const wxString why = entry.empty() ? wxString(c.why) : wxString::Format(c.why, entry, spoiled);
        EXPECT_TRUE(LogHas(job, "File could not be rebuilt: \"big.bin\" (" + why + ").")) << why;
        EXPECT_EQ(LogHas(job, "The backup \"" + spoiled + "\" could not be read whole."), c.blamed);
        EXPECT_FALSE(LogHas(job, "The backup \"" + sound + "\" could not be read whole."));
        EXPECT_EQ(ReadBytes(restored + "a.txt"), "kept");
        EXPECT_EQ(LinesOf(job).back(), "Differential backup restore failed: 1 file(s) restored, 0 not written, 1 "
                                       "damaged, 0 missing, 0 not backed up.");
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
    }
}
