// What every route that needs a backup of a chain says when that backup is
// not there, and when it is there but cannot be read: "missing" only of the
// first, the second named with the system's reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <vector>

#include <sys/stat.h>

#include <wx/filefn.h>

#include "engine/BackupEngine.h"
#include "jobs/JobEnums.h"
#include "support/Unprivileged.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::WriteBytes;

class MissingOrUnreadableTest : public RequestsFixture {
protected:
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

    bool LogHasLineWith(const Job& job, const wxString& part) const
    {
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        return std::any_of(lines.begin(), lines.end(), [&](const wxString& line) { return line.Contains(part); });
    }
};

}  // namespace

// Each route over a chain full, differential, incremental, with the backup
// it needs taken away or made unreadable: it ends Failed, writes nothing,
// and says which. Permissions do not stop root: the case runs as another
// user.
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
         "Differential backup aborted: " + unreadableLine},
        {"incremental backup", {1}, backingUp(BackupTypeIncremental),
         "Parent backup: \"%s\" missing. Backup Creation Failed.", unreadableLine},
        {"incremental backup without a backup to build on", {0, 1, 2}, backingUp(BackupTypeIncremental),
         "Incremental backup aborted: Could not determine the most recent backup.",
         "Incremental backup aborted: " + unreadableLine},
        {"single-file restore", {1},
         [this](const Job& job, const std::vector<wxString>& chain) {
             return SaveSnapshot(job, "a.txt", chain[2]).empty();
         },
         "Parent backup: \"%s\" missing. Snapshot Restore Failed.", unreadableLine},
    };
    // One chain serves every case: each puts back what it spoiled.
    const Job job = ListedJob("Chain", ComparisonCrc32Checksum);
    const std::vector<wxString> chain = MakeChain(job);
    ASSERT_EQ(chain.size(), 3u);
    for (const Route& route : routes) {
        for (const bool removed : {true, false}) {
            SCOPED_TRACE(wxString::Format("%s, the backup %s", route.what, removed ? "removed" : "unreadable")
                             .utf8_string());
            for (const size_t i : route.spoiled) {
                if (removed)
                    ASSERT_TRUE(wxRenameFile(chain[i], chain[i] + ".aside"));
                else
                    ASSERT_EQ(::chmod(chain[i].fn_str(), 0), 0);
            }
            LogWindowOf(job)->Clear();

            EXPECT_TRUE(route.run(job, chain)) << "nothing made or restored";
            EXPECT_EQ(StatusOf(job), JobStatusFailed);
            const wxString spoiled = chain[route.spoiled.back()];
            const wxString line = wxString::Format(removed ? route.missing : route.unreadable, spoiled);
            EXPECT_TRUE(LogHas(job, line)) << line;
            EXPECT_FALSE(LogHasLineWith(job, removed ? "cannot be read" : "missing"));
            EXPECT_FALSE(LogHasLineWith(job, "completed successfully"));

            for (const size_t i : route.spoiled) {
                if (removed)
                    ASSERT_TRUE(wxRenameFile(chain[i] + ".aside", chain[i]));
                else
                    ASSERT_EQ(::chmod(chain[i].fn_str(), 0600), 0);
            }
        }
    }
}
