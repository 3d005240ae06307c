/*
 * Delivers one request message over a Unix stream socket to a listener run by this same user, and
 * confirms that the listener read it. SendCommandMessage connects, checks the peer's user, writes
 * the whole message, half-closes, then waits for the listener to close its end. A close reported
 * as a reset counts as unread, so it reconnects every kRetryPause until one deadline, shared by
 * all attempts, runs out. WaitForCommandListener only probes: it connects and closes until a
 * listener of this user answers or its limit passes.
 */
#include "platform/CommandListenerClient.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/NativePath.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kRetryPause(50);
// How long the listener may take to read a message sent to it.
constexpr std::chrono::seconds kReadLimit(10);

// A connection to the socket at `path`; -1, with errno set, when none could
// be made.
int Connect(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path exactly as long as sun_path is
    // refused. The zero-initialised address supplies that NUL, since copy writes at most size - 1
    // bytes.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int result;
    while ((result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    if (result == 0)
        return fd;
    // close may overwrite errno, and callers read errno to choose their Delivery.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

bool NobodyListens(int error)
{
    // ENOENT means there is no socket file. ECONNREFUSED means a socket file remains that no
    // process accepts on.
    return error == ENOENT || error == ECONNREFUSED;
}

int MillisecondsUntil(Clock::time_point deadline)
{
    // Rounding up makes 0.4 ms left poll for 1 ms rather than 0. A passed deadline clamps to 0, so
    // poll returns at once and the caller reports a timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
}

wxString ListenerOfAnotherUser(const wxString& socketPath)
{
    return "the program listening at " + socketPath + " does not run as this user";
}

enum class Outcome { Read, Unread, Failed };

// Sends the message on the connection and waits until the listener closes
// it: Unread when the listener closed it before reading the whole message.
Outcome SendAndWaitForClose(int fd, const std::string& message, Clock::time_point deadline, wxString& why)
{
    size_t sent = 0;
    while (sent < message.size()) {
        // MSG_NOSIGNAL turns a peer that already closed into EPIPE instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET))
            return Outcome::Unread;
        if (n <= 0) {
            why = wxString::Format("the request could not be sent: %s", std::strerror(errno));
            return Outcome::Failed;
        }
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    for (;;) {
        pollfd polled{fd, POLLIN, 0};
        const int ready = ::poll(&polled, 1, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // A ready count of 0 means the shared deadline passed with no close from the listener.
        if (ready <= 0) {
            why = "Quorvel did not take the request in time";
            return Outcome::Failed;
        }
        // Anything the listener sends back is thrown away; only the orderly close (recv returning
        // 0) confirms the read.
        char ignored[64];
        const ssize_t got = ::recv(fd, ignored, sizeof ignored, 0);
        if (got == 0)
            return Outcome::Read;
        if (got < 0 && errno == EINTR)
            continue;
        // The system reports a connection closed with data left unread as
        // reset.
        if (got < 0)
            return errno == ECONNRESET ? Outcome::Unread : Outcome::Failed;
    }
}

}  // namespace

bool PeerIsThisUser(int fd)
{
    // SO_PEERCRED gives the credentials the listener had when it created its socket; these are
    // compared with this process's effective uid.
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

Delivery SendCommandMessage(const wxString& socketPath, const std::string& message, wxString* why)
{
    // Pointing `why` at a local lets every later step write a reason without checking for null.
    wxString ignored;
    if (!why)
        why = &ignored;
    const std::string path = NativePath(socketPath);
    // The deadline is set once, so all retries together get kReadLimit, not each one.
    const Clock::time_point deadline = Clock::now() + kReadLimit;
    for (;;) {
        const int fd = Connect(path);
        if (fd < 0) {
            const int error = errno;
            *why = wxString::Format("cannot connect to %s: %s", socketPath, std::strerror(error));
            return NobodyListens(error) ? Delivery::NoListener : Delivery::Failed;
        }
        // The peer is checked before any byte is sent, so nothing reaches a listener of another
        // user.
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            *why = ListenerOfAnotherUser(socketPath);
            return Delivery::OtherUser;
        }
        const Outcome outcome = SendAndWaitForClose(fd, message, deadline, *why);
        ::close(fd);
        if (outcome == Outcome::Read)
            return Delivery::Sent;
        if (outcome == Outcome::Failed)
            return Delivery::Failed;
        // An unread message is retried only while time is left; the reason string replaces
        // whatever the last attempt wrote.
        if (Clock::now() >= deadline) {
            *why = "Quorvel closed the connection before it read the request";
            return Delivery::Failed;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

bool WaitForCommandListener(const wxString& socketPath, std::chrono::milliseconds limit, wxString* why)
{
    const std::string path = NativePath(socketPath);
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        // Unlike SendCommandMessage, any failed connect is retried until the limit, including
        // ENOENT while the program is still starting.
        const int fd = Connect(path);
        if (fd >= 0) {
            const bool ours = PeerIsThisUser(fd);
            ::close(fd);
            if (!ours && why)
                *why = ListenerOfAnotherUser(socketPath);
            return ours;
        }
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kRetryPause);
    }
}

}  // namespace platform
