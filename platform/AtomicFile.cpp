#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WriteAll.h"

namespace platform {

namespace {

void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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

    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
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
    SyncFolderOf(target);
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

}  // namespace platform
