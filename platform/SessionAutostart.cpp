#include "platform/SessionAutostart.h"

#include <cerrno>
#include <cstring>
#include <string>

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

bool RemoveSessionAutostartEntry(wxString& error)
{
    const wxString path = SessionAutostartEntryPath();
    if (::unlink(path.fn_str()) == 0 || errno == ENOENT)
        return true;
    error = "cannot remove " + path + ": " + wxString(std::strerror(errno));
    return false;
}

bool SetSessionAutostart(bool enable, wxString& error)
{
    return enable ? WriteSessionAutostartEntry(ProgramPath(), error) : RemoveSessionAutostartEntry(error);
}

}  // namespace platform
