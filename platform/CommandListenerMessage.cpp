#include "platform/CommandListenerMessage.h"

#include <cstring>

#include "platform/Folders.h"

namespace platform {

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Well-formed UTF-8 only: no overlong form, no surrogate, nothing past
// U+10FFFF (the toolkit's conversion lets surrogates through).
bool IsUtf8(const unsigned char* text, size_t length)
{
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = text[i];
        size_t more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (length - i <= more)
            return false;
        if (text[i + 1] < low || text[i + 1] > high)
            return false;
        for (size_t k = 2; k <= more; ++k) {
            if (text[i + k] < 0x80 || text[i + k] > 0xBF)
                return false;
        }
        i += more + 1;
    }
    return true;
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

    if (!IsUtf8(reinterpret_cast<const unsigned char*>(text), length))
        return false;
    const size_t pathStart = word < length ? word + 1 : length;
    // The client sends full paths; anything else would be taken relative to
    // whatever folder the program runs in.
    if (pathStart == length || text[pathStart] != '/')
        return false;
    request.path = wxString::FromUTF8(text + pathStart, length - pathStart);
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
