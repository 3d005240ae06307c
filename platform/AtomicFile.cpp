#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NativePath.h"
#include "platform/WriteAll.h"

namespace platform {

namespace {

struct WatchSlot {
    std::mutex mutex;
    std::shared_ptr<const DiskSyncWatch::Seen> seen;
};

WatchSlot& TheWatch()
{
    static WatchSlot slot;
    return slot;
}

void TellWatch(const wxString& path, bool folder)
{
    std::shared_ptr<const DiskSyncWatch::Seen> seen;
    {
        std::lock_guard<std::mutex> lock(TheWatch().mutex);
        seen = TheWatch().seen;
    }
    if (seen)
        (*seen)(path, folder);
}

// The folder of `path` without a trailing separator, "." for a bare name.
wxString FolderOf(const wxString& path)
{
    const size_t slash = path.rfind('/');
    if (slash == wxString::npos)
        return ".";
    return slash == 0 ? wxString("/") : path.Left(slash);
}

}  // namespace

bool WriteFileAtomically(const wxString& path, const std::string& bytes, wxString* why)
{
    auto fail = [why](const wxString& reason) {
        if (why)
            *why = reason + ": " + wxString(std::strerror(errno));
        return false;
    };
    const std::string target(path.fn_str());
    if (target.empty())
        return fail("no file name");

    std::string temporary = target + ".new-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return fail("cannot create a file beside " + path);
    ::fchmod(fd, 0600);

    const bool written = WriteAll(fd, bytes.data(), bytes.size()) &&
                         SyncFile(fd, wxString(temporary.c_str(), *wxConvFileName));
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        errno = written ? errno : savedErrno;
        return fail("cannot write " + path);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(temporary.c_str());
        errno = renameErrno;
        return fail("cannot replace " + path);
    }
    SyncFolderOf(path);
    return true;
}

bool RenameOver(const wxString& replacement, const wxString& target)
{
    return ::rename(replacement.fn_str(), target.fn_str()) == 0;
}

bool CopyPermissions(const wxString& from, const wxString& to)
{
    struct stat info {};
    return ::stat(from.fn_str(), &info) == 0 && ::chmod(to.fn_str(), info.st_mode & 07777) == 0;
}

bool SyncFile(int fd, const wxString& path)
{
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    const int error = errno;
    TellWatch(path, false);
    errno = error;
    return result == 0;
}

void SyncFolder(const wxString& folder)
{
    const int fd = ::open(NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    TellWatch(folder, true);
}

void SyncFolderOf(const wxString& path)
{
    SyncFolder(FolderOf(path));
}

bool RenameDurably(const wxString& from, const wxString& to)
{
    if (::rename(NativePath(from).c_str(), NativePath(to).c_str()) != 0)
        return false;
    SyncFolderOf(to);
    if (FolderOf(from) != FolderOf(to))
        SyncFolderOf(from);
    return true;
}

bool RemoveFileDurably(const wxString& path)
{
    if (::unlink(NativePath(path).c_str()) != 0)
        return errno == ENOENT;
    SyncFolderOf(path);
    return true;
}

DiskSyncWatch::DiskSyncWatch(Seen seenSync) : seen(std::make_shared<const Seen>(std::move(seenSync)))
{
    std::lock_guard<std::mutex> lock(TheWatch().mutex);
    TheWatch().seen = seen;
}

DiskSyncWatch::~DiskSyncWatch()
{
    std::lock_guard<std::mutex> lock(TheWatch().mutex);
    if (TheWatch().seen == seen)
        TheWatch().seen.reset();
}

}  // namespace platform
