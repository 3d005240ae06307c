#pragma once

// The lock that lets one copy of the program run per user: a file held open
// with an exclusive lock (flock) for as long as the copy runs. The system
// drops the lock with the process however it ends, so no lock is ever left
// behind, and copies started at the same moment never both get it.

#include <wx/string.h>

namespace platform {

class InstanceLock {
public:
    enum class State { Held, HeldByAnother, Unavailable };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of the file at `path` (made 0600 when missing; a link
    // is refused) without waiting. Unavailable, with the reason in `why`,
    // when the file cannot be made or locked.
    State Take(const wxString& path, wxString* why = nullptr);
    bool IsHeld() const { return fd >= 0; }
    void Release();

private:
    int fd = -1;
};

}  // namespace platform
