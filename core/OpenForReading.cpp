#include "core/OpenForReading.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NativePath.h"

namespace {

std::mutex readingHookMutex;
OpenedForReadingHook readingHook;
std::atomic<bool> readingHooked{false};

void CallOpenedForReadingHook(const std::string& nativePath)
{
    if (!readingHooked.load(std::memory_order_acquire))
        return;
    OpenedForReadingHook hook;
    {
        std::lock_guard<std::mutex> lock(readingHookMutex);
        hook = readingHook;
    }
    if (hook)
        hook(nativePath);
}

// 0 for a regular file, else the error that names what it is.
int ErrorOfOpenedKind(mode_t mode)
{
    if (S_ISREG(mode))
        return 0;
    if (S_ISDIR(mode))
        return EISDIR;
    if (S_ISFIFO(mode))
        return kOpenedNamedPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return kOpenedDevice;
    return kOpenedNotRegular;
}

}  // namespace

int OpenRegularFileForReading(const wxString& path, int& error)
{
    return OpenRegularFileForReading(NativePath(path), error);
}

int OpenRegularFileForReading(const std::string& nativePath, int& error)
{
    // O_NONBLOCK: opening a named pipe with no writer, or a device that
    // waits for a carrier, would otherwise hold the caller for good. It
    // changes nothing for a regular file.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat info {};
    error = ::fstat(fd, &info) != 0 ? errno : ErrorOfOpenedKind(info.st_mode);
    if (error == 0) {
        CallOpenedForReadingHook(nativePath);
        return fd;
    }
    ::close(fd);
    return -1;
}

void SetOpenedForReadingHook(OpenedForReadingHook hook)
{
    std::lock_guard<std::mutex> lock(readingHookMutex);
    readingHooked.store(static_cast<bool>(hook), std::memory_order_release);
    readingHook = std::move(hook);
}

wxString OpenErrorText(int error)
{
    switch (error) {
    case kOpenedNamedPipe:
        return "Is a named pipe, not a file";
    case kOpenedDevice:
        return "Is a device, not a file";
    case kOpenedNotRegular:
        return "Is not a regular file";
    default:
        return wxString::FromUTF8(std::strerror(error));
    }
}
