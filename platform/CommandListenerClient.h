#pragma once

// The sending side of the command listener (platform/CommandListener.h):
// the request client of the file manager's actions, and a second start of
// the program that hands its request to the running one.

#include <chrono>
#include <string>

#include <wx/string.h>

namespace platform {

// How long a program just started may take until it listens.
constexpr std::chrono::seconds kListenerStartLimit(10);

// Whether the process at the other end of the connected socket `fd` (for
// a client: the one that listens) runs as this user.
bool PeerIsThisUser(int fd);

enum class Delivery {
    // The listener has read the whole message.
    Sent,
    // Nothing listens at the socket (none there, or one left by a run
    // that ended).
    NoListener,
    // What listens there runs as another user: nothing was sent.
    OtherUser,
    Failed,
};

// Sends one whole message (BuildCommandMessage) to the listener at
// `socketPath` and waits until the listener has read it and closed the
// connection; a connection closed before its message was read is tried
// again. The reason of a failure goes to `why`.
Delivery SendCommandMessage(const wxString& socketPath, const std::string& message, wxString* why = nullptr);

// Waits until a listener of this user listens at `socketPath`, at most
// `limit`; true when one does. A listener of another user ends the wait at
// once, with the reason in `why`, which is left alone when nothing listened
// in time.
bool WaitForCommandListener(const wxString& socketPath, std::chrono::milliseconds limit, wxString* why = nullptr);

}  // namespace platform
