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
#include "platform/CommandListenerClient.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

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

// Binds `fd` at `path`; a socket already there is removed first when
// `replaceLeftover` allows it.
bool Bind(int fd, const std::string& path, bool replaceLeftover, wxString* why)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        *why = wxString::FromUTF8("the socket's path is too long: " + path);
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
        ::unlink(NativePath(socketPath).c_str());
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
    if (!Bind(fd, NativePath(path), replaceLeftoverSocket, why)) {
        ::close(fd);
        return false;
    }
    if (::listen(fd, SOMAXCONN) != 0) {
        *why = Reason("cannot listen");
        ::close(fd);
        ::unlink(NativePath(path).c_str());
        return false;
    }
    stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) {
        *why = Reason("cannot make an event");
        ::close(fd);
        ::unlink(NativePath(path).c_str());
        return false;
    }
    listenFd = fd;
    socketPath = path.Clone();
    thread = std::thread([this] { Run(); });
    return true;
}

namespace {

// Reads what the session's peer has sent so far; a whole message is handed
// to `handler`. False once the session has ended: its message was read, or
// the peer closed the connection or failed.
bool ReadSession(Session& session, const CommandListener::RequestHandler& handler)
{
    char buffer[kCommandMessageSize];
    for (;;) {
        const ssize_t got =
            ::recv(session.fd, buffer, kCommandMessageSize - session.received.size(), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (got <= 0)
            break;
        session.received.append(buffer, static_cast<size_t>(got));
        if (session.received.size() == kCommandMessageSize) {
            CommandRequest request;
            if (ParseCommandMessage(session.received.data(), session.received.size(), request))
                handler(request);
            break;
        }
    }
    ::close(session.fd);
    session.fd = -1;
    return false;
}

void EraseEnded(std::deque<Session>& sessions)
{
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [](const Session& s) { return s.fd < 0; }),
                   sessions.end());
}

bool HasSentNothing(const Session& session)
{
    return session.received.empty();
}

// Frees a place for a new connection: the oldest session that has still
// sent nothing, once read again, gives way (or ends by itself). False when
// every session has sent something: those are read to their end or their
// deadline first.
bool MakeRoom(std::deque<Session>& sessions, const CommandListener::RequestHandler& handler)
{
    for (Session& session : sessions) {
        if (!HasSentNothing(session))
            continue;
        if (ReadSession(session, handler) && HasSentNothing(session)) {
            ::close(session.fd);
            session.fd = -1;
        }
        if (session.fd < 0) {
            EraseEnded(sessions);
            return true;
        }
    }
    return false;
}

// Takes the connections waiting at `listenFd` while there is room for them.
void AcceptWaiting(int listenFd, const CommandListener::Limits& limits, const CommandListener::RequestHandler& handler,
                   std::deque<Session>& sessions, Clock::time_point& pausedUntil)
{
    for (;;) {
        // A place is made only for a connection that is waiting.
        pollfd waiting{listenFd, POLLIN, 0};
        if (sessions.size() >= limits.sessions &&
            (::poll(&waiting, 1, 0) != 1 || !MakeRoom(sessions, handler)))
            return;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pausedUntil = Clock::now() + kAcceptPause;
            return;
        }
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        // A message that has arrived whole is read at once.
        Session session{fd, Clock::now() + limits.readDeadline, {}};
        if (ReadSession(session, handler))
            sessions.push_back(std::move(session));
    }
}

}  // namespace

void CommandListener::Run()
{
    std::deque<Session> sessions;
    std::vector<pollfd> polled;
    // While the process is out of file descriptors (or memory), a waiting
    // connection cannot be taken: it is left in the queue for a moment
    // rather than polled for again at once, which would spin.
    Clock::time_point acceptPausedUntil;
    for (;;) {
        const bool acceptPaused = Clock::now() < acceptPausedUntil;
        // With every place taken by a connection that has sent part of its
        // message, new connections wait in the queue.
        const bool room = sessions.size() < limits.sessions ||
                          std::any_of(sessions.begin(), sessions.end(), HasSentNothing);
        // A negative descriptor is left out by poll.
        polled.assign({{stopFd, POLLIN, 0}, {acceptPaused || !room ? -1 : listenFd, POLLIN, 0}});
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

        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < sessions.size(); ++i) {
            Session& session = sessions[i];
            if (polled[i + 2].revents)
                ReadSession(session, handler);
            if (session.fd >= 0 && now >= session.deadline) {
                ::close(session.fd);
                session.fd = -1;
            }
        }
        EraseEnded(sessions);

        if (polled[1].revents)
            AcceptWaiting(listenFd, limits, handler, sessions, acceptPausedUntil);
    }
    for (Session& session : sessions)
        ::close(session.fd);
}

// ---- The program's listener ----

std::unique_ptr<CommandListener> StartProgramListener(bool replaceLeftoverSocket, wxString* why)
{
    wxString ignored;
    if (!why)
        why = &ignored;
    if (RuntimeFolder(why).empty())
        return nullptr;
    auto listener = std::make_unique<CommandListener>(&Server::QueueRequest, CommandListener::Limits{});
    if (!listener->Start(CommandListenerSocketPath(), replaceLeftoverSocket, why))
        return nullptr;
    return listener;
}

namespace {

// The program's one listener, and why it could not start.
struct ServerState {
    std::once_flag started;
    Server* instance = nullptr;
    wxString failure;
};

ServerState& TheServerState()
{
    static ServerState* const state = new ServerState;
    return *state;
}

}  // namespace

Server* Server::Instance(bool singleInstanceLockHeld, wxString* why)
{
    ServerState& state = TheServerState();
    std::call_once(state.started, [&state, singleInstanceLockHeld] {
        auto listener = StartProgramListener(singleInstanceLockHeld, &state.failure);
        if (!listener)
            return;
        // Kept for the life of the process unless the program ends
        // normally: the thread may be serving a connection while the
        // process ends.
        state.instance = new Server;
        state.instance->listener = std::move(listener);
    });
    if (!state.instance && why)
        *why = state.failure;
    return state.instance;
}

void Server::Stop()
{
    if (Server* server = TheServerState().instance)
        server->listener.reset();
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
