#include "platform/SessionAutostart.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>

#include "platform/AtomicFile.h"
#include "platform/ExactFileNames.h"
#include "platform/FilledTemplates.h"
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

// The entry around the program's Exec argument. With the program's key
// after it, an entry was written by a copy of the program, wherever that
// copy lies; without the key (as the program wrote it before), it counts as
// the program's own only with this copy's path.
const char* const kEntryBeforeProgram = "[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Quorvel\n"
                                        "Comment=Starts Quorvel, minimized, with the desktop session\n"
                                        "Exec=";
const char* const kEntryAfterProgram = " /minimize\n"
                                       "Icon=quorvel\n"
                                       "Terminal=false\n"
                                       "X-GNOME-Autostart-enabled=true\n";

// The entry with `argument` as its Exec argument, and with the key when
// `withKey` is set.
wxString EntryAround(const wxString& argument, bool withKey)
{
    return kEntryBeforeProgram + argument + kEntryAfterProgram + (withKey ? wxString(kOwnEntryKey) + "\n" : wxString());
}

const char* const kPlaceholder = "@QUORVEL@";

// The program that `held`, an entry with the program's key, starts, when
// it is the entry the program writes for it, unchanged but for the path;
// none for any other entry.
std::optional<wxString> KeyedEntryProgram(const std::string& held)
{
    const std::optional<wxString> argument = OwnTemplateFilling(held, EntryAround(kPlaceholder, true), kPlaceholder);
    wxString program;
    if (!argument || !ReadDesktopExecArgument(*argument, program) || !wxIsAbsolutePath(program))
        return std::nullopt;
    return program;
}

// Whether `held` is an entry the program wrote: for any copy of the
// program, or, without the key, for `executable`.
bool IsOwnEntry(const std::string& held, const wxString& executable)
{
    return KeyedEntryProgram(held) || held == EntryAround(DesktopExecArgument(executable), false).utf8_string();
}

// More than any entry of the program holds: a path of PATH_MAX bytes, each
// written as four at most, and the rest of the entry.
constexpr size_t kLongestEntry = 64 * 1024;

enum class EntryState { Missing, Own, Other, Unreadable };

// Whether the entry at `path` is the program's own for `executable`, with
// what it holds in `held`; read without following a link in its place,
// which is never what the program wrote. For Unreadable, errno tells why.
EntryState ExamineEntry(const wxString& path, const wxString& executable, std::string& held)
{
    held.clear();
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? EntryState::Missing : errno == ELOOP ? EntryState::Other : EntryState::Unreadable;
    char buffer[4096];
    int failure = 0;
    // Reading stops once it holds more than any entry of the program.
    while (held.size() <= kLongestEntry) {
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
    return IsOwnEntry(held, executable) ? EntryState::Own : EntryState::Other;
}

wxString LeftInPlaceText(const wxString& path)
{
    return "The autostart entry " + path + " does not hold what Quorvel wrote there and is left in place.";
}

wxString UnreadableText(const wxString& path)
{
    return "cannot read " + path + ": " + wxString(std::strerror(errno));
}

// Replaces whatever is at the entry's place with the entry for
// `executable`, making the autostart folder when missing.
bool ReplaceEntry(const wxString& executable, wxString& error)
{
    if (!MakeFolders(AutostartFolder())) {
        error = "cannot make the folder " + AutostartFolder();
        return false;
    }
    return WriteFileAtomically(SessionAutostartEntryPath(), SessionAutostartEntry(executable).utf8_string(), &error);
}

// Whether an entry can name `executable`: a full path, and UTF-8 text as
// the entry is (another path would be written as bytes that name nothing).
bool IsProgramPath(const wxString& executable, wxString& error)
{
    if (executable.empty() || !wxIsAbsolutePath(executable)) {
        error = "the program's own path is not known";
        return false;
    }
    if (!IsUtf8(BytesOfName(executable))) {
        error = "the program's path " + executable + " is not UTF-8 text, which an autostart entry cannot name";
        return false;
    }
    return true;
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
    return EntryAround(DesktopExecArgument(executable), true);
}

bool ReadDesktopExecArgument(const wxString& value, wxString& argument)
{
    // The desktop file's string escapes first, then the quoting.
    const wxString quoted =
        Unescaped(value, {{"%%", "%"}, {"\\\\", "\\"}, {"\\n", "\n"}, {"\\t", "\t"}, {"\\r", "\r"}});
    if (quoted.length() < 2 || !quoted.StartsWith("\"") || !quoted.EndsWith("\""))
        return false;
    argument = Unescaped(quoted.Mid(1, quoted.length() - 2),
                         {{"\\\"", "\""}, {"\\`", "`"}, {"\\$", "$"}, {"\\\\", "\\"}});
    return DesktopExecArgument(argument) == value;
}

bool WriteSessionAutostartEntry(const wxString& executable, wxString& error)
{
    if (!IsProgramPath(executable, error))
        return false;
    const wxString path = SessionAutostartEntryPath();
    std::string held;
    switch (ExamineEntry(path, executable, held)) {
    case EntryState::Missing:
        break;
    case EntryState::Own:
        if (held == SessionAutostartEntry(executable).utf8_string())
            return true;
        break;
    case EntryState::Other:
        error = LeftInPlaceText(path);
        return false;
    case EntryState::Unreadable:
        error = UnreadableText(path);
        return false;
    }
    return ReplaceEntry(executable, error);
}

bool RemoveSessionAutostartEntry(const wxString& executable, wxString& error)
{
    const wxString path = SessionAutostartEntryPath();
    std::string held;
    switch (ExamineEntry(path, executable, held)) {
    case EntryState::Missing:
        return true;
    case EntryState::Other:
        error = LeftInPlaceText(path);
        return true;
    case EntryState::Unreadable:
        error = UnreadableText(path);
        return false;
    case EntryState::Own:
        break;
    }
    if (::unlink(path.fn_str()) == 0 || errno == ENOENT)
        return true;
    error = "cannot remove " + path + ": " + wxString(std::strerror(errno));
    return false;
}

bool RenewMovedSessionAutostartEntry(const wxString& executable, wxString& error)
{
    std::string held;
    if (ExamineEntry(SessionAutostartEntryPath(), executable, held) != EntryState::Own)
        return true;
    const std::optional<wxString> named = KeyedEntryProgram(held);
    if (!named || *named == executable || IsRunnableProgram(*named))
        return true;
    return IsProgramPath(executable, error) && ReplaceEntry(executable, error);
}

bool SetSessionAutostart(bool enable, wxString& error)
{
    const wxString executable = ProgramPath();
    return enable ? WriteSessionAutostartEntry(executable, error) : RemoveSessionAutostartEntry(executable, error);
}

bool RenewMovedSessionAutostart(wxString& error)
{
    return RenewMovedSessionAutostartEntry(ProgramPath(), error);
}

}  // namespace platform
