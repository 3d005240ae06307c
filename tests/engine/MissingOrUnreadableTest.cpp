// What every route that needs a backup of a chain says when that backup is
// not there (also where a file stands in place of its folder), and when it
// is there but cannot be read, or lies in a folder that cannot be searched:
// "missing" only of the first, the others named with the system's reason;
// one cut short is named as not read whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include <sys/stat.h>

#include <wx/filefn.h>

#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "jobs/JobEnums.h"
#include "jobs/JobManager.h"
#include "support/Unprivileged.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::WriteBytes;

class MissingOrUnreadableTest : public RequestsFixture {
protected:
    // How a case spoils a backup a route needs: taken away, made
    // unreadable, replaced by a folder, or left in the folder of backups
    // made unsearchable, or whose place a file takes, while the rest of the
    // chain is given from copies elsewhere.
    enum class Spoiling { Removed, Unreadable, ReplacedByAFolder, InUnsearchableFolder, FolderReplacedByAFile };

    // Whether the case spoils the whole folder of backups.
    static bool SpoilsTheFolder(Spoiling spoiling)
    {
        return spoiling == Spoiling::InUnsearchableFolder || spoiling == Spoiling::FolderReplacedByAFile;
    }
    // Whether what the case spoils is not there at all.
    static bool TakesAway(Spoiling spoiling)
    {
        return spoiling == Spoiling::Removed || spoiling == Spoiling::FolderReplacedByAFile;
    }

    // Spoils the folder of backups `folder` (ending in a separator) as the
    // case has it; false when that failed.
    static bool SpoilFolder(Spoiling spoiling, const wxString& folder)
    {
        const wxString bare = folder.substr(0, folder.length() - 1);
        if (spoiling == Spoiling::InUnsearchableFolder)
            return ::chmod(folder.fn_str(), 0600) == 0;
        if (spoiling == Spoiling::FolderReplacedByAFile) {
            if (!wxRenameFile(bare, bare + ".aside"))
                return false;
            WriteBytes(bare, "a file where the folder was");
        }
        return true;
    }
    // Undoes SpoilFolder.
    static bool PutBackFolder(Spoiling spoiling, const wxString& folder)
    {
        const wxString bare = folder.substr(0, folder.length() - 1);
        if (spoiling == Spoiling::InUnsearchableFolder)
            return ::chmod(folder.fn_str(), 0700) == 0;
        if (spoiling == Spoiling::FolderReplacedByAFile)
            return wxRemoveFile(bare) && wxRenameFile(bare + ".aside", bare);
        return true;
    }

    // Spoils the chain's `archive` (when `spoiled`), or copies it to
    // `given`, where the route takes it from; false when that failed.
    static bool Spoil(Spoiling spoiling, bool spoiled, const wxString& archive, const wxString& given)
    {
        if (spoiled && spoiling == Spoiling::Removed)
            return wxRenameFile(archive, archive + ".aside");
        if (spoiled && spoiling == Spoiling::Unreadable)
            return ::chmod(archive.fn_str(), 0) == 0;
        if (spoiled && spoiling == Spoiling::ReplacedByAFolder) {
            if (!wxRenameFile(archive, archive + ".aside") || !wxMkdir(archive))
                return false;
            WriteBytes(archive + "/inside.txt", "a file in the folder");
            return true;
        }
        return given == archive || wxCopyFile(archive, given);
    }
    // Undoes Spoil.
    static bool PutBack(Spoiling spoiling, bool spoiled, const wxString& archive, const wxString& given)
    {
        if (spoiled && spoiling == Spoiling::Removed)
            return wxRenameFile(archive + ".aside", archive);
        if (spoiled && spoiling == Spoiling::Unreadable)
            return ::chmod(archive.fn_str(), 0600) == 0;
        if (spoiled && spoiling == Spoiling::ReplacedByAFolder)
            return wxRemoveFile(archive + "/inside.txt") && wxRmdir(archive) &&
                   wxRenameFile(archive + ".aside", archive);
        return given == archive || wxRemoveFile(given);
    }

    // A full, a differential and an incremental backup of a small tree, in
    // that order.
    std::vector<wxString> MakeChain(const Job& job)
    {
        std::vector<wxString> chain;
        const char* const texts[] = {"first", "second", "third"};
        const int types[] = {BackupTypeFull, BackupTypeDifferential, BackupTypeIncremental};
        for (size_t i = 0; i < 3; ++i) {
            WriteBytes(job.GetSource() + "a.txt", texts[i]);
            chain.push_back(BackUp(job, types[i]));
            EXPECT_FALSE(chain.back().empty());
        }
        return chain;
    }
};

}  // namespace

// Each route over a chain full, differential, incremental, with the backup
// it needs taken away, made unreadable, replaced by a folder (a restore
// only: a backup looks for archives among files), or left in the job's
// folder of backups made unsearchable or replaced by a file while the rest
// of the chain is copied to a folder that is not: it ends Failed, writes
// nothing, and says which.
// Permissions do not stop root: the case runs as another user.
TEST_F(MissingOrUnreadableTest, OnlyWhatIsNotThereIsCalledMissingAndWhatCannotBeReadIsNamedWithTheReason)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString unreadableLine = "The backup \"%s\" cannot be read: Permission denied.";
    struct Route {
        const char* what;
        std::vector<size_t> spoiled;  // what it needs of the chain; the last is named
        // Runs the route; true when it made and restored nothing.
        std::function<bool(const Job& job, const std::vector<wxString>& chain)> run;
        wxString missing;     // the line when it is not there
        wxString unreadable;  // the line when it cannot be read
        bool backsUp = false; // a backup, which needs the folder of backups as it is
    };
    // The restore of the chain's backup `archive`; a new backup of `type`.
    const auto restoring = [this](int type, size_t archive) {
        return [this, type, archive](const Job& job, const std::vector<wxString>& chain) {
            return !wxDirExists(Restore(job, type, chain[archive]));
        };
    };
    const auto backingUp = [this](int type) {
        return [this, type](const Job& job, const std::vector<wxString>&) {
            WriteBytes(job.GetSource() + "b.txt", "more");
            return BackUp(job, type).empty();
        };
    };
    const auto savingSnapshot = [this](size_t archive) {
        return [this, archive](const Job& job, const std::vector<wxString>& chain) {
            return SaveSnapshot(job, "a.txt", chain[archive]).empty();
        };
    };
    const std::vector<Route> routes = {
        {"full restore", {0}, restoring(BackupTypeFull, 0), "Full backup: \"%s\" missing. Full Backup Restore Failed.",
         unreadableLine},
        {"differential restore of the backup itself", {1}, restoring(BackupTypeDifferential, 1),
         "Differential backup: \"%s\" missing. Differential Backup Restore Failed.", unreadableLine},
        {"incremental restore of the backup itself", {2}, restoring(BackupTypeIncremental, 2),
         "Incremental backup: \"%s\" missing. Incremental Backup Restore Failed.", unreadableLine},
        {"differential restore", {0}, restoring(BackupTypeDifferential, 1),
         "Parent full backup: \"%s\" missing. Differential Backup Restore Failed.", unreadableLine},
        {"incremental restore", {1}, restoring(BackupTypeIncremental, 2),
         "Parent backup: \"%s\" missing. Incremental Backup Restore Failed.", unreadableLine},
        {"differential backup", {0}, backingUp(BackupTypeDifferential),
         "Differential backup aborted: No recent full backups found.",
         "Differential backup aborted: " + unreadableLine, true},
        {"incremental backup", {1}, backingUp(BackupTypeIncremental),
         "Parent backup: \"%s\" missing. Backup Creation Failed.", unreadableLine, true},
        {"incremental backup without a backup to build on", {0, 1, 2}, backingUp(BackupTypeIncremental),
         "Incremental backup aborted: Could not determine the most recent backup.",
         "Incremental backup aborted: " + unreadableLine, true},
        {"single-file restore", {1}, savingSnapshot(2), "Parent backup: \"%s\" missing. Snapshot Restore Failed.",
         unreadableLine},
        {"single-file restore of the full backup itself", {0}, savingSnapshot(0),
         "Full backup: \"%s\" missing. Snapshot Restore Failed.", unreadableLine},
        {"single-file restore of the differential backup itself", {1}, savingSnapshot(1),
         "Differential backup: \"%s\" missing. Snapshot Restore Failed.", unreadableLine},
        {"single-file restore of the incremental backup itself", {2}, savingSnapshot(2),
         "Incremental backup: \"%s\" missing. Snapshot Restore Failed.", unreadableLine},
    };
    const char* const spoilingNames[] = {"removed", "unreadable", "replaced by a folder",
                                         "in a folder that cannot be searched", "in a folder a file took the place of"};
    const wxString folderLine = "A folder stands where the backup \"%s\" should be.";
    const auto isSpoiled = [](const Route& route, size_t i) {
        return std::find(route.spoiled.begin(), route.spoiled.end(), i) != route.spoiled.end();
    };
    // One chain serves every case: each puts back what it spoiled.
    const Job job = ListedJob("Chain", ComparisonCrc32Checksum);
    const std::vector<wxString> chain = MakeChain(job);
    ASSERT_EQ(chain.size(), 3u);
    const wxString backupFolder = job.GetBackupFolder();
    // Where the rest of a chain goes while its folder cannot be searched;
    // listed as backups, so that the single-file restore offers them.
    const wxString elsewhere = PathOf("elsewhere/");
    ASSERT_TRUE(wxMkdir(elsewhere));
    std::vector<wxString> copies;
    const wxString types[] = {"Full", "Differential", "Incremental"};
    for (size_t i = 0; i < chain.size(); ++i) {
        copies.push_back(elsewhere + LastPathComponent(chain[i]));
        Manager::Instance()->GetJobManager()->AddBackup(
            job, wxDateTime::Now().Add(wxTimeSpan::Days(static_cast<long>(i) + 1)), copies[i], types[i]);
    }
    for (const Route& route : routes) {
        for (const Spoiling spoiling : {Spoiling::Removed, Spoiling::Unreadable, Spoiling::ReplacedByAFolder,
                                        Spoiling::InUnsearchableFolder, Spoiling::FolderReplacedByAFile}) {
            if ((SpoilsTheFolder(spoiling) || spoiling == Spoiling::ReplacedByAFolder) && route.backsUp)
                continue;
            SCOPED_TRACE(wxString::Format("%s, the backup %s", route.what, spoilingNames[static_cast<int>(spoiling)])
                             .utf8_string());
            // What the route is given: in the spoiled folder only what it
            // spoils.
            std::vector<wxString> given = chain;
            for (size_t i = 0; i < chain.size(); ++i) {
                if (SpoilsTheFolder(spoiling) && !isSpoiled(route, i))
                    given[i] = copies[i];
                ASSERT_TRUE(Spoil(spoiling, isSpoiled(route, i), chain[i], given[i])) << chain[i];
            }
            ASSERT_TRUE(SpoilFolder(spoiling, backupFolder));
            LogWindowOf(job)->Clear();

            EXPECT_TRUE(route.run(job, given)) << "nothing made or restored";
            EXPECT_EQ(StatusOf(job), JobStatusFailed);
            const wxString spoiled = chain[route.spoiled.back()];
            const bool removed = TakesAway(spoiling);
            const bool folder = spoiling == Spoiling::ReplacedByAFolder;
            const wxString line =
                wxString::Format(folder ? folderLine : removed ? route.missing : route.unreadable, spoiled);
            EXPECT_TRUE(LogHas(job, line)) << line;
            EXPECT_FALSE(LogHasLineWith(job, removed ? "cannot be read" : "missing"));
            EXPECT_FALSE(folder && LogHasLineWith(job, "cannot be read"));
            EXPECT_FALSE(LogHasLineWith(job, "completed successfully"));

            ASSERT_TRUE(PutBackFolder(spoiling, backupFolder));
            for (size_t i = 0; i < chain.size(); ++i)
                ASSERT_TRUE(PutBack(spoiling, isSpoiled(route, i), chain[i], given[i])) << chain[i];
        }
    }
}

// Each restore route (full, differential, incremental, single file) with
// the backup it needs there but cut short, the chosen one or a parent: it
// ends Failed, restores nothing, and names that backup as not read whole,
// never as missing.
TEST_F(MissingOrUnreadableTest, ABackupCutShortIsNamedAsNotReadWholeNeverAsMissing)
{
    const Job job = ListedJob("CutShort", ComparisonCrc32Checksum);
    const std::vector<wxString> chain = MakeChain(job);
    ASSERT_EQ(chain.size(), 3u);
    const int types[] = {BackupTypeFull, BackupTypeDifferential, BackupTypeIncremental};
    const struct {
        const char* what;
        size_t restored;  // the chain's backup the route restores
        size_t cut;       // the one cut short
        bool singleFile;
    } routes[] = {
        {"full restore", 0, 0, false},
        {"differential restore of the backup itself", 1, 1, false},
        {"incremental restore of the backup itself", 2, 2, false},
        {"differential restore, its full backup", 1, 0, false},
        {"incremental restore, its parent", 2, 1, false},
        {"single-file restore of the full backup itself", 0, 0, true},
        {"single-file restore of the differential backup itself", 1, 1, true},
        {"single-file restore of the incremental backup itself", 2, 2, true},
        {"single-file restore, a parent", 2, 1, true},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.what);
        const wxString cut = chain[route.cut];
        const std::string whole = ReadBytes(cut);
        WriteBytes(cut, whole.substr(0, 100));
        LogWindowOf(job)->Clear();

        if (route.singleFile) {
            EXPECT_TRUE(SaveSnapshot(job, "a.txt", chain[route.restored]).empty());
        } else {
            const wxString restored = Restore(job, types[route.restored], chain[route.restored]);
            EXPECT_FALSE(wxFileExists(restored + "a.txt")) << "nothing restored";
        }
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        const wxString line = wxString::Format("The backup \"%s\" could not be read whole.", cut);
        EXPECT_TRUE(LogHas(job, line)) << line;
        // Not "...: \"<path>\" missing.", as a backup not there is named.
        EXPECT_FALSE(LogHasLineWith(job, "\" missing"));
        EXPECT_FALSE(LogHasLineWith(job, "completed successfully"));
        WriteBytes(cut, whole);
    }
}

// A differential backup builds on a full backup only: without one it can
// read, an unreadable full backup is named as the one it may have been,
// but an unreadable differential or incremental backup is none of its
// business, and it says that no full backup was found. So is a named pipe
// in an archive's place. Permissions do not stop root: the case runs as
// another user.
TEST_F(MissingOrUnreadableTest, ADifferentialWithoutAFullBackupBlamesOnlyAnUnreadableFullBackup)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const struct {
        const char* kind;  // the unreadable archive's, as its name has it
        bool pipe;         // a named pipe in its place, else a file its user may not read
        bool blamed;
    } cases[] = {{"i", false, false}, {"d", false, false}, {"f", false, true}, {"i", true, false}, {"f", true, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(wxString("an unreadable archive named as of kind ") + c.kind + (c.pipe ? ", a pipe" : ""));
        const Job job = ListedJob(wxString::Format("Kinds%d", ++n), ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "a.txt", "first");
        const wxString unreadable = job.GetBackupFolder() + "_" + c.kind + job.GetTitle() + "_2030-01-01-10-00-00.zip";
        if (c.pipe) {
            std::filesystem::create_directories(job.GetBackupFolder().utf8_string());
            ASSERT_EQ(::mkfifo(unreadable.fn_str(), 0600), 0);
        } else {
            WriteBytes(unreadable, "not read");
            ASSERT_EQ(::chmod(unreadable.fn_str(), 0), 0);
        }

        EXPECT_TRUE(BackUp(job, BackupTypeDifferential).empty());
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        const wxString reason = c.pipe ? "Is a named pipe, not a file" : "Permission denied";
        const wxString line =
            c.blamed ? "Differential backup aborted: The backup \"" + unreadable + "\" cannot be read: " + reason + "."
                     : wxString("Differential backup aborted: No recent full backups found.");
        EXPECT_TRUE(LogHas(job, line)) << line;
        EXPECT_EQ(LogHasLineWith(job, "cannot be read"), c.blamed);
    }
}
