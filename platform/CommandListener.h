#pragma once

// Takes the requests of the file manager's actions (tools/quorvel-request)
// for the running program: a Unix-domain stream socket in the program's
// private runtime folder, served by a thread of its own.
//
// Each connection carries one message (platform/CommandListenerMessage.h)
// and gets no answer; the listener closes it once the message is read. A
// connection from a process of another user is closed unread. A connection
// that has not sent its whole message within the read deadline is closed.
// A message that has arrived whole is read as soon as its connection is
// taken. At most `sessions` connections are read at a time: beyond that, a
// new one takes the place of the oldest that has sent nothing, so idle
// connections cannot hold requests back; while every place is taken by a
// connection that has sent part of its message, new ones wait.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <wx/string.h>

#include "platform/CommandListenerMessage.h"

namespace platform {

class CommandListener {
public:
    // Called on the listener's thread for each request read whole.
    using RequestHandler = std::function<void(const CommandRequest&)>;

    struct Limits {
        size_t sessions = 16;
        std::chrono::milliseconds readDeadline = std::chrono::seconds(5);
    };

    CommandListener(RequestHandler handler, Limits limits);
    CommandListener(const CommandListener&) = delete;
    CommandListener& operator=(const CommandListener&) = delete;
    // Stops the thread and removes the socket.
    ~CommandListener();

    // Listens at `socketPath` (made 0600; its folder must be private to
    // the user) and starts the thread. Something already at that path is
    // left alone and the start fails, unless `replaceLeftoverSocket` is set
    // and it is a socket, which a run that ended without cleaning up left.
    // False, with the reason in `why`, when the listener could not start.
    bool Start(const wxString& socketPath, bool replaceLeftoverSocket, wxString* why = nullptr);

private:
    void Run();

    RequestHandler handler;
    Limits limits;
    wxString socketPath;
    int listenFd = -1;
    // Written to wake the thread and have it end.
    int stopFd = -1;
    std::thread thread;
};

// Makes the program's runtime folder (RuntimeFolder) and starts a listener
// at its socket (CommandListenerSocketPath) that queues the requests in the
// backup engine. With `replaceLeftoverSocket` a socket left there is
// replaced. Null, with the reason in `why`, when no runtime folder can be
// used or the listener cannot start there.
std::unique_ptr<CommandListener> StartProgramListener(bool replaceLeftoverSocket, wxString* why = nullptr);

// The program's one listener, which queues the requests in the backup
// engine for the main window's request timer.
class Server {
public:
    // The first call makes the program's runtime folder, starts the
    // listener there and keeps it; later calls return it. With
    // `singleInstanceLockHeld` (no other instance of the program can be
    // running) a socket left by a run that crashed is replaced. Null when
    // the listener could not start, with the reason in `why`: the program
    // then runs without it.
    static Server* Instance(bool singleInstanceLockHeld = false, wxString* why = nullptr);

    // Stops the listener and removes its socket, as the program ends.
    static void Stop();

    // Appends the request's path to the engine's queue for its command.
    static void QueueRequest(const CommandRequest& request);

private:
    Server() = default;

    std::unique_ptr<CommandListener> listener;
};

}  // namespace platform
