#include "platform/FileStamps.h"

#include <cerrno>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NativePath.h"

namespace platform {

namespace {

// Only the read, write and execute bits of owner, group and others.

// Opens a file to set its stamp, never through a link. A file may be
// readable or writable only by its owner: either opening serves.
int OpenToStamp(const wxString& path)
{
    const std::string native = NativePath(path);
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const int fd = ::open(native.c_str(), O_RDONLY | kFlags);
    if (fd < 0 && errno == EACCES)
        return ::open(native.c_str(), O_WRONLY | kFlags);
    return fd;
}

}  // namespace

FileStamp StampOfStatus(const struct stat& status)
{
    FileStamp stamp;
    stamp.mode = static_cast<uint32_t>(status.st_mode);
    stamp.modified = static_cast<int64_t>(status.st_mtim.tv_sec);
    return stamp;
}

bool StampOfDescriptor(int fd, FileStamp& stamp)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    stamp = StampOfStatus(status);
    return true;
}

bool StampOf(const wxString& path, FileStamp& stamp)
{
    struct stat status {};
    if (::stat(NativePath(path).c_str(), &status) != 0)
        return false;
    stamp = StampOfStatus(status);
    return true;
}

bool ApplyStampToDescriptor(int fd, const FileStamp& stamp)
{
    const bool moded = stamp.mode == 0 || ::fchmod(fd, static_cast<mode_t>(stamp.mode & kRestoredModeBits)) == 0;
    struct timespec times[2] {};
    times[0].tv_sec = static_cast<time_t>(stamp.modified);
    times[1].tv_sec = static_cast<time_t>(stamp.modified);
    const bool dated = ::futimens(fd, times) == 0;
    return moded && dated;
}

bool ApplyStamp(const wxString& path, const FileStamp& stamp)
{
    const int fd = OpenToStamp(path);
    if (fd < 0)
        return false;
    const bool applied = ApplyStampToDescriptor(fd, stamp);
    ::close(fd);
    return applied;
}

bool CopyStamp(const wxString& from, const wxString& to)
{
    FileStamp stamp;
    return StampOf(from, stamp) && ApplyStamp(to, stamp);
}

uint32_t DefaultFolderMode()
{
    // The umask is read where the system shows it, not set and set back,
    // which would race with other threads making files.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") == 0)
            return 0777u & ~static_cast<uint32_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 0755;
}

bool AllowOwnerReadWrite(const wxString& path)
{
    const int fd = OpenToStamp(path);
    if (fd < 0)
        return false;
    struct stat status {};
    const bool allowed = ::fstat(fd, &status) == 0 && ::fchmod(fd, (status.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return allowed;
}

}  // namespace platform
