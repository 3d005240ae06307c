#include "platform/SessionAutostart.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <wx/filefn.h>

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/ProgramFolder.h"

namespace platform {

namespace {

wxString AutostartFolder()
{
    return UserConfigHome() + "autostart";
}

// The quoting rule of the Exec line: inside double quotes, a double quote,
// a backquote, a dollar sign and a backslash each get a backslash before
// them.
wxString Quoted(const wxString& argument)
{
    wxString quoted = "\"";
    for (const wxUniChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The rules of a desktop file's string values, applied to the Exec line
// after its quoting: a percent sign would start a field code, and a
// backslash, a line break, a tab and a carriage return are escaped.
wxString AsExecValue(const wxString& text)
{
    wxString value;
    for (const wxUniChar c : text) {
        if (c == '%')
            value += "%%";
        else if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value += c;
    }
    return value;
}

enum class EntryState { Missing, Own, Other, Unreadable };

// Whether the entry at `path` holds exactly `own`; read without following a
// link in its place, which is never what the program wrote. For Unreadable,
// errno tells why.
EntryState ExamineEntry(const wxString& path, const std::string& own)
{
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? EntryState::Missing : errno == ELOOP ? EntryState::Other : EntryState::Unreadable;
    std::string held;
    char buffer[4096];
    int failure = 0;
    // Reading stops once it holds more than the program's entry.
    while (held.size() <= own.size()) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            failure = got < 0 ? errno : 0;
            break;
        }
        held.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    errno = failure;
    if (failure != 0)
        return EntryState::Unreadable;
    return held == own ? EntryState::Own : EntryState::Other;
}

}  // namespace

wxString SessionAutostartEntryPath()
{
    return AutostartFolder() + "/quorvel.desktop";
}

wxString DesktopExecArgument(const wxString& argument)
{
    return AsExecValue(Quoted(argument));
}

wxString SessionAutostartEntry(const wxString& executable)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quorvel\n"
           "Comment=Starts Quorvel, minimized, with the desktop session\n"
           "Exec=" +
           DesktopExecArgument(executable) +
           " /minimize\n"
           "Icon=quorvel\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool WriteSessionAutostartEntry(const wxString& executable, wxString& error)
{
    if (executable.empty() || !wxIsAbsolutePath(executable)) {
        error = "the program's own path is not known";
        return false;
    }
    if (!MakeFolders(AutostartFolder())) {
        error = "cannot make the folder " + AutostartFolder();
        return false;
    }
    return WriteFileAtomically(SessionAutostartEntryPath(), SessionAutostartEntry(executable).utf8_string(), &error);
}

bool RemoveSessionAutostartEntry(const wxString& executable, wxString& error)
{
    const wxString path = SessionAutostartEntryPath();
    switch (ExamineEntry(path, SessionAutostartEntry(executable).utf8_string())) {
    case EntryState::Missing:
        return true;
    case EntryState::Other:
        error = "The autostart entry " + path + " does not hold what Quorvel wrote there and is left in place.";
        return true;
    case EntryState::Unreadable:
        error = "cannot read " + path + ": " + wxString(std::strerror(errno));
        return false;
    case EntryState::Own:
        break;
    }
    if (::unlink(path.fn_str()) == 0 || errno == ENOENT)
        return true;
    error = "cannot remove " + path + ": " + wxString(std::strerror(errno));
    return false;
}

bool SetSessionAutostart(bool enable, wxString& error)
{
    const wxString executable = ProgramPath();
    return enable ? WriteSessionAutostartEntry(executable, error) : RemoveSessionAutostartEntry(executable, error);
}

}  // namespace platform
