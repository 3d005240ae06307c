// A restore's flush of the file systems it wrote on meets each of them
// through an open folder: a file system that cannot be met so is never left
// unflushed without a word, the flush names it with the system's reason.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/filefn.h>

#include "platform/FileSystemFlush.h"
#include "support/MountNamespace.h"
#include "support/StoppedCalls.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

namespace {

using quorvel::test::StoppedCall;

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The path a call of openat opens, or one of newfstatat looks at (this
// process's own memory).
std::string OpenedPath(const StoppedCall& call)
{
    return WithoutTrailingSlash(reinterpret_cast<const char*>(call.arguments[1]));
}

class FileSystemFlushTest : public quorvel::test::TempDirTest {
protected:
    // Meets the file system of `folder`, lets `noting` note folders, and
    // flushes, with the calls of `numbers` answered by `answer`; the paths of
    // the folders each flush (syncfs) was made through.
    std::vector<platform::FileSystemFlush::NotFlushed> FlushWithAnswers(
        const wxString& folder, const std::vector<long>& numbers, const quorvel::test::CallAnswer& answer,
        const std::function<void(platform::FileSystemFlush&)>& noting = nullptr)
    {
        std::vector<long> stopped = numbers;
        stopped.push_back(SYS_syncfs);
        std::vector<platform::FileSystemFlush::NotFlushed> notFlushed;
        const auto answerOrRecord = [&](const StoppedCall& call) {
            if (call.number == SYS_syncfs) {
                flushedThrough.push_back(quorvel::test::PathOfDescriptor(call.Descriptor()));
                return 0;
            }
            return answer(call);
        };
        flushedThrough.clear();
        const std::string failure = quorvel::test::RunWithStoppedCalls(stopped, answerOrRecord, [&] {
            platform::FileSystemFlush flush(folder);
            if (noting)
                noting(flush);
            notFlushed = flush.Flush();
        });
        EXPECT_EQ(failure, "");
        return notFlushed;
    }

    std::vector<std::string> flushedThrough;
};

}  // namespace

// The restore's folder cannot be opened: no descriptor is left (EMFILE), or
// neither it nor any folder above it may be read. The flush names the
// folder and the reason. Where only the folder itself may not be read, the
// nearest folder above it on the same file system is flushed in its place.
TEST_F(FileSystemFlushTest, AFolderThatCannotBeOpenedIsFlushedThroughOneAboveElseNamedWithTheReason)
{
    const wxString folder = PathOf("restored/");
    ASSERT_TRUE(wxMkdir(folder));
    const std::string native = WithoutTrailingSlash(folder.utf8_string());
    const std::string parent = quorvel::test::RealPathOf(Root().utf8_string());
    const struct {
        const char* what;
        // The answer to an opening of the folder, to one of a folder above
        // it, and to a look at a folder above it.
        int atFolder;
        int above;
        int lookAbove;
        bool flushed;
        int reason;
    } cases[] = {
        {"no descriptor left", EMFILE, 0, 0, false, EMFILE},
        {"nothing may be read up to the top", EACCES, EACCES, 0, false, EACCES},
        {"the folder may not be read", EACCES, 0, 0, true, 0},
        {"nothing in the way", 0, 0, 0, true, 0},
        // Any other failure on the way up ends the climb with its reason.
        {"no descriptor left for the folder above", EACCES, EMFILE, 0, false, EMFILE},
        {"the folder above cannot be looked at", EACCES, 0, EIO, false, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = [&](const StoppedCall& call) {
            const std::string opened = OpenedPath(call);
            const bool above = opened == "/" || native.rfind(opened + "/", 0) == 0;
            if (call.number == SYS_newfstatat)
                return above ? c.lookAbove : 0;
            if (opened == native)
                return c.atFolder;
            return above ? c.above : 0;
        };
        const auto notFlushed = FlushWithAnswers(folder, {SYS_openat, SYS_newfstatat}, answer);
        if (c.flushed) {
            EXPECT_TRUE(notFlushed.empty()) << notFlushed.front().folder << ": " << notFlushed.front().error;
            ASSERT_EQ(flushedThrough.size(), 1u);
            EXPECT_EQ(flushedThrough[0], c.atFolder == 0 ? quorvel::test::RealPathOf(native) : parent);
            continue;
        }
        ASSERT_EQ(notFlushed.size(), 1u);
        EXPECT_EQ(notFlushed[0].folder, folder);
        EXPECT_EQ(notFlushed[0].error, c.reason) << std::strerror(notFlushed[0].error);
        EXPECT_TRUE(flushedThrough.empty());
    }
}

// A folder its user may write into but not read (a drop box): its file
// system is flushed through the folder above it.
TEST_F(FileSystemFlushTest, AFolderThatMayBeWrittenButNotReadIsFlushedThroughTheFolderAboveIt)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString folder = PathOf("drop box/");
    ASSERT_TRUE(wxMkdir(folder));
    ASSERT_EQ(::chmod(folder.fn_str(), 0300), 0);
    ASSERT_LT(::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 0) << "the folder may not be read";

    const auto notFlushed = FlushWithAnswers(folder, {}, [](const StoppedCall&) { return 0; });

    ::chmod(folder.fn_str(), 0700);
    EXPECT_TRUE(notFlushed.empty()) << std::strerror(notFlushed.front().error);
    EXPECT_EQ(flushedThrough, std::vector<std::string>{quorvel::test::RealPathOf(Root().utf8_string())});
}

// The restore's folder is the root of another file system mounted there and
// may not be read: the folder above it lies on the file system it is mounted
// on, and a flush through that would leave the restore's unflushed. The
// flush names the folder and the reason.
TEST_F(FileSystemFlushTest, AMountRootThatMayNotBeReadIsNeverFlushedThroughTheFolderAboveIt)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const wxString folder = PathOf("restored/");
    ASSERT_TRUE(wxMkdir(folder));
    const quorvel::test::MemoryDrive drive(folder);
    ASSERT_TRUE(drive.IsMounted()) << drive.Failure();
    const std::string native = WithoutTrailingSlash(folder.utf8_string());

    const auto notFlushed = FlushWithAnswers(folder, {SYS_openat}, [&](const StoppedCall& call) {
        return OpenedPath(call) == native ? EACCES : 0;
    });

    ASSERT_EQ(notFlushed.size(), 1u);
    EXPECT_EQ(notFlushed[0].folder, folder);
    EXPECT_EQ(notFlushed[0].error, EACCES) << std::strerror(notFlushed[0].error);
    EXPECT_TRUE(flushedThrough.empty()) << flushedThrough.front();
}

// A folder below the restore's folder lies on another file system: it is
// flushed too, through a copy of the folder's descriptor. Where no copy can
// be made (no descriptor left), the flush names it with the reason.
TEST_F(FileSystemFlushTest, AnotherFileSystemThatCannotBeKeptIsNamedWithTheReason)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const wxString folder = PathOf("restored/");
    ASSERT_TRUE(wxMkdir(folder));
    ASSERT_TRUE(wxMkdir(folder + "other"));
    const quorvel::test::MemoryDrive drive(folder + "other");
    ASSERT_TRUE(drive.IsMounted()) << drive.Failure();
    const int other = ::open((folder + "other").fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    const std::string otherPath = quorvel::test::RealPathOf((folder + "other").utf8_string());

    for (const int dupError : {0, EMFILE}) {
        SCOPED_TRACE(dupError == 0 ? "kept" : "no descriptor left");
        const auto answer = [&](const StoppedCall& call) {
            return call.arguments[0] == static_cast<uint64_t>(other) && call.arguments[1] == F_DUPFD_CLOEXEC ? dupError
                                                                                                             : 0;
        };
        const auto notFlushed = FlushWithAnswers(folder, {SYS_fcntl}, answer, [&](platform::FileSystemFlush& flush) {
            flush.Note(other, "other/");
        });
        const std::set<std::string> flushed(flushedThrough.begin(), flushedThrough.end());
        EXPECT_EQ(flushed.count(quorvel::test::RealPathOf(folder.utf8_string())), 1u);
        if (dupError == 0) {
            EXPECT_TRUE(notFlushed.empty());
            EXPECT_EQ(flushed.count(otherPath), 1u);
            continue;
        }
        ASSERT_EQ(notFlushed.size(), 1u);
        EXPECT_EQ(notFlushed[0].folder, folder + "other/");
        EXPECT_EQ(notFlushed[0].error, EMFILE);
        EXPECT_EQ(flushed.count(otherPath), 0u);
    }
    ::close(other);
}
