#include "platform/FileSystemFlush.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NativePath.h"

namespace platform {

namespace {

// 0, or the system's reason why the file system of the open `fd` could not
// be flushed to disk.
int FlushFileSystemOf(int fd)
{
    int result;
    do {
        result = ::syncfs(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// Whether a flush failing with `error` means that what was written may not
// be on the disk: all but the reasons of a file system that cannot flush.
bool MayHaveLostWrites(int error)
{
    return error != 0 && error != EINVAL && error != ENOSYS && error != EOPNOTSUPP;
}

}  // namespace

FileSystemFlush::FileSystemFlush(const wxString& folder) : root(folder)
{
    // Opening samples the file system's write-back errors: a flush through
    // this descriptor tells of those that come after.
    rootSystem.fd = ::open(NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (rootSystem.fd >= 0 && ::fstat(rootSystem.fd, &info) == 0)
        rootSystem.device = info.st_dev;
    rootSystem.folder = folder;
}

FileSystemFlush::~FileSystemFlush()
{
    if (rootSystem.fd >= 0)
        ::close(rootSystem.fd);
    for (const Met& met : others)
        ::close(met.fd);
}

void FileSystemFlush::Note(int folderFd, const wxString& relative)
{
    struct stat info {};
    if (folderFd < 0 || ::fstat(folderFd, &info) != 0 || (rootSystem.fd >= 0 && info.st_dev == rootSystem.device))
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (std::any_of(others.begin(), others.end(), [&info](const Met& met) { return met.device == info.st_dev; }))
        return;
    // The copy shares the open folder, whose opening sampled the errors.
    const int kept = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (kept >= 0)
        others.push_back({info.st_dev, kept, root + relative});
}

std::vector<FileSystemFlush::NotFlushed> FileSystemFlush::Flush() const
{
    std::vector<NotFlushed> notFlushed;
    const auto flush = [&notFlushed](const Met& met) {
        if (met.fd < 0)
            return;
        const int error = FlushFileSystemOf(met.fd);
        if (MayHaveLostWrites(error))
            notFlushed.push_back({met.folder, error});
    };
    flush(rootSystem);
    std::lock_guard<std::mutex> lock(mutex);
    for (const Met& met : others)
        flush(met);
    return notFlushed;
}

}  // namespace platform
