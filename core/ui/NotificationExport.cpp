#include "core/ui/NotificationExport.h"

#include <limits>

#include "core/Format.h"
#include "core/XmlFile.h"
#include "platform/AtomicFile.h"

namespace {

const char kSeparator[] = "---------------------------------------------------------------------\r\n";

}  // namespace

namespace NotificationExport {

wxString DefaultFileName(const wxDateTime& when)
{
    return "QuorvelNotifications-" + TimestampName(when) + ".txt";
}

std::string Block(const NotificationQueue& notifications)
{
    std::string block = kSeparator;
    for (const wxString& text : notifications) {
        const wxScopedCharBuffer bytes = text.utf8_str();
        block.append(bytes.data(), bytes.length());
        block += "\r\n";
    }
    block += kSeparator;
    return block;
}

bool AppendTo(const wxString& path, const NotificationQueue& notifications, wxString& why)
{
    std::string bytes;
    switch (ReadDataFile(path, bytes, std::numeric_limits<uint64_t>::max())) {
    case XmlFileState::Loaded:
        break;
    case XmlFileState::Missing:
        bytes.clear();
        break;
    default:
        // Its old content would be lost.
        why = "the file that is there could not be read";
        return false;
    }
    bytes += Block(notifications);
    return platform::WriteFileAtomically(path, bytes, &why);
}

}  // namespace NotificationExport
