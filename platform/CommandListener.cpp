#include "platform/CommandListener.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/Manager.h"
#include "engine/BackupEngine.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kAcceptPause(100);

struct Session {
    int fd = -1;
    Clock::time_point deadline;
    std::string received;
};

wxString Reason(const char* what)
{
    return wxString::Format("%s: %s", what, std::strerror(errno));
}

bool FromTheSameUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

// Binds `fd` at `path`; a socket already there is removed first when
// `replaceLeftover` allows it.
bool Bind(int fd, const std::string& path, bool replaceLeftover, wxString* why)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        *why = "the socket's path is too long";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    struct stat existing {};
    if (replaceLeftover && ::lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode))
        ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *why = Reason("cannot listen at the socket");
        return false;
    }
    // The folder is private to the user; the socket is too.
    ::chmod(path.c_str(), 0600);
    return true;
}

}  // namespace

CommandListener::CommandListener(RequestHandler handler, Limits limits)
    : handler(std::move(handler)), limits(limits)
{
}

CommandListener::~CommandListener()
{
    if (thread.joinable()) {
        const uint64_t one = 1;
        (void)!::write(stopFd, &one, sizeof one);
        thread.join();
    }
    if (listenFd >= 0) {
        ::close(listenFd);
        ::unlink(socketPath.utf8_str());
    }
    if (stopFd >= 0)
        ::close(stopFd);
}

bool CommandListener::Start(const wxString& path, bool replaceLeftoverSocket, wxString* why)
{
    wxString ignored;
    if (!why)
        why = &ignored;
    if (listenFd >= 0) {
        *why = "the listener runs already";
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = Reason("cannot make a socket");
        return false;
    }
    if (!Bind(fd, path.utf8_string(), replaceLeftoverSocket, why)) {
        ::close(fd);
        return false;
    }
    if (::listen(fd, SOMAXCONN) != 0) {
        *why = Reason("cannot listen");
        ::close(fd);
        ::unlink(path.utf8_str());
        return false;
    }
    stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) {
        *why = Reason("cannot make an event");
        ::close(fd);
        ::unlink(path.utf8_str());
        return false;
    }
    listenFd = fd;
    socketPath = path.Clone();
    thread = std::thread([this] { Run(); });
    return true;
}

void CommandListener::Run()
{
    std::deque<Session> sessions;
    const auto close = [](Session& session) {
        ::close(session.fd);
        session.fd = -1;
    };
    std::vector<pollfd> polled;
    // While the process is out of file descriptors (or memory), a waiting
    // connection cannot be taken: it is left in the queue for a moment
    // rather than polled for again at once, which would spin.
    Clock::time_point acceptPausedUntil;
    for (;;) {
        const bool acceptPaused = Clock::now() < acceptPausedUntil;
        // A negative descriptor is left out by poll.
        polled.assign({{stopFd, POLLIN, 0}, {acceptPaused ? -1 : listenFd, POLLIN, 0}});
        for (const Session& session : sessions)
            polled.push_back({session.fd, POLLIN, 0});
        std::vector<Clock::time_point> wakeUps;
        for (const Session& session : sessions)
            wakeUps.push_back(session.deadline);
        if (acceptPaused)
            wakeUps.push_back(acceptPausedUntil);
        int timeout = -1;
        if (!wakeUps.empty()) {
            const Clock::time_point earliest = *std::min_element(wakeUps.begin(), wakeUps.end());
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now()).count();
            timeout = static_cast<int>(std::max<decltype(left)>(left, 0));
        }
        if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR)
            break;
        if (polled[0].revents)
            break;

        // Sessions first, so that a new connection pushes out only those
        // that had their chance in this round.
        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < sessions.size(); ++i) {
            Session& session = sessions[i];
            if (polled[i + 2].revents) {
                char buffer[kCommandMessageSize];
                const ssize_t got =
                    ::recv(session.fd, buffer, kCommandMessageSize - session.received.size(), MSG_DONTWAIT);
                if (got > 0) {
                    session.received.append(buffer, static_cast<size_t>(got));
                    if (session.received.size() == kCommandMessageSize) {
                        CommandRequest request;
                        if (ParseCommandMessage(session.received.data(), session.received.size(), request))
                            handler(request);
                        close(session);
                    }
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    close(session);
                }
            }
            if (session.fd >= 0 && now >= session.deadline)
                close(session);
        }
        sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [](auto& s) { return s.fd < 0; }),
                       sessions.end());

        if (polled[1].revents) {
            for (;;) {
                const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                        acceptPausedUntil = Clock::now() + kAcceptPause;
                    break;
                }
                if (!FromTheSameUser(fd)) {
                    ::close(fd);
                    continue;
                }
                if (sessions.size() >= limits.sessions) {
                    close(sessions.front());
                    sessions.pop_front();
                }
                sessions.push_back({fd, Clock::now() + limits.readDeadline, {}});
            }
        }
    }
    for (Session& session : sessions)
        close(session);
}

// ---- The program's listener ----

Server* Server::Instance(bool singleInstanceLockHeld)
{
    static std::once_flag started;
    static Server* instance = nullptr;
    std::call_once(started, [singleInstanceLockHeld] {
        const wxString path = CommandListenerSocketPath();
        if (path.empty())
            return;
        auto listener = std::make_unique<CommandListener>(&Server::QueueRequest, CommandListener::Limits{});
        if (!listener->Start(path, singleInstanceLockHeld))
            return;
        // Kept for the life of the process: the thread may be serving a
        // connection while the process ends.
        instance = new Server;
        instance->listener = std::move(listener);
    });
    return instance;
}

void Server::QueueRequest(const CommandRequest& request)
{
    BackupEngine* engine = Manager::Instance()->GetBackupEngine();
    if (request.kind == CommandRequest::Kind::ViewSnapshots)
        engine->PushViewSnapshotRequest(request.path);
    else
        engine->PushCreateJobRequest(request.path);
}

}  // namespace platform
