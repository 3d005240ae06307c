// Which backups of a job need another one to be restored, over real
// chains made by the engine.

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

#include <wx/filename.h>

#include "ChangesFixture.h"
#include "engine/BackupHeaderCache.h"
#include "engine/DependentBackups.h"
#include "engine/UnreadableBackups.h"
#include "support/ZipBuilder.h"

namespace {

using namespace quorvel::test::changes;

class DependentBackupsTest : public ChangesFixture {
protected:
    // A manifest's bytes as the writers make them, of the job's source.
    std::string Manifest(const Job& job, const char* type, const wxString& parent) const
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobSource Source=\"" +
                           job.GetSource().utf8_string() + "\"/>\n  <JobType Type=\"" + type +
                           "\"/>\n  <DateTime>\n    <JobCreationDate Date=\"2020-01-01T10:00:00\"/>\n  </DateTime>\n";
        if (!parent.empty())
            text += "  <AssociatedParentBackup ParentBackup=\"" + parent.utf8_string() + "\"/>\n";
        return text + "</BackupInfo>\n";
    }

    // Writes an archive that holds a manifest only.
    void WriteArchive(const Job& job, const wxString& path, const char* type, const wxString& parent)
    {
        ASSERT_TRUE(wxFileName::Mkdir(ParentFolder(path), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        WriteBytes(path, quorvel::test::ZipBuilder().Add(".quorvelinfo", Manifest(job, type, parent)).Bytes());
    }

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

// What deleting a backup does, checked against what the engine then does:
// the archive is deleted and the job's next incremental, then its next
// differential backup are made; each fails exactly where the effects said.
TEST_F(DependentBackupsTest, TheEffectsOfADeletionAreWhatTheNextBackupsMeet)
{
    const int F = BackupTypeFull;
    const int D = BackupTypeDifferential;
    const int I = BackupTypeIncremental;
    const struct {
        const char* what;
        std::vector<int> chain;
        size_t deleted;
        size_t unrestorable;
        bool failsIncrementals;
        bool failsDifferentials;
    } cases[] = {
        {"the only full", {F, D, I}, 0, 2, true, true},
        {"a differential the last backup builds on", {F, D, I}, 1, 1, true, false},
        {"an incremental the last backup builds on", {F, I, I}, 1, 1, true, false},
        {"a full the last backup builds on, an older full left", {F, I, F, I}, 2, 1, true, false},
        {"an older full, the last backup on a later one", {F, I, I, F, I}, 0, 2, false, false},
        {"a middle incremental passed over by a later differential", {F, I, I, D}, 1, 1, false, false},
    };
    int number = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const Job job = ListedJob(wxString::Format("Chain %d", ++number), ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "letter.txt", Pattern(5000, number));
        Archives made;
        for (int type : each.chain)
            made.push_back(ChangeAndBackUp(job, type));
        for (const wxString& archive : made)
            ASSERT_FALSE(archive.empty());
        const wxString deleted = made[each.deleted];

        const DeletionEffects effects = EffectsOfDeleting(Listed(job), deleted);
        EXPECT_EQ(effects.unrestorable.size(), each.unrestorable);
        EXPECT_EQ(effects.failsIncrementals, each.failsIncrementals);
        EXPECT_EQ(effects.failsDifferentials, each.failsDifferentials);

        ASSERT_EQ(::unlink(deleted.fn_str()), 0);
        EXPECT_EQ(ChangeAndBackUp(job, I).empty(), each.failsIncrementals) << "the next incremental backup";
        EXPECT_EQ(ChangeAndBackUp(job, D).empty(), each.failsDifferentials) << "the next differential backup";
    }
}

// Chains made by hand: a loop of parents, a step that cannot be read, two
// backups on one parent. Each backup's answer is what following its own
// chain gives, whichever backups were followed before it.
TEST_F(DependentBackupsTest, EachChainIsFollowedAsFarAsItGoesWhateverWasFollowedBefore)
{
    using quorvel::test::ZipBuilder;
    const Job job = ListedJob("Drawn", ComparisonCrc32Checksum);
    const wxString folder = job.GetBackupFolder();
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const auto manifest = [&](const char* type, const wxString& parent) { return Manifest(job, type, parent); };
    const auto path = [&](const char* name) { return folder + name + ".zip"; };
    // full <- first <- second <- third; fork <- first; loopA <-> loopB;
    // damaged (unreadable) <- afterDamaged.
    const struct {
        const char* name;
        const char* type;
        const char* parent;
    } drawn[] = {
        {"full", "Full", ""},
        {"first", "Incremental", "full"},
        {"second", "Incremental", "first"},
        {"third", "Differential", "second"},
        {"fork", "Incremental", "first"},
        {"loopA", "Incremental", "loopB"},
        {"loopB", "Incremental", "loopA"},
        {"damaged", "", ""},
        {"afterDamaged", "Incremental", "damaged"},
    };
    Job listed = job;
    int day = 0;
    for (const auto& each : drawn) {
        const std::string bytes =
            *each.type ? ZipBuilder().Add(".quorvelinfo", manifest(each.type, *each.parent ? path(each.parent) : ""))
                             .Bytes()
                       : std::string("not an archive");
        WriteBytes(path(each.name), bytes);
        listed.AddBackup(wxDateTime(1, wxDateTime::Jan, 2020) + wxDateSpan::Days(++day), path(each.name),
                         *each.type ? each.type : "Incremental");
    }

    const struct {
        const char* deleted;
        Archives needing;
    } cases[] = {
        {"full", {path("first"), path("second"), path("third"), path("fork")}},
        {"first", {path("second"), path("third"), path("fork")}},
        {"second", {path("third")}},
        {"fork", {}},
        {"loopA", {path("loopB")}},
        {"loopB", {path("loopA")}},
        {"damaged", {path("afterDamaged")}},
        {"afterDamaged", {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.deleted);
        EXPECT_EQ(BackupsNeeding(listed, path(each.deleted)), each.needing);
    }
}

// Each backup's chain is followed only until it meets a step already
// followed: over a long chain the headers asked for grow with the number of
// backups, not with its square (counted, not timed), and each archive is
// read once.
TEST_F(DependentBackupsTest, ALongChainAsksForEachHeaderAFewTimesAndReadsItOnce)
{
    const Job job = ListedJob("Long", ComparisonCrc32Checksum);
    const wxString folder = job.GetBackupFolder();
    constexpr int kBackups = 200;
    Job listed = job;
    wxString parent;
    for (int day = 0; day < kBackups; ++day) {
        const wxString path = folder + wxString::Format("backup%03d.zip", day);
        WriteArchive(job, path, day == 0 ? "Full" : "Incremental", parent);
        listed.AddBackup(wxDateTime(1, wxDateTime::Jan, 2020) + wxDateSpan::Days(day), path,
                         day == 0 ? "Full" : "Incremental");
        parent = path;
    }
    std::map<wxString, int> reads;
    BackupHeaderCache headers([&reads](const wxString& archive) {
        ++reads[archive];
        return BackupEngine::ReadBackupHeader(archive);
    });

    EXPECT_EQ(BackupsNeeding(listed, folder + "backup000.zip", headers).size(), size_t(kBackups - 1));
    EXPECT_LE(headers.Lookups(), size_t(4 * kBackups)) << "a chain followed again from each backup";
    EXPECT_EQ(reads.size(), size_t(kBackups - 1)) << "every backup but the one deleted, which is met by its path";
    for (const auto& [archive, count] : reads)
        EXPECT_EQ(count, 1) << archive;
}

// An archive is known by its file: asked for again, by the same path or
// through a link, it is not read again.
TEST_F(DependentBackupsTest, TheHeaderCacheReadsEachArchiveOnce)
{
    const Job job = ListedJob("Cached", ComparisonCrc32Checksum);
    const wxString archive = job.GetBackupFolder() + "full.zip";
    WriteArchive(job, archive, "Full", wxString());
    const wxString link = PathOf("link.zip");
    ASSERT_EQ(::symlink(archive.fn_str(), link.fn_str()), 0);
    int reads = 0;
    BackupHeaderCache headers([&reads](const wxString& path) {
        ++reads;
        return BackupEngine::ReadBackupHeader(path);
    });

    for (const wxString& path : {archive, archive, link, archive})
        EXPECT_EQ(headers.Of(path).type, "Full");
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(headers.Of(PathOf("missing.zip")).type, "");
    EXPECT_EQ(reads, 1) << "an archive that is not there is not read";
}

// A restore takes a parent from the job's backup folder and from the folder
// of the backup restored, so a step's answer depends on the folder of the
// backup walked from. Backups kept in three folders:
//   moved/base.zip <- backups/shared.zip <- moved/later.zip
//                                        <- other/elsewhere.zip
//   gone/lost.zip (recorded, no longer there) <- moved/beside.zip, whose
//   parent is found beside it as moved/lost.zip.
// From "moved", the chain of later.zip reaches base.zip; from the backup
// folder and from "other", shared.zip's parent lies where a restore does not
// take it from.
TEST_F(DependentBackupsTest, EachFolderOfBackupsTakesParentsFromItsOwnPlaces)
{
    const Job job = ListedJob("Folders", ComparisonCrc32Checksum);
    const wxString moved = PathOf("moved/");
    const wxString other = PathOf("other/");
    const wxString backups = job.GetBackupFolder();
    const wxString base = moved + "base.zip";
    const wxString shared = backups + "shared.zip";
    const wxString later = moved + "later.zip";
    const wxString elsewhere = other + "elsewhere.zip";
    const wxString lost = moved + "lost.zip";
    const wxString beside = moved + "beside.zip";
    WriteArchive(job, base, "Full", wxString());
    WriteArchive(job, shared, "Incremental", base);
    WriteArchive(job, later, "Incremental", shared);
    WriteArchive(job, elsewhere, "Incremental", shared);
    WriteArchive(job, lost, "Full", wxString());
    WriteArchive(job, beside, "Incremental", PathOf("gone/lost.zip"));

    const struct {
        const char* what;
        std::vector<wxString> listed;  // oldest first
        wxString deleted;
        Archives needing;
    } cases[] = {
        {"the backup folder's step walked first", {shared, elsewhere, later}, base, {later}},
        {"the moved folder's backup walked first", {later, shared, elsewhere}, base, {later}},
        {"the other folder's backup walked first", {elsewhere, later, shared}, base, {later}},
        {"a parent found beside its backup", {shared, beside}, lost, {beside}},
        {"a parent found beside, the moved folder walked later", {elsewhere, shared, beside}, lost, {beside}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Job listed = job;
        int day = 0;
        for (const wxString& archive : each.listed)
            listed.AddBackup(wxDateTime(1, wxDateTime::Jan, 2020) + wxDateSpan::Days(++day), archive, "Incremental");
        EXPECT_EQ(BackupsNeeding(listed, each.deleted), each.needing);
    }
}

// A backup that cannot be read may have been made from any archive stamped
// no later than it: deleting such an archive names it, whether it is one
// the job lists as unreadable or one of its catalogue whose header cannot
// be read now. Earlier backups, full ones, folders, names that are not a
// backup's and archives no longer there are not named.
TEST_F(DependentBackupsTest, BackupsThatCannotBeReadMayNeedEveryArchiveStampedNoLater)
{
    const Job job = ListedJob("Notes", ComparisonCrc32Checksum);
    const wxString folder = job.GetBackupFolder();
    const auto named = [&](const char* kind, const char* stamp) {
        return wxString::Format("%s_%sNotes_%s.zip", folder, kind, stamp);
    };
    const wxString full = named("f", "2020-01-02-10-00-00");
    const wxString differential = named("d", "2020-01-03-10-00-00");
    const wxString damaged = named("i", "2020-01-04-10-00-00");
    const wxString gone = named("i", "2020-01-05-10-00-00");
    const wxString unstamped = folder + "copy of the full backup.zip";
    WriteArchive(job, full, "Full", wxString());
    WriteArchive(job, differential, "Differential", full);
    WriteArchive(job, unstamped, "Full", wxString());
    WriteBytes(damaged, "no archive at all");

    const UnreadableBackup earlier{named("i", "2020-01-01-10-00-00"), "Permission denied"};
    const UnreadableBackup sameSecond{named("d", "2020-01-02-10-00-00"), "Permission denied"};
    const UnreadableBackup later{named("i", "2020-01-06-10-00-00"), "Input/output error"};
    const UnreadableBackup laterFull{named("f", "2020-01-07-10-00-00"), "Permission denied"};
    const UnreadableBackup unlistable{folder + "old" + wxString(wxFILE_SEP_PATH), "Permission denied"};
    const UnreadableBackup notABackup{folder + "holiday.zip", "Permission denied"};
    WriteBytes(later.archive, "x");
    const UnreadableBackup damagedNow{damaged, kNotReadWholeReason};

    Job listed = job;
    int day = 0;
    for (const wxString& archive : {full, differential, damaged, gone, unstamped})
        listed.AddBackup(wxDateTime(1, wxDateTime::Jan, 2020) + wxDateSpan::Days(++day), archive, "Incremental");
    listed.GetUnreadableBackups() = {earlier, sameSecond, later, laterFull, unlistable, notABackup};

    const struct {
        const char* what;
        wxString deleted;
        Archives unrestorable;
        UnreadableBackupList mayNeed;
    } cases[] = {
        {"a full backup", full, {differential}, {damagedNow, sameSecond, later}},
        {"a differential backup", differential, {}, {damagedNow, later}},
        {"an unreadable backup, only full ones after it", later.archive, {}, {}},
        {"an archive whose name bears no stamp", unstamped, {}, {damagedNow, earlier, sameSecond, later}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const DeletionEffects effects = EffectsOfDeleting(listed, each.deleted);
        EXPECT_EQ(effects.unrestorable, each.unrestorable);
        ASSERT_EQ(effects.mayNeed.size(), each.mayNeed.size());
        for (size_t index = 0; index < each.mayNeed.size(); ++index) {
            EXPECT_EQ(effects.mayNeed[index].archive, each.mayNeed[index].archive);
            EXPECT_EQ(effects.mayNeed[index].reason, each.mayNeed[index].reason);
        }
    }
}
