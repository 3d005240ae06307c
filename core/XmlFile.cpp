/*
 * Reads the program's XML data files and writes them back. A read opens the path without waiting,
 * accepts only a regular file, and enforces the size limit twice: by the size fstat reports and
 * again while reading. It then parses the bytes with XmlParser, so each kind of failure has its
 * own XmlFileState. A save forms the whole document in memory and checks that those bytes parse
 * again before handing them to platform::WriteFileAtomically.
 */
#include "core/XmlFile.h"

#include <cerrno>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/stream.h>

#include "core/Format.h"
#include "core/XmlParser.h"
#include "platform/AtomicFile.h"

namespace {

// Between a file's name and the time it was kept aside.
const char kKeptAsideMark[] = ".damaged-";

// Opened without waiting: a named pipe in a data file's place must not hold
// the program up.
class OpenFile {
public:
    // fd is -1 when the open fails, and errno then still holds the reason that ReadDataFile
    // inspects right after construction.
    explicit OpenFile(const wxString& path) : fd(::open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd;
};

// Reads to the end of the file, but never more than `largestSize` bytes.
XmlFileState ReadToEnd(int fd, std::string& bytes, uint64_t largestSize)
{
    char piece[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        // A read interrupted by a signal is simply retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return XmlFileState::Unreadable;
        if (got == 0)
            return XmlFileState::Loaded;
        // bytes.size() never exceeds largestSize, so this subtraction cannot wrap. With a limit of
        // 100 and 90 bytes held, a read of 20 gives 20 > 10, which is TooLarge. This also catches
        // a file that grew after fstat.
        if (static_cast<uint64_t>(got) > largestSize - bytes.size())
            return XmlFileState::TooLarge;
        bytes.append(piece, static_cast<size_t>(got));
    }
}

// Collects what is written in a string that grows by doubling: the
// toolkit's memory stream grows by each write, copying all it holds.
class StringOutputStream : public wxOutputStream {
public:
    explicit StringOutputStream(std::string& target) : bytes(target) {}

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        bytes.append(static_cast<const char*>(buffer), size);
        return size;
    }

private:
    std::string& bytes;
};

}  // namespace

XmlFileState ReadDataFile(const wxString& path, std::string& bytes, uint64_t largestSize)
{
    bytes.clear();
    OpenFile file(path);
    if (file.fd < 0)
        return errno == ENOENT ? XmlFileState::Missing : XmlFileState::Unreadable;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return XmlFileState::Unreadable;
    // The check comes before reserve, so the reservation never asks for more than the limit
    // allows.
    if (static_cast<uint64_t>(info.st_size) > largestSize)
        return XmlFileState::TooLarge;
    bytes.reserve(static_cast<size_t>(info.st_size));
    return ReadToEnd(file.fd, bytes, largestSize);
}

XmlFileState LoadXmlDataFile(const wxString& path, wxXmlDocument& document, uint64_t largestSize,
                             const XmlRootChildFilter* keep)
{
    std::string bytes;
    const XmlFileState state = ReadDataFile(path, bytes, largestSize);
    if (state != XmlFileState::Loaded)
        return state;
    // Damaged is returned only for bytes that were read whole. Every earlier failure keeps its own
    // state.
    return ParseXmlDocumentKeeping(bytes.data(), bytes.size(), keep, document) ? XmlFileState::Loaded
                                                                               : XmlFileState::Damaged;
}

bool LoadXmlFile(const wxString& path, wxXmlDocument& document)
{
    // With the largest possible limit, TooLarge cannot occur; every other failure becomes false.
    return LoadXmlDataFile(path, document, std::numeric_limits<uint64_t>::max()) == XmlFileState::Loaded;
}

bool XmlDocumentBytes(const wxXmlDocument& document, std::string& bytes)
{
    bytes.clear();
    StringOutputStream stream(bytes);
    // The 2 is the indent; the text lands in `bytes` through StringOutputStream.
    return document.Save(stream, 2);
}

bool IsXmlText(const wxString& text)
{
    for (const wxUniChar c : text) {
        const wxUint32 code = c.GetValue();
        // These ranges leave out the surrogates D800 to DFFF and the code points FFFE and FFFF.
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!allowed)
            return false;
    }
    return true;
}

bool SaveXmlFile(const wxXmlDocument& document, const wxString& path, wxString* why)
{
    const auto refuse = [&](const char* reason) {
        if (why)
            *why = wxString::Format("cannot write %s: %s", path, reason);
        return false;
    };
    std::string bytes;
    if (!XmlDocumentBytes(document, bytes))
        return refuse("the document could not be formed");
    // The writer passes control characters through unescaped, which XML
    // cannot carry: such a file would not load again, and whatever it holds
    // would be lost at the next start.
    if (!IsWellFormedXml(bytes.data(), bytes.size()))
        return refuse("it would hold a character that XML cannot hold");
    // The bytes written are exactly the ones just checked, so a saved file always parses again.
    return platform::WriteFileAtomically(path, bytes, why);
}

wxString KeepFileAside(const wxString& path)
{
    const wxString base = path + kKeptAsideMark + TimestampName();
    wxString candidate = base;
    // The tries run base, then base-1, base-2 and so on, up to the first name taken by neither a
    // file nor a folder.
    for (int n = 1; wxFileExists(candidate) || wxDirExists(candidate); ++n)
        candidate = wxString::Format("%s-%d", base, n);
    return platform::RenameDurably(path, candidate) ? candidate : wxString();
}

wxString NameBeforeKeptAside(const wxString& name)
{
    // rfind takes the last mark, so "a.damaged-x.damaged-y" gives back "a.damaged-x", the name
    // before the latest rename.
    const size_t mark = name.rfind(kKeptAsideMark);
    return mark == wxString::npos ? wxString() : name.Left(mark);
}

wxXmlNode* AddElement(wxXmlNode* parent, const wxString& name)
{
    // After AddChild the parent owns the new node and frees it with itself.
    wxXmlNode* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    parent->AddChild(element);
    return element;
}

bool IsElement(const wxXmlNode* node, const char* name)
{
    return node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name;
}

wxString OptionOf(const wxXmlNode& element)
{
    return element.GetAttribute("option", wxString());
}
