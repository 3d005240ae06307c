#include "platform/FileSystemFlush.h"

#include <algorithm>
#include <cerrno>
#include <string>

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

// Opens a folder for a flush: opening samples the file system's write-back
// errors, and a flush through the descriptor tells of those that come after.
int OpenForFlush(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::string ParentOf(const std::string& path)
{
    std::string parent = path;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const size_t slash = parent.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : parent.substr(0, slash);
}

// An open folder on the file system of the folder at `path`, with the file
// system's device; -1 with the system's reason when there is none. A folder
// that may be written into but not read (a drop box) cannot be opened for a
// flush: the nearest folder above it on the same file system that can
// stands in for it.
int OpenOnFileSystemOf(const std::string& path, dev_t& device, int& error)
{
    int fd = OpenForFlush(path);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0) {
        device = info.st_dev;
        return fd;
    }
    error = errno;
    if (fd >= 0)
        ::close(fd);
    if (error != EACCES || ::stat(path.c_str(), &info) != 0)
        return -1;
    device = info.st_dev;
    for (std::string above = path;;) {
        const std::string next = ParentOf(above);
        struct stat aboveInfo {};
        if (next == above)
            return -1;
        if (::stat(next.c_str(), &aboveInfo) != 0) {
            error = errno;
            return -1;
        }
        // A folder above a mount's root lies on another file system: a flush
        // through it would leave this one unflushed.
        if (aboveInfo.st_dev != device)
            return -1;
        above = next;
        fd = OpenForFlush(above);
        if (fd >= 0)
            return fd;
        if (errno != EACCES) {
            error = errno;
            return -1;
        }
    }
}

}  // namespace

FileSystemFlush::FileSystemFlush(const wxString& folder) : root(folder)
{
    rootSystem.folder = folder;
    rootSystem.fd = OpenOnFileSystemOf(NativePath(folder), rootSystem.device, rootSystem.error);
}

FileSystemFlush::~FileSystemFlush()
{
    if (rootSystem.fd >= 0)
        ::close(rootSystem.fd);
    for (const Met& met : others) {
        if (met.fd >= 0)
            ::close(met.fd);
    }
}

void FileSystemFlush::Note(int folderFd, const wxString& relative)
{
    struct stat info {};
    if (folderFd < 0)
        return;
    const int statError = ::fstat(folderFd, &info) == 0 ? 0 : errno;
    if (statError == 0 && rootSystem.fd >= 0 && info.st_dev == rootSystem.device)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (statError != 0) {
        others.push_back({0, -1, root + relative, statError});
        return;
    }
    if (std::any_of(others.begin(), others.end(), [&info](const Met& met) { return met.device == info.st_dev; }))
        return;
    // The copy shares the open folder, whose opening sampled the errors.
    // Without it the file system cannot be flushed: the restore fails.
    const int kept = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    others.push_back({info.st_dev, kept, root + relative, kept >= 0 ? 0 : errno});
}

std::vector<FileSystemFlush::NotFlushed> FileSystemFlush::Flush() const
{
    std::vector<NotFlushed> notFlushed;
    const auto flush = [&notFlushed](const Met& met) {
        // A file system that could not be met cannot be flushed.
        const int error = met.fd >= 0 ? FlushFileSystemOf(met.fd) : met.error;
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
