// A backup of a home folder that holds the program's own data folder: the
// program's record of what runs on this machine (the markers of running
// operations, the lock of its running copy) stays out of every backup,
// while its jobs, settings, catalogues and logs are backed up as any file.
// A home restored onto another machine then starts there with no operation
// taken for one cut off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/filename.h>

#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "engine/CutOffOperations.h"
#include "engine/OperationTrace.h"
#include "jobs/JobManager.h"
#include "jobs/SourceStatistics.h"
#include "platform/InstanceLock.h"
#include "support/EnvironmentScope.h"
#include "ChangesFixture.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::EnvironmentScope;

const wxString kData = ".local/share/Quorvel/";

// True for the paths below the home that make the program's record of what
// runs on this machine.
bool IsRunningRecord(const wxString& path)
{
    return path.StartsWith(kData + "Running/") || path == kData + "instance.lock";
}

class RunningRecordInSourceTest : public ChangesFixture {
protected:
    Job HomeJob(const wxString& home)
    {
        Job job = MakeJob("Home");
        job.SetSource(home);
        JobManager* jobs = Manager::Instance()->GetJobManager();
        jobs->DeleteJob(-1, job);
        EXPECT_TRUE(jobs->AddToJobsList(job));
        return job;
    }

    // Backs up and expects an archive that holds nothing of the record,
    // whatever its kind (".newfiles/..." in a changes archive), and a log
    // that names what was left out.
    wxString BackUpWithoutRecord(const Job& job, int type)
    {
        const wxString archive = BackUp(job, type);
        EXPECT_FALSE(archive.empty());
        for (const wxString& entry : archive.empty() ? std::vector<wxString>() : EntriesOf(archive)) {
            EXPECT_FALSE(entry.Contains("Quorvel/Running")) << entry;
            EXPECT_FALSE(entry.Contains("instance.lock")) << entry;
        }
        EXPECT_TRUE(LogHas(job, "Left out of the backup: \"" + kData +
                                    "Running/\" (Quorvel's markers of the operations running on this machine), \"" +
                                    kData + "instance.lock\" (Quorvel's lock of its running copy on this machine)."));
        return archive;
    }

    // Expects the restored home to hold every file that the home held before
    // the backup but the record, and nothing of the record. The program's
    // logs grow while it backs up: only their names are compared.
    void ExpectRestoredWithoutRecord(const Tree& restored, const Tree& before)
    {
        for (const auto& [path, bytes] : before) {
            if (IsRunningRecord(path))
                continue;
            const auto found = restored.find(path);
            if (found == restored.end()) {
                ADD_FAILURE() << "missing: " << path;
            } else if (!path.StartsWith(kData + "Logs/")) {
                EXPECT_EQ(found->second, bytes) << path;
            }
        }
        for (const auto& [path, bytes] : restored)
            EXPECT_FALSE(IsRunningRecord(path)) << path;
    }
};

}  // namespace

// The journey of a whole home backed up and restored onto another machine,
// the program's data folder named as the user's settings name it and by a
// path spelled otherwise: the real folders and files decide.
TEST_F(RunningRecordInSourceTest, AHomeRestoredElsewhereHoldsNoRecordOfWhatRanThereAndStartsWithNoOperationCutOff)
{
    const struct {
        const char* what;
        const char* dataHome;  // below the home
    } cases[] = {
        {"the data folder as the settings name it", ".local/share"},
        {"the data folder spelled through another folder", "sub/../.local/share"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString home = PathOf(wxString::Format("home-%d/", ++n));
        ASSERT_TRUE(wxFileName::Mkdir(home + "sub", 0700, wxPATH_MKDIR_FULL));
        const EnvironmentScope dataHome("XDG_DATA_HOME", home + c.dataHome);
        const Job job = HomeJob(home);
        WriteBytes(home + "Documents/letter.txt", "Dear reader");
        ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));
        // The running copy's lock, and the marker of an operation of another
        // job running beside the backups.
        platform::InstanceLock lock;
        ASSERT_EQ(lock.Take(InstanceLockFile()), platform::InstanceLock::State::Held);
        WriteBytes(OperationTrace::MarkersFolder() + "abcdefghij.xml", "<RunningOperation Job=\"Other\"/>");
        ASSERT_TRUE(wxFileExists(home + kData + "Jobs/Home.quorveljob"));

        const SourceStatistics counted = CountJobSource(job);
        Tree before = TreeOf(home);
        EXPECT_EQ(counted.fileCount, static_cast<int64_t>(before.size()) - 2) << "the lock and the marker";

        const wxString full = BackUpWithoutRecord(job, BackupTypeFull);
        ExpectRestoredWithoutRecord(Restored(Restore(job, BackupTypeFull, full)), before);

        WriteBytes(home + "Documents/letter.txt", "Dear reader, again");
        before = TreeOf(home);
        const wxString differential = BackUpWithoutRecord(job, BackupTypeDifferential);
        const wxString restoredHome = Restore(job, BackupTypeDifferential, differential);
        ExpectRestoredWithoutRecord(Restored(restoredHome), before);

        WriteBytes(home + "Documents/added.txt", "added");
        before = TreeOf(home);
        const wxString incremental = BackUpWithoutRecord(job, BackupTypeIncremental);
        ExpectRestoredWithoutRecord(Restored(Restore(job, BackupTypeIncremental, incremental)), before);

        // The restored home on a machine of its own: its first start finds
        // no operation that did not finish.
        const EnvironmentScope restoredData("XDG_DATA_HOME", restoredHome + ".local/share");
        const size_t notesBefore = Notifications().size();
        EXPECT_EQ(ReportCutOffOperations(), 0);
        const std::vector<wxString> notes = Notifications();
        for (size_t i = notesBefore; i < notes.size(); ++i)
            EXPECT_FALSE(notes[i].Contains("did not finish")) << notes[i];
        EXPECT_NE(StatusOf(job), JobStatusFailed);
    }
}
