/*
 * Holds the per-user run lock in fd: Take opens the file and tries to lock it without waiting,
 * keeping the descriptor only on success, and Release or the destructor closes it.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/FileLocks.h"

namespace platform {

InstanceLock::~InstanceLock()
{
    Release();
}

InstanceLock::State InstanceLock::Take(const wxString& path, wxString* why)
{
    // A second Take while held opens nothing more.
    if (fd >= 0)
        return State::Held;
    const int opened = ::open(path.fn_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (opened < 0) {
        if (why)
            *why = wxString::Format("cannot open %s: %s", path, std::strerror(errno));
        return State::Unavailable;
    }
    if (TryLockExclusive(opened)) {
        fd = opened;
        return State::Held;
    }
    // Saved before close can change errno.
    const int error = errno;
    ::close(opened);
    if (error == EWOULDBLOCK)
        return State::HeldByAnother;
    if (why)
        *why = wxString::Format("cannot lock %s: %s", path, std::strerror(error));
    return State::Unavailable;
}

void InstanceLock::Release()
{
    if (fd >= 0)
        ::close(fd);
    // Reset, so a later Release or the destructor closes nothing twice.
    fd = -1;
}

}  // namespace platform
