/*
 * Opens a regular file, takes its length and stamp from one fstat of the open descriptor, and
 * serves reads capped at that length. A process-wide hook, behind a mutex and a flag, is called
 * after each successful open.
 */
#include "engine/OpenedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/OpenForReading.h"

namespace {

// Read-ahead pays for a file read in several pieces.
constexpr uint64_t kSequentialFrom = uint64_t(256) << 10;

std::mutex hookMutex;
OpenedFile::OpenedHook openedHook;
std::atomic<bool> hooked{false};

void CallOpenedHook(const std::string& path)
{
    // The flag lets each open skip the mutex while no hook is set.
    if (!hooked.load(std::memory_order_acquire))
        return;
    OpenedFile::OpenedHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        // Copied under the lock and called outside it, so a hook that calls SetOpenedHook does not
        // deadlock.
        hook = openedHook;
    }
    if (hook)
        hook(path);
}

}  // namespace

void OpenedFile::SetOpenedHook(OpenedHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    hooked.store(static_cast<bool>(hook), std::memory_order_release);
    openedHook = std::move(hook);
}

OpenedFile::OpenedFile(const std::string& path)
{
    if (path.empty())
        return;
    int error = 0;
    fd = OpenRegularFileForReading(path, error);
    struct stat info {};
    // A failed fstat leaves fd at -1, so IsOpen is false.
    if (fd >= 0 && ::fstat(fd, &info) != 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0)
        return;
    length = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
    stamp = platform::StampOfStatus(info);
    // Files of 262144 bytes or more get sequential read-ahead advice; its result is ignored.
    if (length >= kSequentialFrom)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    CallOpenedHook(path);
}

OpenedFile::~OpenedFile()
{
    if (fd >= 0)
        ::close(fd);
}

ssize_t OpenedFile::Read(void* buffer, size_t size)
{
    if (fd < 0)
        return -1;
    auto* bytes = static_cast<char*>(buffer);
    // Length 100, position 90, size 4096: only 10 bytes are asked for.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, Left()));
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, bytes + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // The file ended early (it shrank): fewer bytes are returned.
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    position += got;
    return static_cast<ssize_t>(got);
}
