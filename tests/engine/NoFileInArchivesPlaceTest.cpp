// A backup's archive whose name no longer leads to a readable regular file:
// a named pipe, a folder, a link to nothing or to a device, a file its user
// may not read. Every path that opens an archive (the header read, the
// catalogue, Delete's check of later backups, a restore of the archive
// chosen) ends with the reason, and none waits for a writer to the pipe
// that never comes.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>

#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "engine/DependentBackups.h"
#include "engine/UnreadableBackups.h"
#include "jobs/JobManager.h"
#include "support/Unprivileged.h"
#include "support/WaitLimits.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;

struct NotAFile {
    const char* what;
    // Puts it in the place of the archive, which is there.
    std::function<void(const wxString& archive)> put;
    // Why the archive cannot be read, as the user is told.
    const char* reason;
};

void Replace(const wxString& archive)
{
    ASSERT_TRUE(wxRemoveFile(archive));
}

const std::vector<NotAFile> kNotFiles = {
    {"a named pipe",
     [](const wxString& archive) {
         Replace(archive);
         ASSERT_EQ(::mkfifo(archive.fn_str(), 0600), 0);
     },
     "Is a named pipe, not a file"},
    {"a folder",
     [](const wxString& archive) {
         Replace(archive);
         ASSERT_TRUE(wxMkdir(archive, 0700));
     },
     "Is a directory"},
    {"a link to nothing (a disk not mounted)",
     [](const wxString& archive) {
         Replace(archive);
         ASSERT_EQ(::symlink("/nonexistent/x.zip", archive.fn_str()), 0);
     },
     "No such file or directory"},
    {"a link to a device",
     [](const wxString& archive) {
         Replace(archive);
         ASSERT_EQ(::symlink("/dev/null", archive.fn_str()), 0);
     },
     "Is a device, not a file"},
    {"a file its user may not read",
     [](const wxString& archive) { ASSERT_EQ(::chmod(archive.fn_str(), 0), 0); },
     "Permission denied"},
};

class NoFileInArchivesPlaceTest : public RequestsFixture {
protected:
    // Whether `work`, run on a thread of its own, ends within the limit for
    // an event. Past the limit, whatever is held opening the named pipe at
    // `path` for reading is let go (a writer comes and goes), so that the
    // fault fails the test instead of hanging it.
    static bool EndsUnheld(const wxString& path, const std::function<void()>& work)
    {
        std::promise<void> ended;
        std::future<void> done = ended.get_future();
        std::thread runner([&] {
            work();
            ended.set_value();
        });
        const bool inTime = done.wait_for(quorvel::test::EventWaitLimit()) == std::future_status::ready;
        const auto givenUp = std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit();
        while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < givenUp)
            LetGo(path);
        if (done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            runner.join();
        } else {
            ADD_FAILURE() << "still held past letting it go";
            runner.detach();
        }
        return inTime;
    }

    static void LetGo(const wxString& path)
    {
        const int writer = ::open(path.fn_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }

    Job Listed(const Job& job) const { return Manager::Instance()->GetJobManager()->FindJob(job); }
};

}  // namespace

// Full, differential, incremental; then the incremental's archive is
// replaced while the job's backups are listed. Permissions do not stop
// root: the cases run as another user.
TEST_F(NoFileInArchivesPlaceTest, EveryPathThatOpensTheArchiveEndsWithTheReason)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    int n = 0;
    for (const NotAFile& kind : kNotFiles) {
        SCOPED_TRACE(kind.what);
        const Job job = ListedJob(wxString::Format("Held%d", ++n), ComparisonCrc32Checksum);
        chain.clear();
        MakeChain(job);
        const wxString newest = chain.back().archive;
        // As the window lists them, the incremental among them.
        Job before = Listed(job);
        ASSERT_EQ(before.GetBackups().size(), 3u);
        kind.put(newest);
        const wxString line = IsFolderAt(newest) ? FolderInPlaceLine(newest)
                                                 : CannotBeReadLine({newest, kind.reason});

        BackupHeader header;
        wxString told;
        EXPECT_TRUE(EndsUnheld(newest, [&] {
            header = BackupEngine::ReadBackupHeader(newest);
            told = ArchiveCannotBeReadLine(newest);
        })) << "header read";
        EXPECT_TRUE(header.type.empty());
        EXPECT_EQ(told, line);

        std::vector<wxString> needing;
        EXPECT_TRUE(EndsUnheld(newest, [&] { needing = BackupsNeeding(before, chain.front().archive); }))
            << "Delete's check";
        EXPECT_EQ(needing, std::vector<wxString>{chain[1].archive});

        Job read = Listed(job);
        EXPECT_TRUE(EndsUnheld(newest, [&] { BackupEngine::ReadBackupsList(read); })) << "catalogue read";
        EXPECT_EQ(read.GetUnreadableBackups(), (UnreadableBackupList{{newest, kind.reason}}));
        EXPECT_EQ(read.GetBackups().size(), 2u);

        prompts.folder = PathOf(wxString::Format("chosen-%d", n));
        bool idle = false;
        EXPECT_TRUE(EndsUnheld(newest, [&] {
            StartRestore(before, BackupTypeIncremental, newest);
            idle = WaitForIdle(3 * SourceBytes(job));
        })) << "restore of the archive chosen";
        EXPECT_TRUE(idle);
        EXPECT_TRUE(LogHas(before, line)) << line;
        EXPECT_FALSE(wxDirExists(prompts.folder + "/" + job.GetTitle())) << "nothing restored";
    }
}
