// What a restore wrote is on the disk once it says it is done, by every
// route (full, differential and incremental restores, the single file): a
// copy of the disk taken at the moment the restore records its completion,
// what a power cut then would leave, holds every file and folder the
// restore wrote, with its bytes and name, also on a second disk mounted on
// a folder below the restore's folder. A disk that loses what is written
// back fails the restore with the system's reason, and its last line calls
// no file restored.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filename.h>

#include "engine/OperationTrace.h"
#include "platform/AtomicFile.h"
#include "support/ChildTestRun.h"
#include "support/Ext4Disks.h"
#include "support/MountNamespace.h"
#include "support/StoppedCalls.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::Ext4Disk;
using quorvel::test::RecoveredDisk;

enum class Route { Full, Differential, Incremental, SingleFile };

int TypeOf(Route route)
{
    return route == Route::Full ? BackupTypeFull : route == Route::Differential ? BackupTypeDifferential
                                                                               : BackupTypeIncremental;
}

// A file the chain changes.
const wxString kChangedFile = "sub/b.bin";

// A folder's files with their bytes and the folders that hold nothing, by
// their paths below it.
struct Contents {
    Tree files;
    std::set<wxString> emptyFolders;
};

// Adds `below`'s contents as those of its folder `prefix`.
void AddBelow(Contents& contents, const wxString& prefix, const Contents& below)
{
    contents.emptyFolders.erase(prefix);
    for (const auto& [name, bytes] : below.files)
        contents.files[prefix + "/" + name] = bytes;
    for (const wxString& folder : below.emptyFolders)
        contents.emptyFolders.insert(prefix + "/" + folder);
}

bool IsIn(const wxString& path, const wxString& folder)
{
    return path == folder.BeforeLast('/') || path.StartsWith(folder);
}

// Whether a marker of a running operation records its end.
bool AnEndIsRecorded()
{
    const wxString folder = OperationTrace::MarkersFolder();
    wxDir markers(folder);
    wxString name;
    for (bool more = markers.IsOpened() && markers.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
         more = markers.GetNext(&name)) {
        OperationTrace::Marker marker;
        if (OperationTrace::ReadMarker(folder + name, marker) && !marker.endStatus.empty())
            return true;
    }
    return false;
}

class RestoreOnDiskTest : public RequestsFixture {
protected:
    static Contents ContentsOf(const wxString& folder)
    {
        Contents contents;
        contents.files = TreeOf(folder, &contents.emptyFolders);
        return contents;
    }

    // Runs a restore by the route into the folder `chosen` to its end;
    // returns the folder the restore wrote into. The single file is the
    // file `saved` at the incremental backup, saved into `chosen` (there
    // already) under the name "saved".
    wxString RestoreByRoute(const Job& job, Route route, const std::map<Route, wxString>& archives,
                            const wxString& chosen, const wxString& saved)
    {
        if (route == Route::SingleFile) {
            picker.pick = archives.at(Route::Incremental);
            requestPrompts.saveTo = chosen + "/saved";
            engine->ShowSnapshots(job.GetSource() + saved);
            EXPECT_TRUE(WaitForIdle(2 * SourceBytes(job)));
            return chosen + "/";
        }
        return Restore(job, TypeOf(route), archives.at(route), chosen);
    }

    // A full backup of the job, then a differential and an incremental one,
    // each after some files changed, were added or deleted.
    std::map<Route, wxString> BackUpChain(const Job& job, std::map<Route, Tree>* points = nullptr)
    {
        const wxString src = job.GetSource();
        std::map<Route, wxString> archives;
        const auto backUp = [&](Route route) {
            archives[route] = BackUp(job, TypeOf(route));
            EXPECT_FALSE(archives[route].empty());
            if (points)
                (*points)[route] = TreeOf(src);
        };
        backUp(Route::Full);
        WriteBytes(src + "top.txt", Pattern(200000, 4));
        WriteBytes(src + "sub/added.txt", Pattern(70000, 5));
        backUp(Route::Differential);
        WriteBytes(src + kChangedFile, Pattern(300000, 6));
        EXPECT_TRUE(wxRemoveFile(src + "notes/d.txt"));
        WriteBytes(src + "notes/e.txt", "e");
        backUp(Route::Incremental);
        return archives;
    }

    bool LogHasLineStartingWith(const Job& job, const wxString& start, wxString& line) const
    {
        for (const wxString& each : LogWindowOf(job)->GetLogLines()) {
            if (each.StartsWith(start)) {
                line = each;
                return true;
            }
        }
        return false;
    }
};

}  // namespace

TEST_F(RestoreOnDiskTest, WhatARestoreWroteIsOnTheDiskWhenItsCompletionIsRecorded)
{
    QUORVEL_NEED_LOOP_DEVICES();
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("OnDisk", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    WriteBytes(src + "top.txt", Pattern(200000, 1));
    WriteBytes(src + kChangedFile, Pattern(300000, 2));
    WriteBytes(src + "sub/deep/c.txt", "c");
    WriteBytes(src + "notes/d.txt", Pattern(50000, 3));
    ASSERT_TRUE(wxFileName::Mkdir(src + "sub/empty", 0755, wxPATH_MKDIR_FULL));
    std::map<Route, Tree> points;
    const std::map<Route, wxString> archives = BackUpChain(job, &points);

    const struct {
        const char* what;
        Route route;
        // A second disk is mounted on the folder "sub" of the point, which
        // stands in the restore's folder already.
        bool diskBelow;
    } cases[] = {
        {"full restore into a new folder", Route::Full, false},
        {"full restore, a disk mounted below", Route::Full, true},
        {"differential restore", Route::Differential, false},
        {"incremental restore, a disk mounted below", Route::Incremental, true},
        {"single file", Route::SingleFile, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString name = wxString::Format("%d", ++n);
        const wxString mounted = PathOf("disk-" + name);
        const wxString chosen = mounted + "/chosen";
        const wxString target = chosen + "/" + job.GetTitle();
        ASSERT_TRUE(wxMkdir(mounted));
        const Ext4Disk disk(PathOf("disk-" + name + ".img"), mounted);
        ASSERT_TRUE(disk.IsMounted()) << disk.Failure();
        ASSERT_TRUE(wxMkdir(chosen));
        std::unique_ptr<Ext4Disk> below;
        if (c.diskBelow) {
            ASSERT_TRUE(wxFileName::Mkdir(target + "/sub", 0755, wxPATH_MKDIR_FULL));
            below = std::make_unique<Ext4Disk>(PathOf("below-" + name + ".img"), target + "/sub");
            ASSERT_TRUE(below->IsMounted()) << below->Failure();
        }

        // The disks as they are the moment the restore's end is recorded.
        const wxString markers = OperationTrace::MarkersFolder();
        const wxString copy = PathOf("copy-" + name + ".img");
        const wxString belowCopy = PathOf("below-copy-" + name + ".img");
        std::atomic<bool> copied{false};
        std::string copyFailure;
        wxString written;
        {
            platform::DiskSyncWatch watch([&](const wxString& path, bool folder) {
                if (copied || !folder || !IsIn(path, markers) || !AnEndIsRecorded())
                    return;
                copyFailure = disk.CopyImage(copy);
                if (below)
                    copyFailure += below->CopyImage(belowCopy);
                copied = true;
            });
            written = RestoreByRoute(job, c.route, archives, chosen, kChangedFile);
        }
        ASSERT_NE(StatusOf(job), JobStatusFailed);
        ASSERT_TRUE(copied) << "the restore recorded no end";
        ASSERT_EQ(copyFailure, "");

        // What the restore says it wrote, as the page cache holds it...
        Contents expected = ContentsOf(written);
        if (c.route == Route::SingleFile) {
            ExpectSameTree(expected.files, Tree{{"saved", points[Route::Incremental][kChangedFile]}});
        } else {
            Tree restored = expected.files;
            EXPECT_EQ(restored.erase(".quorvelinfo"), 1u);
            ExpectSameTree(restored, points[c.route]);
            EXPECT_EQ(expected.emptyFolders.count("sub/empty"), 1u);
        }
        // ... and on the disk.
        const wxString recovered = PathOf("recovered-" + name);
        ASSERT_TRUE(wxMkdir(recovered));
        const RecoveredDisk onDisk(copy, recovered);
        ASSERT_TRUE(onDisk.IsMounted()) << onDisk.Failure();
        Contents found = ContentsOf(recovered + written.Mid(mounted.length()));
        std::unique_ptr<RecoveredDisk> belowOnDisk;
        if (below) {
            const wxString recoveredBelow = PathOf("recovered-below-" + name);
            ASSERT_TRUE(wxMkdir(recoveredBelow));
            belowOnDisk = std::make_unique<RecoveredDisk>(belowCopy, recoveredBelow);
            ASSERT_TRUE(belowOnDisk->IsMounted()) << belowOnDisk->Failure();
            AddBelow(found, "sub", ContentsOf(recoveredBelow + "/"));
        }
        ExpectSameTree(found.files, expected.files);
        EXPECT_EQ(found.emptyFolders, expected.emptyFolders);
    }
}

TEST_F(RestoreOnDiskTest, ARestoreOntoADiskThatLosesWhatIsWrittenBackFailsWithTheReason)
{
    QUORVEL_NEED_LOOP_DEVICES();
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("Lost", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    // Far more than the disk's image has room for, at every backup.
    const wxString big = "big.bin";
    WriteBytes(src + big, Pattern(6 << 20, 1));
    WriteBytes(src + "top.txt", Pattern(200000, 2));
    WriteBytes(src + "notes/d.txt", "d");
    const std::map<Route, wxString> archives = BackUpChain(job);
    // As the kernel tells it: the loop device's failure, or the file
    // system's stop after it.
    std::set<wxString> reasons;
    for (const int error : {EIO, ENOSPC, EROFS})
        reasons.insert(wxString::FromUTF8(std::strerror(error)));

    const struct {
        const char* what;
        Route route;
        const char* failedLine;
    } cases[] = {
        {"full restore", Route::Full, "Full backup restore failed: "},
        {"differential restore", Route::Differential, "Differential backup restore failed: "},
        {"incremental restore", Route::Incremental, "Incremental backup restore failed: "},
        {"single file", Route::SingleFile, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString name = wxString::Format("%d", ++n);
        // The disk's image lies in a folder of 3 MiB: the writes back to it
        // fail once that is full.
        const wxString room = PathOf("room-" + name);
        const wxString mounted = PathOf("disk-" + name);
        ASSERT_TRUE(wxMkdir(room));
        ASSERT_TRUE(wxMkdir(mounted));
        ASSERT_EQ(::mount("tmpfs", room.fn_str(), "tmpfs", 0, "size=3m"), 0) << std::strerror(errno);
        {
            const Ext4Disk disk(room + "/disk.img", mounted);
            ASSERT_TRUE(disk.IsMounted()) << disk.Failure();
            ASSERT_TRUE(wxMkdir(mounted + "/chosen"));
            const wxString written = RestoreByRoute(job, c.route, archives, mounted + "/chosen", big);

            EXPECT_EQ(StatusOf(job), JobStatusFailed);
            const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
            for (const wxString& line : lines)
                EXPECT_EQ(line.Find("completed successfully"), wxNOT_FOUND) << line;
            const wxString start =
                c.route == Route::SingleFile
                    ? wxString::Format("The snapshot could not be saved to \"%ssaved\": ", written)
                    : wxString::Format("The files restored into \"%s\" may not be on the disk: ",
                                       written.BeforeLast('/'));
            wxString line;
            ASSERT_TRUE(LogHasLineStartingWith(job, start, line)) << start;
            EXPECT_EQ(reasons.count(line.Mid(start.length()).BeforeLast('.')), 1u) << line;
            if (c.failedLine) {
                // The last line calls no file restored that may not be on
                // the disk.
                EXPECT_TRUE(lines.back().StartsWith(c.failedLine)) << lines.back();
                EXPECT_TRUE(lines.back().Contains(" file(s) written but they may not be on the disk, "))
                    << lines.back();
                EXPECT_FALSE(lines.back().Contains("restored")) << lines.back();
            }
        }
        ::umount2(room.fn_str(), MNT_DETACH);
    }
}

// A file system that cannot flush (a network share that does not take the
// request) answers a flush with EINVAL, ENOSYS or EOPNOTSUPP: what was
// written is as safe as that file system keeps it, and every route's
// restore completes. Any other answer says that writing back failed: the
// restore fails with the system's reason. The file system's answer stays
// for the rest of the process: each case runs in a process of its own.
TEST_F(RestoreOnDiskTest, AFileSystemThatCannotFlushIsNoFailureAndAFailedFlushFailsTheRestore)
{
    constexpr const char* kAnswer = "QUORVEL_TEST_FLUSH_ANSWER";
    const struct {
        int error;
        bool completes;
    } cases[] = {{EINVAL, true}, {ENOSYS, true}, {EOPNOTSUPP, true}, {EIO, false}, {ENOSPC, false}};
    const char* answer = std::getenv(kAnswer);
    if (!answer) {
        for (const auto& c : cases) {
            const std::string reason = std::strerror(c.error);
            SCOPED_TRACE(reason);
            quorvel::test::RunThisTestInChild({"env", std::string(kAnswer) + "=" + std::to_string(c.error)},
                                              PathOf(wxString::Format("answer-%d.txt", c.error)).utf8_string(),
                                              "with every flush answered \"" + reason + "\"");
        }
        return;
    }
    const int error = std::atoi(answer);
    const auto answered = std::find_if(std::begin(cases), std::end(cases), [error](const auto& c) { return c.error == error; });
    ASSERT_NE(answered, std::end(cases)) << answer;
    Job job = ListedJob("Answered", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    WriteBytes(src + "top.txt", Pattern(20000, 1));
    WriteBytes(src + kChangedFile, Pattern(30000, 2));
    WriteBytes(src + "notes/d.txt", "d");
    std::map<Route, Tree> points;
    const std::map<Route, wxString> archives = BackUpChain(job, &points);
    ASSERT_EQ(quorvel::test::FailCallsOfProcess({SYS_syncfs}, error), "");
    const wxString reason = wxString::FromUTF8(std::strerror(error));

    const struct {
        const char* what;
        Route route;
        const char* completedLine;
        const char* failedLine;
    } routes[] = {
        {"full restore", Route::Full, "Restore from full backup completed successfully.", "Full backup restore failed: "},
        {"incremental restore", Route::Incremental, "Restore from incremental backup completed successfully.",
         "Incremental backup restore failed: "},
        {"single file", Route::SingleFile, nullptr, nullptr},
    };
    int n = 0;
    for (const auto& r : routes) {
        SCOPED_TRACE(r.what);
        LogWindowOf(job)->Clear();
        Manager::Instance()->GetJobManager()->SetJobStatus(job, JobStatusScheduled);
        const wxString chosen = PathOf(wxString::Format("chosen-%d", ++n));
        ASSERT_TRUE(wxMkdir(chosen));
        const wxString written = RestoreByRoute(job, r.route, archives, chosen, kChangedFile);
        const wxString failure =
            r.route == Route::SingleFile
                ? wxString::Format("The snapshot could not be saved to \"%ssaved\": %s.", written, reason)
                : wxString::Format("The files restored into \"%s\" may not be on the disk: %s.",
                                   written.BeforeLast('/'), reason);
        if (answered->completes) {
            EXPECT_NE(StatusOf(job), JobStatusFailed);
            EXPECT_FALSE(LogHas(job, failure));
            if (r.completedLine) {
                EXPECT_TRUE(LogHas(job, r.completedLine));
            }
            if (r.route == Route::SingleFile)
                EXPECT_EQ(ReadBytes(written + "saved"), points.at(Route::Incremental).at(kChangedFile));
            else
                ExpectSameTree(Restored(written), points.at(r.route));
            continue;
        }
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_TRUE(LogHas(job, failure)) << failure;
        for (const wxString& line : LogWindowOf(job)->GetLogLines())
            EXPECT_EQ(line.Find("completed successfully"), wxNOT_FOUND) << line;
        if (r.failedLine) {
            EXPECT_TRUE(LogWindowOf(job)->GetLogLines().back().StartsWith(r.failedLine))
                << LogWindowOf(job)->GetLogLines().back();
        }
    }
}
