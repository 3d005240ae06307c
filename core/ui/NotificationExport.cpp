/*
 * Writes one export of the notifications: Block builds the bytes, and AppendTo either writes a new
 * file atomically or appends in place to an existing one, cutting a failed append back to the old
 * size and turning each failure into a sentence with the system's reason.
 */
#include "core/ui/NotificationExport.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Format.h"
#include "platform/AtomicFile.h"
#include "platform/WriteAll.h"

namespace {

const char kNotificationSeparator[] = "---------------------------------------------------------------------\r\n";

wxString Reason(const wxString& what, int error)
{
    return what + " (" + wxString(std::strerror(error)) + ")";
}

// Adds `bytes` at the end of the file that is there, written in place, so
// that a link leads to its target and the file keeps its mode and its other
// names. What a failed write added is cut off again.
bool AppendInPlace(const wxString& path, const std::string& bytes, wxString& why)
{
    const int fd = ::open(path.fn_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = Reason("the file cannot be opened for writing", errno);
        return false;
    }
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        why = Reason("the file cannot be examined", errno);
        ::close(fd);
        return false;
    }
    // fsync makes success mean the bytes reached the disk; errno is kept at once because ftruncate
    // and close may overwrite it.
    const bool written = platform::WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (!written && ::ftruncate(fd, before.st_size) != 0)
        why = Reason("the notifications could not be written whole, and the file keeps a part of them", writeError);
    else if (!written)
        why = Reason("the notifications could not be written", writeError);
    const bool closed = ::close(fd) == 0;
    // A close error is reported only after a good write, so it never hides the write's own reason.
    if (written && !closed)
        why = Reason("the file could not be written whole", errno);
    return written && closed;
}

}  // namespace

namespace NotificationExport {

wxString DefaultFileName(const wxDateTime& when)
{
    return "QuorvelNotifications-" + TimestampName(when) + ".txt";
}

std::string Block(const NotificationQueue& notifications)
{
    // An empty queue gives just the two separator lines.
    std::string block = kNotificationSeparator;
    for (const wxString& text : notifications) {
        const wxScopedCharBuffer bytes = text.utf8_str();
        block.append(bytes.data(), bytes.length());
        block += "\r\n";
    }
    block += kNotificationSeparator;
    return block;
}

bool AppendTo(const wxString& path, const NotificationQueue& notifications, wxString& why)
{
    struct stat there {};
    // Only a path that does not exist at all is written atomically; a link, even one whose target
    // is gone, and any other lstat failure go in place, where open without O_CREAT fails on a
    // missing file.
    if (::lstat(path.fn_str(), &there) != 0 && errno == ENOENT)
        return platform::WriteFileAtomically(path, Block(notifications), &why);
    return AppendInPlace(path, Block(notifications), why);
}

}  // namespace NotificationExport
