#pragma once

// The message that asks the running program to view the snapshots of a file
// or to create a backup job for a folder: exactly kCommandMessageSize bytes,
// one per connection. The first kCommandHeaderSize bytes are not read; the
// request text follows, ended by the first NUL byte or by the end of the
// message: the command word, one whitespace character and the path, a full
// one, as the bytes of the file's name (UTF-8, unless the name is not).

#include <cstddef>
#include <string>

#include <wx/string.h>

namespace platform {

constexpr size_t kCommandHeaderSize = 4;
constexpr size_t kCommandTextSize = 4096;
constexpr size_t kCommandMessageSize = kCommandHeaderSize + kCommandTextSize;

constexpr const char* kViewSnapshotsCommand = "/viewsnapshots";
constexpr const char* kCreateBackupJobCommand = "/createbackupjob";

struct CommandRequest {
    enum class Kind { ViewSnapshots, CreateBackupJob };
    Kind kind = Kind::ViewSnapshots;
    // Everything after the separator, unchanged: a full path.
    wxString path;
};

// Reads a whole message. False for a message of another size, a text that
// begins with whitespace, holds another command word or a path that is not
// a full one.
bool ParseCommandMessage(const char* message, size_t size, CommandRequest& request);

// Where the listener of this user's running program listens: a socket in
// the program's private runtime folder (RuntimeFolderPath; nothing is made).
wxString CommandListenerSocketPath();

// The message for `command` (one of the two words) and `path` (its bytes),
// separated by a blank, zero-filled. Empty when the text does not fit.
std::string BuildCommandMessage(const std::string& command, const std::string& path);

}  // namespace platform
