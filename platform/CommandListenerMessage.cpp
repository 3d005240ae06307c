#include "platform/CommandListenerMessage.h"

#include <cstring>

#include "platform/Folders.h"
#include "platform/ExactFileNames.h"

namespace platform {

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool ParseCommandMessage(const char* message, size_t size, CommandRequest& request)
{
    if (size != kCommandMessageSize)
        return false;
    const char* text = message + kCommandHeaderSize;
    const auto* end = static_cast<const char*>(std::memchr(text, '\0', kCommandTextSize));
    const size_t length = end ? static_cast<size_t>(end - text) : kCommandTextSize;

    size_t word = 0;
    while (word < length && !IsSeparator(text[word]))
        ++word;
    const std::string command(text, word);
    if (command == kViewSnapshotsCommand)
        request.kind = CommandRequest::Kind::ViewSnapshots;
    else if (command == kCreateBackupJobCommand)
        request.kind = CommandRequest::Kind::CreateBackupJob;
    else
        return false;  // also an empty word: an empty text, or one that begins with whitespace

    const size_t pathStart = word < length ? word + 1 : length;
    // The client sends full paths; anything else would be taken relative to
    // whatever folder the program runs in. A path is the bytes of the file's
    // name, whatever they are (platform/ExactFileNames.h).
    if (pathStart == length || text[pathStart] != '/')
        return false;
    request.path = NameOfBytes(std::string_view(text + pathStart, length - pathStart));
    return true;
}

wxString CommandListenerSocketPath()
{
    return RuntimeFolderPath() + "requests.socket";
}

std::string BuildCommandMessage(const std::string& command, const std::string& path)
{
    const std::string text = command + ' ' + path;
    if (text.size() > kCommandTextSize || text.find('\0') != std::string::npos)
        return {};
    std::string message(kCommandMessageSize, '\0');
    message.replace(kCommandHeaderSize, text.size(), text);
    return message;
}

}  // namespace platform
